#include "platform/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileMapping::~FileMapping() { close(); }

bool FileMapping::open(const ObjectRef& file) {
    close();
    // O_NONBLOCK: a FIFO must not stall the walk; it fails the regular-file test below anyway.
    int fd = openat(file.dirFd(), file.name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    void* view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);  // the mapping keeps the file
    if (view == MAP_FAILED) return false;
    madvise(view, static_cast<size_t>(st.st_size), MADV_SEQUENTIAL);
    data_ = static_cast<const unsigned char*>(view);
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

void FileMapping::close() {
    if (data_) munmap(const_cast<unsigned char*>(data_), static_cast<size_t>(size_));
    data_ = nullptr;
    size_ = 0;
}

}  // namespace platform
