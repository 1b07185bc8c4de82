#include "platform/NamedStream.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <optional>

#include "platform/FileSystem.h"
#include "platform/Translation.h"
#include "platform/win32/ErrorText.h"
#include "platform/win32/Handle.h"
#include "platform/win32/WidePath.h"

namespace platform {

using win32::openWithoutFollowing;
using win32::sameFile;
using win32::systemMessage;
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

// The attributes a program may set; the others (folder, compressed, reparse point…) are the file
// system's. 0 would mean "leave them as they are", so with none left the file is NORMAL.
DWORD settableAttributes(DWORD attributes)
{
    constexpr DWORD settable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN
                               | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE
                               | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;
    const DWORD result = attributes & settable;
    return result != 0 ? result : FILE_ATTRIBUTE_NORMAL;
}

// ":NAME" or ":NAME:$DATA" with a name: a named data stream, as listings give them. Anything
// else appended to the object's path would name the object itself ("", "::$DATA"), another of
// its attributes (":$I30:$INDEX_ALLOCATION") or something else entirely: never read or delete it.
bool namesNamedStream(std::string_view rawName)
{
    if (rawName.size() < 2 || rawName.front() != ':')
        return false;
    std::string_view name = rawName.substr(1);
    if (const size_t colon = name.find(':'); colon != std::string_view::npos) {
        constexpr std::string_view dataType = ":$DATA";  // the type is spelled in any case
        const std::string_view type = name.substr(colon);
        if (!std::equal(type.begin(), type.end(), dataType.begin(), dataType.end(),
                        [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
            return false;
        name = name.substr(0, colon);
    }
    return !name.empty() && name.find_first_of("\\/") == std::string_view::npos;
}

// "object:name:$DATA". A folder given with a trailing separator loses it, except a root, whose
// streams have no other spelling than "C:\:name:$DATA".
std::wstring streamPath(const std::string& object, const std::string& rawName)
{
    return win32::widePath(withoutTrailingSeparator(object)) + win32::toWide(rawName);
}

bool setAttributes(HANDLE object, DWORD attributes)
{
    FILE_BASIC_INFO basic{};  // times of 0 stay as they are
    basic.FileAttributes = settableAttributes(attributes);
    return SetFileInformationByHandle(object, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Deletes the stream through a handle of its own, once it is known to belong to `object`.
DWORD deleteStreamOf(const BY_HANDLE_FILE_INFORMATION& objectInfo, const std::wstring& stream)
{
    const UniqueHandle handle(openWithoutFollowing(stream, DELETE | FILE_READ_ATTRIBUTES));
    if (!handle)
        return GetLastError();
    BY_HANDLE_FILE_INFORMATION streamInfo;
    if (!GetFileInformationByHandle(handle.get(), &streamInfo))
        return GetLastError();
    if (!sameFile(streamInfo, objectInfo))
        return ERROR_FILE_NOT_FOUND;  // the name was given to another object meanwhile
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition, sizeof disposition)
               ? ERROR_SUCCESS
               : GetLastError();
}

}  // namespace

ReadResult readFileContent(const std::string& path, std::vector<unsigned char>& out, size_t limit)
{
    return readContent(win32::widePath(path), out, limit);
}

ReadResult readNamedStream(const std::string& objectPath, const std::string& platformName,
                           std::vector<unsigned char>& out, size_t limit)
{
    out.clear();
    if (!namesNamedStream(platformName))
        return ReadResult::Failed;
    return readContent(streamPath(objectPath, platformName), out, limit);
}

struct StreamReader::State {
    std::optional<UniqueHandle> stream;
};

StreamReader::StreamReader() : state_(std::make_unique<State>()) {}
StreamReader::~StreamReader() = default;

bool StreamReader::open(const ObjectBeneath& object, const std::string& platformName, std::string& error)
{
    if (!namesNamedStream(platformName)) {
        error = systemMessage(ERROR_INVALID_NAME);
        return false;
    }
    // Others may read meanwhile, but nobody may write: the copy is of one state of the stream.
    std::optional<UniqueHandle>& stream = state_->stream;
    stream.emplace(CreateFileW(streamPath(object.path(), platformName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    const DWORD failure = !*stream                                       ? GetLastError()
                          : GetFileType(stream->get()) != FILE_TYPE_DISK ? ERROR_INVALID_FUNCTION
                                                                         : ERROR_SUCCESS;
    if (failure == ERROR_SUCCESS)
        return true;
    stream.reset();
    error = systemMessage(failure);
    return false;
}

unsigned StreamReader::permissions() const { return 0666; }

bool StreamReader::copyTo(const ByteSink& sink, std::string& error)
{
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        DWORD done = 0;
        if (!ReadFile(state_->stream->get(), buffer.data(), static_cast<DWORD>(buffer.size()), &done,
                      nullptr)) {
            error = systemMessage(GetLastError());
            return false;
        }
        if (done == 0)
            return true;
        if (!sink(std::span<const unsigned char>(buffer.data(), done)))
            return false;
    }
}

bool copyNamedStream(const ObjectBeneath& object, const std::string& platformName, const ByteSink& sink,
                     std::string& error)
{
    StreamReader stream;
    return stream.open(object, platformName, error) && stream.copyTo(sink, error);
}

bool deleteNamedStream(const ObjectBeneath& beneath, const std::string& platformName, std::string& error)
{
    const std::string& objectPath = beneath.path();
    if (!namesNamedStream(platformName)) {
        error = systemMessage(ERROR_INVALID_NAME);
        return false;
    }
    const UniqueHandle object(openWithoutFollowing(win32::widePath(withoutTrailingSeparator(objectPath)),
                                                   FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES));
    BY_HANDLE_FILE_INFORMATION info;
    if (!object || !GetFileInformationByHandle(object.get(), &info)) {
        error = systemMessage(GetLastError());
        return false;
    }
    // A read-only file refuses to lose a stream; the bit is lifted only for the deletion.
    const bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    const bool lifted =
        readOnly && setAttributes(object.get(), info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    const DWORD failure = deleteStreamOf(info, streamPath(objectPath, platformName));
    if (lifted && !setAttributes(object.get(), info.dwFileAttributes) && failure == ERROR_SUCCESS) {
        error = formatted("Schreibschutz nicht wiederhergestellt: %1", {systemMessage(GetLastError())});
        return false;
    }
    if (failure != ERROR_SUCCESS)
        error = systemMessage(failure);
    return failure == ERROR_SUCCESS;
}

}  // namespace platform
