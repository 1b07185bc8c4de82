#include "ui/FreedesktopTrash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>

namespace {

// A file descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string systemError(const std::string& what) { return std::string(std::strerror(errno)) + ": " + what; }

// A trash folder: its `files` and `info` folders, the folder that the Path keys of its info files
// are relative to (empty: they are absolute), and where it is, for messages.
struct Trash {
    Fd files;
    Fd info;
    std::string base;
    std::string where;
};

// Opens (making it when missing, 0700) the subfolder `name` of `parent` without following a link.
Fd openOrMakeFolder(int parent, const char* name)
{
    if (mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        return Fd();
    return Fd(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::optional<Trash> openTrash(int folder, std::string base, const std::string& where, std::string& error)
{
    Trash trash{openOrMakeFolder(folder, "files"), openOrMakeFolder(folder, "info"), std::move(base), where};
    if (!trash.files.valid() || !trash.info.valid()) {
        error = systemError(where);
        return std::nullopt;
    }
    return trash;
}

// The device that `path` is, or would be when made, on: that of its nearest existing folder.
bool deviceOf(std::string path, dev_t& device)
{
    struct stat st {};
    while (stat(path.c_str(), &st) != 0) {
        const size_t slash = path.rfind('/');
        if (errno != ENOENT || slash == std::string::npos || path == "/")
            return false;
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    device = st.st_dev;
    return true;
}

// The home trash, made with its missing parents (0700, as the user's data folder should be).
Fd openHomeTrash(const std::string& homeTrash)
{
    for (size_t slash = homeTrash.find('/', 1); slash != std::string::npos;
         slash = homeTrash.find('/', slash + 1))
        mkdir(homeTrash.substr(0, slash).c_str(), 0700);
    mkdir(homeTrash.c_str(), 0700);
    return Fd(open(homeTrash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The topmost folder of `realFolder` (a path without links) that lies on the device `device`.
std::string mountTop(const std::string& realFolder, dev_t device)
{
    std::string top = realFolder;
    while (top != "/") {
        const size_t slash = top.rfind('/');
        const std::string up = slash == 0 ? "/" : top.substr(0, slash);
        struct stat st {};
        if (stat(up.c_str(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
    }
    return top;
}

// The trash of the file system whose top is `top`: $top/.Trash/UID when an administrator made
// $top/.Trash for everybody (a real folder with the sticky bit), otherwise $top/.Trash-UID.
std::optional<Trash> openVolumeTrash(const std::string& top, std::string& error)
{
    const Fd topFd(open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!topFd.valid()) {
        error = systemError(top);
        return std::nullopt;
    }
    const std::string uid = std::to_string(geteuid());
    struct stat shared {};
    if (fstatat(topFd.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode)
        && (shared.st_mode & S_ISVTX)) {
        const Fd sharedFd(openat(topFd.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedFd.valid()) {
            const Fd mine = openOrMakeFolder(sharedFd.get(), uid.c_str());
            if (mine.valid())
                return openTrash(mine.get(), top, top + "/.Trash/" + uid, error);
        }
    }
    const std::string own = ".Trash-" + uid;
    const Fd ownFd = openOrMakeFolder(topFd.get(), own.c_str());
    struct stat st {};
    if (!ownFd.valid() || fstat(ownFd.get(), &st) != 0) {
        error = systemError(top + '/' + own);
        return std::nullopt;
    }
    if (st.st_uid != geteuid()) {
        error = "Der Papierkorb gehört einem anderen Benutzer: " + top + '/' + own;
        return std::nullopt;
    }
    return openTrash(ownFd.get(), top, top + '/' + own, error);
}

// The Path value of an info file: the path's bytes, %-escaped but for "/" and the characters that
// no URL escapes (as GIO and KDE write it).
std::string escapedPath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c))
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string deletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Claims a name in the trash by making its info file exclusively ("name", "name.2", ...). The name
// is kept short enough for ".trashinfo" to fit. Empty on failure, with `error` set.
std::string claimName(const Trash& trash, const std::string& name, Fd& infoFile, std::string& error)
{
    const std::string base = name.substr(0, std::min<size_t>(name.size(), NAME_MAX - 20));
    for (int n = 1; n < 100000; ++n) {
        const std::string candidate = n == 1 ? base : base + '.' + std::to_string(n);
        struct stat st {};
        if (fstatat(trash.files.get(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        infoFile = Fd(openat(trash.info.get(), (candidate + ".trashinfo").c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (infoFile.valid())
            return candidate;
        if (errno != EEXIST) {
            error = systemError(trash.where + "/info/" + candidate + ".trashinfo");
            return {};
        }
    }
    error = "Der Papierkorb hat keinen freien Namen für " + name;
    return {};
}

}  // namespace

TrashOutcome moveToFreedesktopTrash(const std::string& path, const std::string& homeTrash, std::string& error)
{
    const size_t slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == std::string::npos || slash + 1 == path.size()) {
        error = "Kein vollständiger Pfad: " + path;
        return TrashOutcome::Failed;
    }
    const std::string name = path.substr(slash + 1);
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);

    // The folder is resolved once; its real path (for the info file) is read from the handle.
    const Fd folderFd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat object {};
    if (!folderFd.valid() || fstatat(folderFd.get(), name.c_str(), &object, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return TrashOutcome::Gone;
        error = systemError(path);
        return TrashOutcome::Failed;
    }
    char real[PATH_MAX + 1] = {};
    const std::string fdLink = "/proc/self/fd/" + std::to_string(folderFd.get());
    const ssize_t realSize = readlink(fdLink.c_str(), real, PATH_MAX);
    const std::string realFolder = realSize > 0 && real[0] == '/' ? std::string(real, realSize) : folder;
    const std::string realPath = (realFolder == "/" ? "" : realFolder) + '/' + name;

    std::optional<Trash> trash;
    dev_t homeDevice = 0;
    if (deviceOf(homeTrash, homeDevice) && homeDevice == object.st_dev) {
        const Fd home = openHomeTrash(homeTrash);
        if (!home.valid()) {
            error = systemError(homeTrash);
            return TrashOutcome::Failed;
        }
        trash = openTrash(home.get(), {}, homeTrash, error);
    } else {
        trash = openVolumeTrash(mountTop(realFolder, object.st_dev), error);
    }
    if (!trash)
        return TrashOutcome::Failed;

    Fd infoFile;
    const std::string trashName = claimName(*trash, name, infoFile, error);
    if (trashName.empty())
        return TrashOutcome::Failed;
    // A volume's trash keeps the path relative to the volume's top, which may be mounted elsewhere later.
    const std::string keptPath = trash->base.empty()  ? realPath
                                 : trash->base == "/" ? realPath.substr(1)
                                                      : realPath.substr(trash->base.size() + 1);
    const std::string info =
        "[Trash Info]\nPath=" + escapedPath(keptPath) + "\nDeletionDate=" + deletionDate() + "\n";
    const std::string infoName = trashName + ".trashinfo";
    if (write(infoFile.get(), info.data(), info.size()) != static_cast<ssize_t>(info.size())
        || renameat(folderFd.get(), name.c_str(), trash->files.get(), trashName.c_str()) != 0) {
        const int reason = errno;
        unlinkat(trash->info.get(), infoName.c_str(), 0);
        errno = reason;
        if (errno == ENOENT)
            return TrashOutcome::Gone;
        error = systemError(path);
        return TrashOutcome::Failed;
    }
    return TrashOutcome::Moved;
}
