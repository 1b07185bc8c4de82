#include "platform/FileSystem.h"

#include <windows.h>

#include "platform/win32/Handle.h"
#include "platform/win32/WidePath.h"

namespace platform {

using win32::fromWide;
using win32::toWide;
using win32::widePath;

namespace {

FileTime toFileTime(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

uint64_t joinSize(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// Reparse tags with the name-surrogate bit stand for another object: junctions, mount points,
// symbolic links (also those of WSL). Such entries are reported but never walked or read as
// files. Other tags (cloud placeholders, deduplicated or compressed files) keep their content.
constexpr uint32_t ReparseTagNameSurrogate = 0x20000000;
// Entries that are not files with content: app execution aliases, AF_UNIX sockets and the FIFOs
// and device nodes WSL keeps on NTFS.
constexpr uint32_t ReparseTagAppExecLink = 0x8000001B;
constexpr uint32_t ReparseTagAfUnix = 0x80000023;
constexpr uint32_t ReparseTagLxFifo = 0x80000024;
constexpr uint32_t ReparseTagLxChr = 0x80000025;
constexpr uint32_t ReparseTagLxBlk = 0x80000026;

bool isLinkTag(uint32_t tag) { return (tag & ReparseTagNameSurrogate) != 0; }

bool isSpecialFileTag(uint32_t tag)
{
    return tag == ReparseTagAppExecLink || tag == ReparseTagAfUnix || tag == ReparseTagLxFifo
           || tag == ReparseTagLxChr || tag == ReparseTagLxBlk;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The length of a name that ends in a separator at `start`; 0 when there is none.
size_t nameWithSeparator(std::string_view path, size_t start)
{
    size_t end = start;
    while (end < path.size() && !isSeparator(path[end]))
        ++end;
    if (end == start || end == path.size())
        return 0;
    return end - start + 1;
}

// "server\share\", what follows the two separators in front of a share's root.
bool isServerShareRoot(std::string_view path)
{
    const size_t server = nameWithSeparator(path, 0);
    if (server == 0)
        return false;
    const size_t share = nameWithSeparator(path, server);
    return share != 0 && server + share == path.size();
}

DWORD attributesOf(const std::wstring& path)
{
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
}

bool isFolder(const std::wstring& path)
{
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool isRootPath(std::string_view path)
{
    if (path.starts_with("\\\\?\\UNC\\"))
        return isServerShareRoot(path.substr(8));
    if (path.starts_with("\\\\?\\"))
        path.remove_prefix(4);
    if (path.size() == 3 && isAsciiLetter(path[0]) && path[1] == ':' && isSeparator(path[2]))
        return true;
    return path.size() > 2 && isSeparator(path[0]) && isSeparator(path[1])
           && isServerShareRoot(path.substr(2));
}

bool directoryExists(const std::string& path) { return isFolder(widePath(path)); }

bool fileExists(const std::string& path)
{
    const DWORD attributes = attributesOf(widePath(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool supportsNamedStreams(const std::string& path)
{
    const std::wstring wide = widePath(path);
    if (wide.empty())
        return false;
    // A removable drive without a medium must answer false, not raise the system's
    // "insert a disk" box.
    DWORD previousMode = 0;
    const bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode) != 0;
    // Asking the open object rather than a root path taken apart from its name: the answer is
    // that of the volume the object really lies on, also behind a mount point or a junction, and
    // a \\?\ path needs no parsing.
    const win32::UniqueHandle object(CreateFileW(
        wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    DWORD flags = 0;
    const bool known =
        object
        && GetVolumeInformationByHandleW(object.get(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) != 0;
    if (quiet)
        SetThreadErrorMode(previousMode, nullptr);
    return known && (flags & FILE_NAMED_STREAMS) != 0;
}

ObjectRef::ObjectRef(const std::string& path) : widePath_(win32::widePath(path)) {}

ObjectRef::ObjectRef(const DirEntry& entry) : widePath_(entry.dir_->widePath_ + toWide(entry.name_)) {}

bool queryObjectInfo(const ObjectRef& object, ObjectInfo& info)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(object.widePath().c_str(), GetFileExInfoStandard, &data))
        return false;
    info.attributes = data.dwFileAttributes;
    info.size = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    ? 0
                    : joinSize(data.nFileSizeHigh, data.nFileSizeLow);
    info.lastWriteTime = toFileTime(data.ftLastWriteTime);
    return true;
}

std::string_view DirEntry::name() const { return name_; }

bool DirEntry::isDotOrDotDot() const { return name_ == "." || name_ == ".."; }

bool DirEntry::isDirectory() const
{
    return (attributes_ & FILE_ATTRIBUTE_DIRECTORY) != 0 && !isLinkTag(reparseTag_);
}

bool DirEntry::isRegularFile() const
{
    return (attributes_ & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0 && !isLinkTag(reparseTag_)
           && !isSpecialFileTag(reparseTag_);
}

bool DirEntry::isHidden() const { return (attributes_ & FILE_ATTRIBUTE_HIDDEN) != 0; }

uint32_t DirEntry::attributes() const { return attributes_; }

uint64_t DirEntry::size() const { return size_; }

FileTime DirEntry::lastWriteTime() const { return lastWriteTime_; }

DirEntry DirEntry::unsharedCopy() const { return *this; }  // nothing here is read on first use

struct Directory::FindBuffer {
    WIN32_FIND_DATAW data;

    // Starts the listing of a folder given as widePath() makes it.
    static std::unique_ptr<Directory> list(std::wstring folder);
};

std::unique_ptr<Directory> Directory::FindBuffer::list(std::wstring folder)
{
    if (folder.empty())
        return nullptr;
    if (folder.back() != L'\\')
        folder += L'\\';
    std::unique_ptr<Directory> dir(new Directory);
    dir->findData_ = std::make_unique<FindBuffer>();
    const std::wstring pattern = folder + L'*';
    const HANDLE handle = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &dir->findData_->data,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (handle == INVALID_HANDLE_VALUE) {
        // A folder without "." and ".." (a drive root) that holds nothing lists no entry at all;
        // any other failure means the folder is missing or cannot be listed.
        if (GetLastError() != ERROR_FILE_NOT_FOUND || !isFolder(folder))
            return nullptr;
        dir->ended_ = true;
    } else {
        dir->findHandle_ = handle;
    }
    dir->widePath_ = std::move(folder);
    return dir;
}

std::unique_ptr<Directory> Directory::open(const std::string& path)
{
    return FindBuffer::list(widePath(path));
}

std::unique_ptr<Directory> Directory::openChild(std::string_view name) const
{
    return FindBuffer::list(widePath_ + toWide(name));
}

Directory::~Directory()
{
    if (findHandle_)
        FindClose(findHandle_);
}

bool Directory::next(DirEntry& entry)
{
    if (ended_)
        return false;
    if (first_) {
        first_ = false;
    } else if (!FindNextFileW(findHandle_, &findData_->data)) {
        ended_ = true;
        return false;
    }
    const WIN32_FIND_DATAW& data = findData_->data;
    entry.dir_ = this;
    entry.name_ = fromWide(data.cFileName);
    entry.attributes_ = data.dwFileAttributes;
    // dwReserved0 holds the tag only for reparse points; it is undefined otherwise.
    entry.reparseTag_ = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? data.dwReserved0 : 0;
    entry.size_ = joinSize(data.nFileSizeHigh, data.nFileSizeLow);
    entry.lastWriteTime_ = toFileTime(data.ftLastWriteTime);
    return true;
}

bool Directory::nextBatch(const std::shared_ptr<Directory>& dir, DirBatch& batch)
{
    batch.clear();
    return appendBatch(dir, batch);
}

bool Directory::appendBatch(const std::shared_ptr<Directory>& dir, DirBatch& batch)
{
    // Each entry holds its own find data here: a batch is a run of next() calls.
    constexpr size_t BatchSize = 256;
    const size_t before = batch.entries_.size();
    DirEntry entry;
    while (batch.entries_.size() - before < BatchSize && dir->next(entry))
        batch.entries_.push_back(std::move(entry));
    if (batch.entries_.size() == before)
        return false;
    batch.dir_ = dir;
    return true;
}

void DirBatch::clear()
{
    entries_.clear();
    dir_.reset();
}

WorkingDirectoryGuard::WorkingDirectoryGuard() = default;
WorkingDirectoryGuard::~WorkingDirectoryGuard() = default;

bool prepareWalkThread() { return true; }

}  // namespace platform
