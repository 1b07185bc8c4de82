// Files and folders: attributes, existence, the volume check, and listing a folder with the
// entries' find data. Everything takes and gives the engine's text (see Text.h).
//
// Speed matters here: a scan of a whole disk is one listing per folder plus one stream query per
// entry. On POSIX a listing yields only each entry's name and kind; size, time and attributes cost
// one lstat, made on first use of any of them. Entries of a listing are addressed relative to the
// open folder (ObjectRef), so a deep tree never pays for resolving its full path, and paths longer
// than PATH_MAX still work.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileTime.h"

namespace platform {

// Attribute bits: the values of the FILE_ATTRIBUTE_* constants. On POSIX they are derived: folder,
// hidden for names starting with a dot, read-only when the owner write bit is clear; on an ntfs-3g
// volume the real NTFS bits are read instead.
enum : uint32_t {
    AttrReadOnly = 0x1,
    AttrHidden = 0x2,
    AttrSystem = 0x4,
    AttrDirectory = 0x10,
    AttrArchive = 0x20,
    AttrNormal = 0x80,
    AttrTemporary = 0x100,
    AttrReparsePoint = 0x400,
    AttrCompressed = 0x800,
};

#ifdef _WIN32
constexpr char PathSeparator = '\\';
// How the lines of a text file end that the user's other programs read.
constexpr const char* TextLineEnd = "\r\n";
#else
constexpr char PathSeparator = '/';
constexpr const char* TextLineEnd = "\n";
#endif

// "/" on POSIX; "C:\" or "\\server\share\" on Windows. A root keeps its separator when one is
// removed from a path.
bool isRootPath(std::string_view path);

// The path without one trailing separator; a root stays as it is. On Windows "/" counts as a
// separator too, so "C:\x/" names "C:\x". The one normalisation of a start folder and of the
// path of a folder entry.
std::string withoutTrailingSeparator(std::string_view path);

// The path made absolute against the working folder, with "." and ".." parts and doubled
// separators taken out by the text alone (links are not resolved): the one spelling of an image
// file in the paths of what was found in it.
std::string absolutePath(const std::string& path);

// An existing folder (links to folders count, as for any path a user gives).
bool directoryExists(const std::string& path);
// An existing object that is not a folder (a link counts as what it is, not what it points to).
bool fileExists(const std::string& path);

// Whether the volume of `path` can hold named streams: FILE_NAMED_STREAMS on Windows; on POSIX
// the file system accepts `user.` attributes on `path`. False for an empty or missing path.
bool supportsNamedStreams(const std::string& path);

class DirEntry;

// Names one file or folder for the calls that act on it: either a full path or an entry of an
// open listing. A view: it must not outlive the string or the entry it was made from.
class ObjectRef {
public:
    explicit ObjectRef(const std::string& path);
    ObjectRef(const DirEntry& entry);  // NOLINT: an entry is the usual way to name an object
#ifdef _WIN32
    const std::wstring& widePath() const { return widePath_; }

private:
    std::wstring widePath_;  // with the \\?\ prefix where the path is absolute
#else
    int dirFd() const { return dirFd_; }
    const char* name() const { return name_; }

private:
    int dirFd_;  // AT_FDCWD for a path
    const char* name_;  // a bare name within dirFd_, or the path
#endif
};

// An object's attribute bits with the DOS attributes a file server keeps for it (Samba's
// `user.DOSATTRIB`), as the server's clients see them: read-only, hidden, system and archive come
// from the server's record; the kind (folder, link) stays the file system's, and a name starting
// with a dot stays hidden.
uint32_t withDosAttributes(uint32_t fileSystemBits, uint32_t dosBits);

// What the file system tells of one object.
struct ObjectInfo {
    uint32_t attributes = 0;
    uint64_t size = 0;  // 0 for a folder
    FileTime lastWriteTime = 0;
};

// False when the object does not exist or cannot be examined. Does not follow links.
bool queryObjectInfo(const ObjectRef& object, ObjectInfo& info);

class Directory;

// One entry of a folder listing: the find data of the walker. Valid until the next call of
// Directory::next on its listing, or, when it came in a DirBatch, as long as the batch. The file
// data it reads on first use is cached in it: one thread at a time may use an entry.
class DirEntry {
public:
    std::string_view name() const;
    bool isDotOrDotDot() const;
    // A real folder: links and junctions to folders are not, so a walk never follows them.
    bool isDirectory() const;
    // A plain file with content that can be read without blocking (no FIFO, socket or device).
    bool isRegularFile() const;
    bool isHidden() const;
    uint32_t attributes() const;
    uint64_t size() const;
    FileTime lastWriteTime() const;
    // The same entry without what it has read of the file data so far: for a thread that takes
    // over an entry another thread may still be reading into.
    DirEntry unsharedCopy() const;

private:
    friend class Directory;
    friend class ObjectRef;
    const Directory* dir_ = nullptr;
#ifdef _WIN32
    std::string name_;
    uint32_t attributes_ = 0;
    uint32_t reparseTag_ = 0;
    uint64_t size_ = 0;
    FileTime lastWriteTime_ = 0;
#else
    const ObjectInfo& info() const;
    const char* name_ = nullptr;
    unsigned char type_ = 0;  // d_type
    mutable bool infoLoaded_ = false;
    mutable bool ntfsChecked_ = false;
    mutable bool isRegular_ = false;
    mutable ObjectInfo info_;
#endif
};

// Entries of a listing read in one piece or several, for a walk that hands them to other
// threads: the entries stay valid, and their folder open, until the batch is cleared or read
// into again. A batch keeps a buffer for the next read: a walk reuses a few of them.
class DirBatch {
public:
    size_t size() const { return entries_.size(); }
    const DirEntry& operator[](size_t i) const { return entries_[i]; }
    // Lets go of the entries and their folder.
    void clear();

private:
    friend class Directory;
    std::shared_ptr<const Directory> dir_;
    std::vector<DirEntry> entries_;
#ifndef _WIN32
    // The reads of the listing, which the names point into; the first recordsUsed_ of them hold
    // the entries.
    std::vector<std::unique_ptr<char[]>> records_;
    size_t recordsUsed_ = 0;
#endif
};

// An open folder and its listing, in the order the file system returns it ("." and ".." are
// entries where the file system lists them). The folder stays open while the object lives, so
// its entries and subfolders can be addressed relative to it.
class Directory {
public:
    // Null when the folder does not exist or cannot be listed.
    static std::unique_ptr<Directory> open(const std::string& path);
    // A subfolder entry of this listing, opened without following links. Null on failure.
    std::unique_ptr<Directory> openChild(std::string_view name) const;
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // The next entry; false at the end of the listing or when it cannot be read further.
    bool next(DirEntry& entry);
    // The next part of the listing instead, as much as one read of the file system gives;
    // false, with `batch` empty, where next() would be false. Not to be mixed with next().
    static bool nextBatch(const std::shared_ptr<Directory>& dir, DirBatch& batch);
    // The same part added to the entries of this listing that `batch` holds; false, with `batch`
    // as it was, at the end of the listing.
    static bool appendBatch(const std::shared_ptr<Directory>& dir, DirBatch& batch);

private:
    friend class DirEntry;
    friend class ObjectRef;
    Directory() = default;
#ifdef _WIN32
    std::wstring widePath_;  // \\?\-prefixed, ending in a separator
    void* findHandle_ = nullptr;
    bool first_ = true;
    bool ended_ = false;
    struct FindBuffer;
    std::unique_ptr<FindBuffer> findData_;
#else
    bool onFuse() const;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    long used_ = 0;
    long offset_ = 0;
    bool ended_ = false;
    // Entries of one listing may be examined on several threads: each works it out the same.
    mutable std::atomic<int> onFuse_ = -1;  // unknown until asked
#endif
};

// Keeps the process's working directory as it was when a walk started. On POSIX kernels without
// listxattrat/getxattrat the relative calls fall back to fchdir into the listed folder; this
// guard, held for the length of a walk, changes back afterwards. It costs nothing otherwise.
class WorkingDirectoryGuard {
public:
    WorkingDirectoryGuard();
    ~WorkingDirectoryGuard();
    WorkingDirectoryGuard(const WorkingDirectoryGuard&) = delete;
    WorkingDirectoryGuard& operator=(const WorkingDirectoryGuard&) = delete;
};

// Run first on each extra thread of a walk, which addresses objects relative to open folders.
// Where that takes the working directory (POSIX kernels without the *at calls), the thread gets a
// working directory of its own. False when it cannot: the thread must then not address objects.
bool prepareWalkThread();

}  // namespace platform
