/*
 * Reads either the whole content or the named stream, depending on whether a stream name was
 * given, and leaves the buffer empty after any failed read or failed allocation.
 */
#include "hexdump/DumpSource.h"

#include <new>

namespace hexdump {

platform::ReadResult readDumpBytes(const std::string& path, const std::string& streamPlatformName,
                                   std::vector<unsigned char>& out, size_t limit)
{
    try {
        const platform::ReadResult result =
            streamPlatformName.empty() ? platform::readFileContent(path, out, limit)
                                       : platform::readNamedStream(path, streamPlatformName, out, limit);
        if (!platform::readSucceeded(result))
            out = {};
        return result;
    } catch (const std::bad_alloc&) {
        out = {};
        return platform::ReadResult::Failed;
    }
}

}  // namespace hexdump
