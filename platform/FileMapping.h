// A whole regular file mapped read-only into memory, for searching its content without reading
// it: only the pages a search touches are loaded. Files of any size map on 64-bit systems.
#pragma once

#include <cstddef>
#include <cstdint>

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

}  // namespace platform
