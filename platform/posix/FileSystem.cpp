/*
 * Lists folders and describes their entries on Linux. Directory reads raw getdents64 records into
 * a 64 KiB buffer in one of two ways. Through next, each DirEntry points into that buffer and its
 * Directory. Through appendBatch, a DirBatch keeps every buffer it has read and shares ownership
 * of the Directory. A DirEntry asks fstatat for size, time and mode bits only when first asked,
 * and reads the ntfs-3g attribute only on a FUSE volume. Child folders are opened relative to
 * their parent's descriptor without following links.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/posix/RelativeXattr.h"

#ifndef FUSE_SUPER_MAGIC
#define FUSE_SUPER_MAGIC 0x65735546
#endif

namespace platform {
namespace {

// The kernel's record layout for getdents64. d_reclen is the distance to the next record, padding
// included, and d_name is NUL-terminated.
struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

constexpr long ListingBufferSize = 64 * 1024;

// Listing buffers are handed from one folder to the next: a walk opens thousands of folders, and
// a fresh 64 KiB for each would keep the allocator busy growing and trimming the heap.
thread_local std::vector<std::unique_ptr<char[]>> spareListingBuffers;

std::unique_ptr<char[]> takeListingBuffer()
{
    if (spareListingBuffers.empty())
        return std::unique_ptr<char[]>(new char[ListingBufferSize]);
    std::unique_ptr<char[]> buffer = std::move(spareListingBuffers.back());
    spareListingBuffers.pop_back();
    return buffer;
}

// Keeps at most four spare buffers per thread; any more are freed.
void returnListingBuffer(std::unique_ptr<char[]> buffer)
{
    if (buffer && spareListingBuffers.size() < 4)
        spareListingBuffers.push_back(std::move(buffer));
}
constexpr FileTime UnixEpochTicks = 116444736000000000ULL;  // 1970-01-01 in FILETIME ticks

constexpr FileTime TicksPerSecond = 10000000ULL;

// A time the count cannot hold is not known, never one wrapped into another year.
FileTime toFileTime(const struct timespec& t)
{
    // first is the earliest second a FILETIME can hold. last is the latest whole second that still
    // fits with up to 9999999 more ticks from the nanoseconds. For example, tv_sec -1 with tv_nsec
    // 0 gives UnixEpochTicks - 10000000.
    constexpr int64_t first = -static_cast<int64_t>(UnixEpochTicks / TicksPerSecond);  // 1601
    constexpr int64_t last =
        static_cast<int64_t>((std::numeric_limits<FileTime>::max() - UnixEpochTicks) / TicksPerSecond) - 1;
    if (t.tv_sec < first || t.tv_sec > last)
        return UnknownFileTime;
    // Unsigned arithmetic wraps a time before 1970 into its place after 1601.
    return UnixEpochTicks + static_cast<FileTime>(t.tv_sec) * TicksPerSecond
           + static_cast<FileTime>(t.tv_nsec) / 100;
}

// True for "." and ".." only; ".a" and "..x" are not dot names.
bool isDotName(const char* name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// ntfs-3g keeps the real NTFS attribute bits in this attribute, big-endian.
bool readNtfsAttributes(int dirFd, const char* name, uint32_t& bits)
{
    unsigned char be[4];
    // Any failure or length other than 4 leaves bits as they were. Bytes 00 00 00 20 give 0x20.
    if (posix::getXattrAt(dirFd, name, "system.ntfs_attrib_be", be, sizeof be) != 4)
        return false;
    bits = (uint32_t{be[0]} << 24) | (uint32_t{be[1]} << 16) | (uint32_t{be[2]} << 8) | be[3];
    return true;
}

// The name's last component, for the dot rule of hidden names.
const char* baseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    // A trailing slash keeps the whole path: "a/b/" gives "a/b/", and "a/.b" gives ".b".
    return slash && slash[1] ? slash + 1 : path;
}

// Size, time and the attributes derived from the mode; `isRegular` tells a plain file.
bool fillInfo(int dirFd, const char* name, ObjectInfo& info, bool& isRegular)
{
    struct stat st;
    // AT_SYMLINK_NOFOLLOW describes the link itself, so a link to a folder is not AttrDirectory
    // and gets the link's own size.
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const bool dir = S_ISDIR(st.st_mode);
    info.size = dir ? 0 : static_cast<uint64_t>(st.st_size);
    info.lastWriteTime = toFileTime(st.st_mtim);
    info.attributes = 0;
    if (dir)
        info.attributes |= AttrDirectory;
    if (baseName(name)[0] == '.' && !isDotName(baseName(name)))
        info.attributes |= AttrHidden;
    if (!(st.st_mode & S_IWUSR))
        info.attributes |= AttrReadOnly;
    if (S_ISLNK(st.st_mode))
        info.attributes |= AttrReparsePoint;
    // AttrNormal only when no other bit applies, as for a writable plain file with a visible name.
    if (info.attributes == 0)
        info.attributes = AttrNormal;
    isRegular = S_ISREG(st.st_mode);
    return true;
}

// Deep trees keep one folder open per level; lift the soft limit to the hard one when it runs out.
bool raiseOpenFileLimit()
{
    struct rlimit rl;
    // Nothing to raise when the soft limit already equals the hard one, and the caller then skips
    // its retry.
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur >= rl.rlim_max)
        return false;
    rl.rlim_cur = rl.rlim_max;
    return setrlimit(RLIMIT_NOFILE, &rl) == 0;
}

int openFolder(int dirFd, const char* name, bool followLinks)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    int fd = openat(dirFd, name, flags);
    // Retries once, and only if the limit was raised; otherwise EMFILE stays in errno.
    if (fd < 0 && errno == EMFILE && raiseOpenFileLimit())
        fd = openat(dirFd, name, flags);
    return fd;
}

}  // namespace

bool isRootPath(std::string_view path) { return path == "/"; }

bool directoryExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const std::string& path)
{
    struct stat st;
    // directoryExists follows links (stat) but fileExists does not (lstat), so a link to a folder
    // counts as a file here.
    return !path.empty() && lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool supportsNamedStreams(const std::string& path)
{
    if (path.empty())
        return false;
    char probe;
    if (getxattr(path.c_str(), "user.qenads.probe", &probe, sizeof probe) >= 0)
        return true;
    // Success, ENODATA (no such attribute) and ERANGE (larger than one byte) all show that user
    // attributes are handled. ENOTSUP and other errors do not.
    return errno == ENODATA || errno == ERANGE;
}

ObjectRef::ObjectRef(const std::string& path) : dirFd_(AT_FDCWD), name_(path.c_str()) {}

// Refers to the entry through its folder's descriptor and name, so the *at calls need no full
// path.
ObjectRef::ObjectRef(const DirEntry& entry) : dirFd_(entry.dir_->fd_), name_(entry.name_) {}

bool queryObjectInfo(const ObjectRef& object, ObjectInfo& info)
{
    bool isRegular = false;
    if (!fillInfo(object.dirFd(), object.name(), info, isRegular))
        return false;
    // Where the NTFS bits exist they replace those derived from the mode; if reading them fails,
    // the mode's bits stay.
    readNtfsAttributes(object.dirFd(), object.name(), info.attributes);
    return true;
}

std::string_view DirEntry::name() const { return name_; }

bool DirEntry::isDotOrDotDot() const { return isDotName(name_); }

bool DirEntry::isDirectory() const
{
    // d_type answers without a call. DT_UNKNOWN falls back to fstatat, where a link to a folder is
    // not a folder.
    if (type_ != DT_UNKNOWN)
        return type_ == DT_DIR;
    return info().attributes & AttrDirectory && !(info().attributes & AttrReparsePoint);
}

bool DirEntry::isRegularFile() const
{
    if (type_ != DT_UNKNOWN)
        return type_ == DT_REG;
    info();
    return isRegular_;
}

bool DirEntry::isHidden() const
{
    // A dot name is hidden on any file system, except "." and "..".
    if (name_[0] == '.')
        return !isDotName(name_);
    // Only an ntfs-3g volume has hidden files that do not start with a dot.
    return dir_->onFuse() && (attributes() & AttrHidden);
}

uint32_t DirEntry::attributes() const
{
    info();
    // Checked once per entry; next and the batch reset the flag for each new record.
    if (!ntfsChecked_) {
        ntfsChecked_ = true;
        // Other file systems have no such attribute: asking them would only cost a call.
        if (dir_->onFuse())
            readNtfsAttributes(dir_->fd_, name_, info_.attributes);
    }
    return info_.attributes;
}
uint64_t DirEntry::size() const { return info().size; }

// Copies only the folder, name and type, and none of the info already loaded.
DirEntry DirEntry::unsharedCopy() const
{
    DirEntry copy;
    copy.dir_ = dir_;
    copy.name_ = name_;
    copy.type_ = type_;
    return copy;
}

FileTime DirEntry::lastWriteTime() const { return info().lastWriteTime; }

const ObjectInfo& DirEntry::info() const
{
    if (!infoLoaded_) {
        infoLoaded_ = true;
        // A failed fstatat leaves a default ObjectInfo and is not retried, because infoLoaded_ is
        // already set.
        if (!fillInfo(dir_->fd_, name_, info_, isRegular_))
            info_ = ObjectInfo{};
    }
    return info_;
}

std::unique_ptr<Directory> Directory::open(const std::string& path)
{
    // The top folder is opened by path and may be reached through a link; children are opened with
    // O_NOFOLLOW.
    int fd = openFolder(AT_FDCWD, path.c_str(), true);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<Directory> dir(new Directory);
    dir->fd_ = fd;
    return dir;
}

std::unique_ptr<Directory> Directory::openChild(std::string_view name) const
{
    std::string child(name);
    int fd = openFolder(fd_, child.c_str(), false);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<Directory> dir(new Directory);
    dir->fd_ = fd;
    return dir;
}

Directory::~Directory()
{
    returnListingBuffer(std::move(buffer_));
    posix::forgetWorkingDirectory(fd_);
    close(fd_);
}

bool Directory::next(DirEntry& entry)
{
    for (;;) {
        if (offset_ < used_) {
            // Records are read in place. entry.name_ points into buffer_, so it stays valid only
            // until the next refill, or until the buffer goes back to the spare list.
            auto* d = reinterpret_cast<LinuxDirent64*>(buffer_.get() + offset_);
            offset_ += d->d_reclen;
            entry.dir_ = this;
            entry.name_ = d->d_name;
            entry.type_ = d->d_type;
            entry.infoLoaded_ = false;
            entry.ntfsChecked_ = false;
            return true;
        }
        if (ended_)
            return false;
        if (!buffer_)
            buffer_ = takeListingBuffer();
        long n = syscall(SYS_getdents64, fd_, buffer_.get(), ListingBufferSize);
        // Zero marks the end and a negative result an error; both end the listing for good.
        if (n <= 0) {
            ended_ = true;
            returnListingBuffer(std::move(buffer_));  // folders stay open while a walk goes deeper
            used_ = offset_ = 0;
            return false;
        }
        used_ = n;
        offset_ = 0;
    }
}

bool Directory::nextBatch(const std::shared_ptr<Directory>& dir, DirBatch& batch)
{
    batch.clear();
    return appendBatch(dir, batch);
}

bool Directory::appendBatch(const std::shared_ptr<Directory>& dir, DirBatch& batch)
{
    // Reuses a buffer that clear kept before allocating a new one. Each read takes its own buffer,
    // so names from earlier reads stay valid.
    if (batch.recordsUsed_ == batch.records_.size())
        batch.records_.emplace_back(new char[ListingBufferSize]);  // only what a read fills is touched
    char* records = batch.records_[batch.recordsUsed_].get();
    const long n = syscall(SYS_getdents64, dir->fd_, records, ListingBufferSize);
    if (n <= 0)
        return false;
    ++batch.recordsUsed_;
    // Holding the shared_ptr keeps the folder, and the descriptor its entries use, alive as long
    // as the batch.
    batch.dir_ = dir;
    for (long offset = 0; offset < n;) {
        const auto* d = reinterpret_cast<const LinuxDirent64*>(records + offset);
        offset += d->d_reclen;
        DirEntry& entry = batch.entries_.emplace_back();
        entry.dir_ = dir.get();
        entry.name_ = d->d_name;
        entry.type_ = d->d_type;
    }
    return true;
}

void DirBatch::clear()
{
    entries_.clear();
    dir_.reset();
    recordsUsed_ = 0;
    // One buffer stays for the next read; those of a large folder go.
    if (records_.size() > 1)
        records_.resize(1);
}

bool Directory::onFuse() const
{
    // -1 means not yet asked. Two threads asking at once both call fstatfs and store the same
    // answer.
    int known = onFuse_.load(std::memory_order_relaxed);
    if (known < 0) {
        struct statfs sf;
        known = fstatfs(fd_, &sf) == 0 && static_cast<unsigned long>(sf.f_type) == FUSE_SUPER_MAGIC;
        onFuse_.store(known, std::memory_order_relaxed);
    }
    return known == 1;
}

}  // namespace platform
