// The bytes a hex dump shows: a file's content, or one named stream of a file or folder by the
// name the platform listed it under. The widget's loaders and the command line's dump both read
// through here, so they show the same bytes for the same stream.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/NamedStream.h"

namespace hexdump {

// At most `limit` bytes into `out`: the content of `path` when `streamPlatformName` is empty,
// else that stream of it. Never throws: running out of memory fails like a read error, and
// `out` is empty after a failure.
platform::ReadResult readDumpBytes(const std::string& path, const std::string& streamPlatformName,
                                   std::vector<unsigned char>& out, size_t limit);

}  // namespace hexdump
