// Ownership of a Win32 kernel handle, so that every path out of a function closes it.
#pragma once

#include <windows.h>

namespace platform::win32 {

class UniqueHandle {
public:
    // Takes both kinds of "no handle" the API returns: null and INVALID_HANDLE_VALUE.
    explicit UniqueHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~UniqueHandle()
    {
        if (handle_)
            CloseHandle(handle_);
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    HANDLE handle_;
};

}  // namespace platform::win32
