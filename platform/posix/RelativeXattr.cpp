#include "platform/posix/RelativeXattr.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/FileSystem.h"

#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
#ifndef SYS_listxattrat
#define SYS_listxattrat 465
#endif

namespace platform::posix {
namespace {

struct XattrArgs {  // struct xattr_args of the *xattrat calls
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

// Whether the kernel has the *at calls: process-wide, learnt from the first call that says.
std::atomic<bool> haveAtCalls{true};

// The fallback works through the working directory. A walk's calling thread shares it with the
// process (the guard changes it back afterwards); each further thread of a walk gets its own
// (prepareWalkThread). So the state is the thread's own.
thread_local int cwdFd = -1;  // the open folder the working directory was last changed to
thread_local uint64_t cwdEpoch = 0;  // foldersClosed when it was
thread_local int savedCwd = -1;  // where it was before a walk changed it
thread_local int guards = 0;
// Counts closed folders. A folder may be closed on another thread and its descriptor number
// reused for another folder; a working directory entered before that is entered again.
std::atomic<uint64_t> foldersClosed{0};

bool enterFolder(int dirFd)
{
    const uint64_t epoch = foldersClosed.load();
    if (cwdFd == dirFd && cwdEpoch == epoch)
        return true;
    if (savedCwd < 0 && guards > 0)
        savedCwd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fchdir(dirFd) != 0)
        return false;
    cwdFd = dirFd;
    cwdEpoch = epoch;
    return true;
}

bool atCallsAvailable()
{
    if (!haveAtCalls)
        return false;
    if (syscall(SYS_listxattrat, AT_FDCWD, "/", AT_SYMLINK_NOFOLLOW, nullptr, 0) < 0 && errno == ENOSYS)
        haveAtCalls = false;
    return haveAtCalls;
}

}  // namespace

ssize_t listXattrAt(int dirFd, const char* name, char* list, size_t size)
{
    if (dirFd == AT_FDCWD)
        return llistxattr(name, list, size);
    if (haveAtCalls) {
        long r = syscall(SYS_listxattrat, dirFd, name, AT_SYMLINK_NOFOLLOW, list, size);
        if (r >= 0 || errno != ENOSYS)
            return r;
        haveAtCalls = false;
    }
    if (!enterFolder(dirFd))
        return -1;
    return llistxattr(name, list, size);
}

ssize_t getXattrAt(int dirFd, const char* name, const char* attribute, void* value, size_t size)
{
    if (dirFd == AT_FDCWD)
        return lgetxattr(name, attribute, value, size);
    if (haveAtCalls) {
        XattrArgs args{reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
        long r = syscall(SYS_getxattrat, dirFd, name, AT_SYMLINK_NOFOLLOW, attribute, &args, sizeof args);
        if (r >= 0 || errno != ENOSYS)
            return r;
        haveAtCalls = false;
    }
    if (!enterFolder(dirFd))
        return -1;
    return lgetxattr(name, attribute, value, size);
}

bool readXattrAt(int dirFd, const char* name, const char* attribute, std::vector<unsigned char>& value,
                 size_t firstSize)
{
    value.resize(firstSize);
    for (int attempt = 0; attempt < 3; ++attempt) {  // the value may grow between the calls
        const ssize_t n = getXattrAt(dirFd, name, attribute, value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE)
            break;
        const ssize_t size = getXattrAt(dirFd, name, attribute, nullptr, 0);
        if (size < 0)
            break;
        value.resize(static_cast<size_t>(size) + 1);  // + 1: a value of size 0 needs a buffer too
    }
    value.clear();
    return false;
}

void forgetWorkingDirectory(int fd)
{
    ++foldersClosed;
    if (cwdFd == fd)
        cwdFd = -1;
}

void useXattrAtCalls(bool use) { haveAtCalls = use; }

}  // namespace platform::posix

namespace platform {

WorkingDirectoryGuard::WorkingDirectoryGuard() { ++posix::guards; }

WorkingDirectoryGuard::~WorkingDirectoryGuard()
{
    if (--posix::guards > 0)
        return;
    if (posix::savedCwd >= 0) {
        if (fchdir(posix::savedCwd) != 0) {
            // the old working directory is gone; nothing sensible is left to return to
        }
        close(posix::savedCwd);
        posix::savedCwd = -1;
    }
    posix::cwdFd = -1;
}

bool prepareWalkThread() { return posix::atCallsAvailable() || unshare(CLONE_FS) == 0; }

}  // namespace platform
