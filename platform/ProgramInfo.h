// What the program knows of itself: its file, its version and, on POSIX, the user it runs for.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

// Full path of the running program's file as it was when the program started (the file may have
// been replaced since, by an upgrade); empty if it cannot be found out.
std::string programFilePath();

// The four numbers of the program's file version (major, minor, release, build): from the
// version resource on Windows, from the build's version elsewhere. False when there is none.
bool programFileVersion(std::array<uint16_t, 4>& version);

#ifndef _WIN32
// The real user id of the process.
unsigned long userId();
#endif

}  // namespace platform
