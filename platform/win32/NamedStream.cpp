#include "platform/NamedStream.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>

#include "platform/FileSystem.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/Handle.h"
#include "platform/win32/WidePath.h"

namespace platform {

using win32::UniqueHandle;

namespace {

bool isInUse(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Reads a file or a stream path. Sharing everything: a log or mailbox that another program is
// writing shows as it is at this moment. Only a program that shares no reading (or has locked
// the bytes) keeps it closed; that is told apart from a missing or unreadable file.
ReadResult readContent(const std::wstring& path, std::vector<unsigned char>& out, size_t limit)
{
    out.clear();
    const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return isInUse(GetLastError()) ? ReadResult::InUse : ReadResult::Failed;
    // Only files on a disk: a device or pipe could block the reader for ever.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return ReadResult::Failed;
    try {
        LARGE_INTEGER size;
        if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0)
            out.reserve(static_cast<size_t>(
                std::min<unsigned long long>(static_cast<unsigned long long>(size.QuadPart), limit)));
        constexpr size_t chunk = 1 << 20;
        for (;;) {
            const size_t had = out.size();
            // Once `limit` bytes are in, one more byte tells whether there is more.
            const size_t want = had < limit ? std::min(chunk, limit - had) : 1;
            unsigned char probe = 0;
            unsigned char* target = &probe;
            if (had < limit) {
                out.resize(had + want);
                target = out.data() + had;
            }
            DWORD done = 0;
            if (!ReadFile(file.get(), target, static_cast<DWORD>(want), &done, nullptr)) {
                const DWORD error = GetLastError();
                out.clear();
                return isInUse(error) ? ReadResult::InUse : ReadResult::Failed;
            }
            if (had >= limit)
                return done > 0 ? ReadResult::Truncated : ReadResult::Ok;
            out.resize(had + done);
            if (done == 0)
                return ReadResult::Ok;
        }
    } catch (const std::bad_alloc&) {
        out = {};
        return ReadResult::Failed;
    }
}

// The attributes SetFileAttributesW accepts; the others (folder, compressed, reparse point…)
// are the file system's to set. With none of them left the call wants FILE_ATTRIBUTE_NORMAL.
DWORD settableAttributes(uint32_t attributes)
{
    constexpr DWORD settable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN
                               | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE
                               | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;
    const DWORD result = attributes & settable;
    return result != 0 ? result : FILE_ATTRIBUTE_NORMAL;
}

// "object:name:$DATA". A folder given with a trailing separator loses it, except a root, whose
// streams have no other spelling than "C:\:name:$DATA".
std::wstring streamPath(const std::wstring& object, const std::string& rawName)
{
    std::wstring path = object;
    if (!path.empty() && path.back() == L'\\' && !isRootPath(win32::fromWide(path)))
        path.pop_back();
    return path + win32::toWide(rawName);
}

}  // namespace

ReadResult readFileContent(const std::string& path, std::vector<unsigned char>& out, size_t limit)
{
    return readContent(win32::widePath(path), out, limit);
}

ReadResult readNamedStream(const std::string& objectPath, const std::string& rawName,
                           std::vector<unsigned char>& out, size_t limit)
{
    return readContent(streamPath(win32::widePath(objectPath), rawName), out, limit);
}

bool deleteNamedStream(const std::string& objectPath, const std::string& rawName, uint32_t storedAttributes,
                       std::string& error)
{
    const std::wstring object = win32::widePath(objectPath);
    const std::wstring stream = streamPath(object, rawName);
    // A read-only file refuses to lose a stream; the bit is lifted only for the deletion.
    const bool readOnly = (storedAttributes & AttrReadOnly) != 0;
    if (readOnly)
        SetFileAttributesW(object.c_str(), settableAttributes(storedAttributes & ~AttrReadOnly));
    const bool deleted = DeleteFileW(stream.c_str()) != 0;
    const DWORD failure = deleted ? ERROR_SUCCESS : GetLastError();
    if (readOnly)
        SetFileAttributesW(object.c_str(), settableAttributes(storedAttributes));
    if (!deleted)
        error = win32::systemMessage(failure);
    return deleted;
}

}  // namespace platform
