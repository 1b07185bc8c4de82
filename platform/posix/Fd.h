// A file descriptor that closes itself.
#pragma once

#include <unistd.h>

#include <utility>

namespace platform::posix {

// Owns one descriptor, a negative value meaning none. It is move-only, because the declared move
// members suppress copying.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Swaps instead of closing. The old descriptor moves into `other` and is closed when `other`
    // is destroyed.
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

}  // namespace platform::posix
