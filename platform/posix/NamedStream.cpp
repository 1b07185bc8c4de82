#include "platform/NamedStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <linux/capability.h>
#include <linux/limits.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "platform/SidecarFile.h"
#include "platform/Translation.h"
#include "platform/posix/Beneath.h"
#include "platform/posix/Fd.h"
#include "platform/posix/ParentFolder.h"
#include "platform/posix/RelativeXattr.h"
#include "platform/posix/StreamNames.h"

namespace platform {
namespace {

// The object an action changes, resolved once: its folder reached without following a link
// (Beneath.h), the object opened in it without following a link either, examined through that
// handle and changed only through it, so swapping a name for a link meanwhile reaches nothing
// else. A file or folder is opened for reading; where that is not possible (a file the user may
// not read, a FIFO or device, which must not be opened for real) an O_PATH handle stands in, and
// the calls go through its /proc/self/fd path, which names the very object the handle holds.
class ObjectHandle {
public:
    bool open(const ObjectBeneath& object, std::string& error)
    {
        const std::optional<posix::HoldingFolder> holder = posix::openHoldingFolder(object, error);
        if (!holder)
            return false;
        path_ =
            posix::Fd(openat(holder->folder.get(), holder->name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!path_.valid() || fstat(path_.get(), &st_) != 0) {
            error = std::strerror(errno);
            return false;
        }
        if (S_ISLNK(st_.st_mode)) {
            error = translated("Ist eine symbolische Verknüpfung");
            return false;
        }
        procPath_ = "/proc/self/fd/" + std::to_string(path_.get());
        if (S_ISREG(st_.st_mode) || S_ISDIR(st_.st_mode))
            io_ = posix::Fd(::open(procPath_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        return true;
    }

    const struct stat& status() const { return st_; }
    // The mode as it is now.
    mode_t currentMode() const
    {
        struct stat now {};
        return fstat(path_.get(), &now) == 0 ? now.st_mode & 07777 : st_.st_mode & 07777;
    }
    bool setMode(mode_t mode) const
    {
        return io_.valid() ? fchmod(io_.get(), mode) == 0 : chmod(procPath_.c_str(), mode) == 0;
    }
    bool removeAttribute(const std::string& name) const
    {
        return io_.valid() ? fremovexattr(io_.get(), name.c_str()) == 0
                           : removexattr(procPath_.c_str(), name.c_str()) == 0;
    }
    // The whole value of an attribute, which the kernel never makes larger than 64 KiB: one read
    // does. False with errno set (E2BIG: larger than the attribute interface can read).
    bool readAttribute(const std::string& name, std::vector<unsigned char>& value) const
    {
        value.resize(XATTR_SIZE_MAX);
        const ssize_t n = io_.valid() ? fgetxattr(io_.get(), name.c_str(), value.data(), value.size())
                                      : getxattr(procPath_.c_str(), name.c_str(), value.data(), value.size());
        value.resize(n < 0 ? 0 : static_cast<size_t>(n));
        return n >= 0;
    }

private:
    posix::Fd path_;
    posix::Fd io_;
    struct stat st_ {};
    std::string procPath_;
};

// At most `limit` bytes of the regular file open at `fd` (-1: none) into `out`, which is empty.
ReadResult readOpenFile(int fd, std::vector<unsigned char>& out, size_t limit)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return ReadResult::Failed;
    try {
        const size_t wanted = std::min<uint64_t>(static_cast<uint64_t>(st.st_size), limit);
        out.resize(wanted);
        size_t got = 0;
        while (got < wanted) {
            ssize_t n = pread(fd, out.data() + got, wanted - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                out.clear();
                return ReadResult::Failed;
            }
            if (n == 0)
                break;  // shrunk meanwhile
            got += static_cast<size_t>(n);
        }
        out.resize(got);
    } catch (const std::bad_alloc&) {
        out.clear();
        out.shrink_to_fit();
        return ReadResult::Failed;
    }
    return static_cast<uint64_t>(st.st_size) > limit ? ReadResult::Truncated : ReadResult::Ok;
}

// The folder of the object a sidecar stream is listed for: where the sidecar file lies.
int openFolderOf(const std::string& objectPath)
{
    return open(posix::parentFolderOf(objectPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

const char* sidecarName(const std::string& platformName) { return platformName.c_str() + 2; }

constexpr int SidecarReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The sidecar file opened for reading, a link not followed (-1 then, ELOOP) and a FIFO not
// waited for; whether it is a regular file is for the reader to check.
int openSidecar(const std::string& objectPath, const std::string& platformName)
{
    const posix::Fd folder(openFolderOf(objectPath));
    if (!folder.valid())
        return -1;
    return openat(folder.get(), sidecarName(platformName), SidecarReadFlags);
}

std::string notRegularReason(mode_t mode)
{
    return S_ISLNK(mode) ? translated("Ist eine symbolische Verknüpfung")
                         : translated("Ist keine gewöhnliche Datei");
}

// The sidecar file, opened for reading in its folder reached as Beneath.h says, with its mode in
// `st`; invalid, with the reason in `error`, when it is no regular file or cannot be opened.
posix::Fd openSidecarBeneath(const ObjectBeneath& object, const std::string& platformName, struct stat& st,
                             std::string& error)
{
    const std::optional<posix::HoldingFolder> holder = posix::openHoldingFolder(object, error);
    if (!holder)
        return posix::Fd();
    posix::Fd file(openat(holder->folder.get(), sidecarName(platformName), SidecarReadFlags));
    if (!file.valid() || fstat(file.get(), &st) != 0) {
        error = errno == ELOOP ? notRegularReason(S_IFLNK) : std::strerror(errno);
        return posix::Fd();
    }
    if (!S_ISREG(st.st_mode)) {
        error = notRegularReason(st.st_mode);
        return posix::Fd();
    }
    return file;
}

// Removes the sidecar file through its folder, opened once: only while the name still stands for
// the regular file examined through a handle that did not follow a link. The object the stream
// is listed for is not touched; its mode does not matter, only the folder's.
bool deleteSidecar(const ObjectBeneath& object, const std::string& platformName, std::string& error)
{
    const std::optional<posix::HoldingFolder> holder = posix::openHoldingFolder(object, error);
    if (!holder)
        return false;
    const int folder = holder->folder.get();
    const char* name = sidecarName(platformName);
    const posix::Fd file(openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!file.valid() || fstat(file.get(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = notRegularReason(st.st_mode);
        return false;
    }
    // POSIX removes names only: the last look at the name before it goes is as close as it gets.
    struct stat now;
    if (fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != st.st_dev
        || now.st_ino != st.st_ino) {
        error = translated("Die Begleitdatei wurde inzwischen ersetzt");
        return false;
    }
    if (unlinkat(folder, name, 0) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

// The data of a stream kept in an attribute, as the share's clients see it; 0, or why not as an
// errno value.
int readStreamAttribute(const std::string& objectPath, const std::string& platformName,
                        std::vector<unsigned char>& value)
{
    if (!posix::isStreamAttribute(platformName))
        return EINVAL;
    try {
        if (!posix::readXattrAt(AT_FDCWD, objectPath.c_str(), platformName.c_str(), value))
            return errno != 0 ? errno : EIO;
    } catch (const std::bad_alloc&) {
        value = {};
        return ENOMEM;
    }
    value.resize(posix::streamDataLength(platformName, value));
    return 0;
}

// The object whose attribute `platformName` an action reads or removes, opened into `handle`;
// false, with the reason, when that names no stream or the object cannot be reached.
bool openForStreamAttribute(const ObjectBeneath& object, const std::string& platformName,
                            ObjectHandle& handle, std::string& error)
{
    if (!posix::isStreamAttribute(platformName)) {
        error = std::strerror(EINVAL);
        return false;
    }
    return handle.open(object, error);
}

// Whether the kernel would keep the exact mode when the owner write bit is lifted and put back:
// it drops the setgid bit on every mode change by a user who is not in the file's group and may
// not keep it otherwise (CAP_FSETID). Empty when it would, otherwise why not.
std::string modeChangeLoss(const struct stat& st)
{
    if (!(st.st_mode & S_ISGID) || setfsgid(static_cast<gid_t>(-1)) == static_cast<int>(st.st_gid))
        return {};
    std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
    groups.resize(
        static_cast<size_t>(std::max(getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end())
        return {};
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, caps) == 0 && (caps[0].effective & (1u << CAP_FSETID)))
        return {};
    return formatted(
        "Der Schreibschutz wurde nicht aufgehoben: das Setgid-Bit ginge dabei verloren, weil die "
        "Datei der Gruppe %1 gehört, in der Sie nicht sind",
        {std::to_string(st.st_gid)});
}

}  // namespace

ReadResult readFileContent(const std::string& path, std::vector<unsigned char>& out, size_t limit)
{
    out.clear();
    const posix::Fd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    return readOpenFile(file.get(), out, limit);
}

ReadResult readNamedStream(const std::string& objectPath, const std::string& platformName,
                           std::vector<unsigned char>& out, size_t limit)
{
    out.clear();
    if (isSidecarPlatformName(platformName)) {
        const posix::Fd file(openSidecar(objectPath, platformName));
        return readOpenFile(file.get(), out, limit);
    }
    if (const int failure = readStreamAttribute(objectPath, platformName, out); failure != 0)
        return failure == E2BIG ? ReadResult::TooLarge : ReadResult::Failed;
    if (out.size() <= limit)
        return ReadResult::Ok;
    out.resize(limit);
    return ReadResult::Truncated;
}

struct StreamReader::State {
    posix::Fd sidecar;  // the file that holds a sidecar stream's bytes
    std::vector<unsigned char> value;  // an attribute's, read whole when it is opened
    unsigned permissions = 0;
};

StreamReader::StreamReader() : state_(std::make_unique<State>()) {}
StreamReader::~StreamReader() = default;

bool StreamReader::open(const ObjectBeneath& object, const std::string& platformName, std::string& error)
{
    State& s = *state_;
    struct stat st {};
    if (isSidecarPlatformName(platformName)) {
        s.sidecar = openSidecarBeneath(object, platformName, st, error);
        s.permissions = st.st_mode & 07777;
        return s.sidecar.valid();
    }
    ObjectHandle handle;
    if (!openForStreamAttribute(object, platformName, handle, error))
        return false;
    if (!handle.readAttribute(platformName, s.value)) {
        const int failure = errno;
        error = failure == E2BIG     ? translated(StreamTooLargeText)
                : failure == ENODATA ? translated("Den Stream gibt es nicht mehr")
                                     : std::strerror(failure);
        return false;
    }
    s.value.resize(posix::streamDataLength(platformName, s.value));
    s.permissions = handle.status().st_mode & 07777;
    return true;
}

unsigned StreamReader::permissions() const { return state_->permissions; }

bool StreamReader::copyTo(const ByteSink& sink, std::string& error)
{
    const State& s = *state_;
    if (!s.sidecar.valid())
        return sink(s.value);
    unsigned char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = read(s.sidecar.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        if (!sink(std::span<const unsigned char>(buffer, static_cast<size_t>(n))))
            return false;
    }
}

bool copyNamedStream(const ObjectBeneath& object, const std::string& platformName, const ByteSink& sink,
                     std::string& error)
{
    StreamReader stream;
    return stream.open(object, platformName, error) && stream.copyTo(sink, error);
}

bool deleteNamedStream(const ObjectBeneath& object, const std::string& platformName, std::string& error)
{
    if (isSidecarPlatformName(platformName))
        return deleteSidecar(object, platformName, error);
    ObjectHandle handle;
    if (!openForStreamAttribute(object, platformName, handle, error))
        return false;
    // Removing an attribute needs write permission: lift the owner write bit for the moment, but
    // only where the mode comes back exactly as it was.
    const mode_t mode = handle.status().st_mode & 07777;
    const bool lift = !(mode & S_IWUSR);
    if (lift && !(error = modeChangeLoss(handle.status())).empty())
        return false;
    const bool lifted = lift && handle.setMode(mode | S_IWUSR);
    const int failure = handle.removeAttribute(platformName) ? 0 : errno;
    if (lifted && (!handle.setMode(mode) || handle.currentMode() != mode)) {
        char now[16], before[16];
        std::snprintf(now, sizeof now, "%04o", static_cast<unsigned>(handle.currentMode()));
        std::snprintf(before, sizeof before, "%04o", static_cast<unsigned>(mode));
        error = formatted("Die Rechte der Datei sind nicht wiederhergestellt: %1 statt %2", {now, before})
                + (failure == 0 ? "" : std::string("; ") + std::strerror(failure));
        return false;
    }
    if (failure != 0)
        error = std::strerror(failure);
    return failure == 0;
}

}  // namespace platform
