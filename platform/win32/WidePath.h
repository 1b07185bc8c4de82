// The Win32 boundary of the platform layer: the engine's UTF-8 text turned into UTF-16 for the
// wide API and back, and paths made ready for the file calls.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

std::wstring toWide(std::string_view text);
std::string fromWide(std::wstring_view text);

// A path for the file calls. Absolute paths get the \\?\ prefix (\\?\UNC\ for a share), so they
// may be longer than MAX_PATH; a path that is relative or not in canonical form (forward slashes,
// "." or ".." parts, doubled separators) is made absolute by the system first, because the
// prefix switches off the system's own clean-up. A canonical absolute path is passed through
// untouched, so a name ending in a dot or a blank, as a listing may return it, keeps them.
// Paths that already carry a \\?\ or \\.\ prefix stay as they are.
std::wstring widePath(std::string_view path);

}  // namespace platform::win32
