/*
 * Reads a whole file from disk into a byte string, telling apart a missing file, one that cannot
 * be opened or read, and an object that is not a disk file.
 */
#include "platform/RegularFile.h"

#include <windows.h>

#include <array>

#include "platform/win32/Handle.h"
#include "platform/win32/WidePath.h"

namespace platform {

RegularFileRead readRegularFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    // Sharing read, write and delete lets the file be read while another process has it open or is
    // removing it.
    const win32::UniqueHandle file(CreateFileW(win32::widePath(path).c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? RegularFileRead::Missing
                                                                              : RegularFileRead::Unreadable;
    }
    // A named pipe or a device reads differently from a file on a disk.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return RegularFileRead::NotRegular;
    std::array<char, 65536> chunk{};
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr)) {
            // A failed read drops the bytes gathered so far, so the caller never sees part of a
            // file as if it were all.
            bytes.clear();
            return RegularFileRead::Unreadable;
        }
        if (n == 0)
            return RegularFileRead::Read;
        bytes.append(chunk.data(), n);
    }
}

}  // namespace platform
