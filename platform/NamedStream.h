// Reading and removing one named stream. A stream is addressed by its object (file or folder)
// and its raw name as the backup format gives it, such as ":Zone.Identifier:$DATA". On Windows
// that pair is the stream path "object:name:$DATA"; on POSIX it is the `user.` attribute of the
// object, in either spelling: `user.NAME` or Samba's `user.DosStream.NAME:$DATA` (the plain
// spelling is tried first when both exist).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class ReadResult {
    Ok,
    Truncated,  // the first `limit` bytes were read; the content is larger
    InUse,  // Windows: another program holds it open and shares no reading, or has locked it
    Failed,  // missing, unreadable, not a regular file, out of memory
};

// Reads at most `limit` bytes of a regular file's content into `out`, never blocking on a FIFO
// or device.
ReadResult readFileContent(const std::string& path, std::vector<unsigned char>& out, size_t limit);

// Reads at most `limit` bytes of a named stream. On POSIX attribute values above 64 KiB cannot be
// read through the attribute interface: they fail.
ReadResult readNamedStream(const std::string& objectPath, const std::string& rawName,
                           std::vector<unsigned char>& out, size_t limit);

// Removes a named stream. When the object is read-only (Windows: the read-only attribute, as
// `storedAttributes` holds it; POSIX: the owner write bit is clear), that is lifted for the
// moment and restored afterwards. On failure `error` holds the system's reason in plain words.
bool deleteNamedStream(const std::string& objectPath, const std::string& rawName, uint32_t storedAttributes,
                       std::string& error);

}  // namespace platform
