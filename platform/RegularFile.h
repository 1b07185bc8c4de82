// Reading a small file of the user's (the settings file) whole, without ever waiting: a FIFO, a
// device or a folder in its place is reported, not opened for reading.
#pragma once

#include <string>

namespace platform {

enum class RegularFileRead { Read, Missing, NotRegular, Unreadable };

// The whole content of the file at `path` into `bytes` when it is a regular file (a link to one
// counts); otherwise `bytes` stays empty and the answer says why.
RegularFileRead readRegularFile(const std::string& path, std::string& bytes);

}  // namespace platform
