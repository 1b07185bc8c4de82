// A whole regular file mapped read-only into memory, for searching its content without reading
// it: only the pages a search touches are loaded. Files of any size map on 64-bit systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/FileSystem.h"

namespace platform {

class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Maps a regular file; false (and nothing mapped) when it is missing, empty, not a regular
    // file or cannot be mapped. Opening shares reading and writing with others.
    bool open(const ObjectRef& file);
    void close();

    const unsigned char* data() const { return data_; }
    uint64_t size() const { return size_; }

private:
    const unsigned char* data_ = nullptr;
    uint64_t size_ = 0;
};

// Runs `read`, which reads mapped memory; false when a mapped file shrank meanwhile (another
// program truncated it) and a page could no longer be read. POSIX raises SIGBUS then, which
// would otherwise end the program; Windows does not let a mapped file shrink. `read` must not
// own anything that needs destroying: it is left in the middle when that happens.
bool readMappedSafely(const std::function<void()>& read);

}  // namespace platform
