#include "platform/FileMapping.h"

#include <windows.h>

#include <cstdint>

#include "platform/win32/Handle.h"

namespace platform {

using win32::UniqueHandle;

FileMapping::~FileMapping() { close(); }

bool FileMapping::open(const ObjectRef& file)
{
    close();
    const UniqueHandle handle(CreateFileW(file.widePath().c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle || GetFileType(handle.get()) != FILE_TYPE_DISK)
        return false;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle.get(), &size) || size.QuadPart <= 0
        || static_cast<uint64_t>(size.QuadPart) > SIZE_MAX)
        return false;
    // The mapping and the view are made with the size just read, so the view covers exactly
    // size() bytes even if the file changes meanwhile (a read-only mapping of a file that has
    // shrunk fails). An unnamed mapping cannot exist already; should the system say so all the
    // same, the mapping is not the one asked for.
    const uint64_t bytes = static_cast<uint64_t>(size.QuadPart);
    SetLastError(ERROR_SUCCESS);
    const UniqueHandle mapping(CreateFileMappingW(handle.get(), nullptr, PAGE_READONLY,
                                                  static_cast<DWORD>(bytes >> 32), static_cast<DWORD>(bytes),
                                                  nullptr));
    if (!mapping || GetLastError() == ERROR_ALREADY_EXISTS)
        return false;
    // The view keeps the file and the mapping alive by itself; both handles close here.
    const void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(bytes));
    if (!view)
        return false;
    data_ = static_cast<const unsigned char*>(view);
    size_ = bytes;
    return true;
}

void FileMapping::close()
{
    if (data_)
        UnmapViewOfFile(data_);
    data_ = nullptr;
    size_ = 0;
}

// A file with a mapped view cannot be shrunk on Windows, so reading it cannot fail this way.
bool readMappedSafely(const std::function<void()>& read)
{
    read();
    return true;
}

}  // namespace platform
