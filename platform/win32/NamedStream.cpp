#include "platform/NamedStream.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>

#include "platform/FileSystem.h"
#include "platform/win32/Handle.h"
#include "platform/win32/WidePath.h"

namespace platform {

using win32::UniqueHandle;

namespace {

// Reads a file or a stream path. It is opened for reading without sharing, as the hex view has
// always done: nothing is shown while another program holds the file open.
ReadResult readContent(const std::wstring& path, std::vector<unsigned char>& out, size_t limit)
{
    out.clear();
    const UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Only files on a disk: a device or pipe could block the reader for ever.
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK)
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
                out.clear();
                return ReadResult::Failed;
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

struct LocalFreeDeleter {
    void operator()(wchar_t* text) const { LocalFree(text); }
};

// The system's own words for an error code, in the user's language.
std::string systemMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalFreeDeleter> owned(buffer);
    if (length == 0 || !buffer)
        return "Systemfehler " + std::to_string(code);
    std::wstring_view text(buffer, length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.remove_suffix(1);
    return win32::fromWide(text);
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
        error = systemMessage(failure);
    return deleted;
}

}  // namespace platform
