// Ownership of a Win32 kernel handle, so that every path out of a function closes it, and the
// handles that name an object itself.
#pragma once

#include <windows.h>

#include <string>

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

// The object itself, never what a link or junction there names: opened with
// FILE_FLAG_OPEN_REPARSE_POINT, so a swapped-in link is that link.
inline HANDLE openWithoutFollowing(const std::wstring& path, DWORD access)
{
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

inline bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
           && a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace platform::win32
