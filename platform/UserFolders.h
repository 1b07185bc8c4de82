// The folders a platform gives each user for a program's own files.
#pragma once

#include <string>

namespace platform {

// Where the user's programs keep their settings: %APPDATA% on Windows (the roaming application
// data), $XDG_CONFIG_HOME where it is an absolute path (the XDG base directory rules ignore a
// relative one), else ~/.config. The engine's text, without a trailing separator; empty when the
// user has no known home.
std::string settingsFolder();

}  // namespace platform
