#include "platform/Trash.h"

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/posix/Beneath.h"
#include "platform/posix/Fd.h"

namespace platform {
namespace {

using posix::Fd;

std::string systemError(const std::string& what) { return std::string(std::strerror(errno)) + ": " + what; }

// The user whose files these are: the one the kernel checks file access for, which is the
// effective user but in programs that act for another user on one thread (setfsuid).
uid_t fileSystemUser() { return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))); }

std::string joined(const std::string& folder, const std::string& name)
{
    return (folder == "/" ? folder : folder + '/') + name;
}

// The path of the folder a handle holds, as the kernel knows it; empty when it cannot say.
std::string pathOf(int folder)
{
    char path[PATH_MAX + 1] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    const ssize_t size = readlink(link.c_str(), path, PATH_MAX);
    return size > 0 && path[0] == '/' ? std::string(path, static_cast<size_t>(size)) : std::string();
}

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

// The topmost folder above `folder` (itself included) that lies on the device `device`, reached
// through ".." from the handle, so that no path is looked up again.
Fd volumeTop(int folder, dev_t device)
{
    Fd current(fcntl(folder, F_DUPFD_CLOEXEC, 0));
    struct stat here {};
    if (!current.valid() || fstat(current.get(), &here) != 0)
        return Fd();
    for (;;) {
        Fd up(openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above {};
        if (!up.valid() || fstat(up.get(), &above) != 0 || above.st_dev != device
            || above.st_ino == here.st_ino)
            return current;
        current = std::move(up);
        here = above;
    }
}

// The trash of the file system whose top folder is open at `top`: $top/.Trash/UID when an
// administrator made $top/.Trash for everybody (a real folder with the sticky bit), otherwise
// $top/.Trash-UID.
std::optional<Trash> openVolumeTrash(int top, const std::string& topPath, std::string& error)
{
    const std::string uid = std::to_string(fileSystemUser());
    struct stat shared {};
    if (fstatat(top, ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode)
        && (shared.st_mode & S_ISVTX)) {
        const Fd sharedFd(openat(top, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedFd.valid()) {
            const Fd mine = openOrMakeFolder(sharedFd.get(), uid.c_str());
            if (mine.valid())
                return openTrash(mine.get(), topPath, joined(topPath, ".Trash/" + uid), error);
        }
    }
    const std::string own = ".Trash-" + uid;
    const Fd ownFd = openOrMakeFolder(top, own.c_str());
    struct stat st {};
    if (!ownFd.valid() || fstat(ownFd.get(), &st) != 0) {
        error = systemError(joined(topPath, own));
        return std::nullopt;
    }
    if (st.st_uid != fileSystemUser()) {
        error = "Der Papierkorb gehört einem anderen Benutzer: " + joined(topPath, own);
        return std::nullopt;
    }
    return openTrash(ownFd.get(), topPath, joined(topPath, own), error);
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

TrashOutcome moveToFreedesktopTrash(const ObjectBeneath& object, const std::string& homeTrash,
                                    std::string& error)
{
    const std::optional<posix::HoldingFolder> holder = posix::openHoldingFolder(object, error);
    if (!holder)
        return errno == ENOENT ? TrashOutcome::Gone : TrashOutcome::Failed;
    const int folder = holder->folder.get();
    const std::string& name = holder->name;
    struct stat st {};
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return TrashOutcome::Gone;
        error = systemError(object.path());
        return TrashOutcome::Failed;
    }
    // The info file names the object by its real path, as the kernel knows its folder.
    const std::string realFolder = pathOf(folder);
    if (realFolder.empty() || name == "." || name == "..") {
        error = "Der Ort lässt sich nicht bestimmen: " + object.path();
        return TrashOutcome::Failed;
    }
    const std::string realPath = joined(realFolder, name);

    std::optional<Trash> trash;
    dev_t homeDevice = 0;
    if (deviceOf(homeTrash, homeDevice) && homeDevice == st.st_dev) {
        const Fd home = openHomeTrash(homeTrash);
        if (!home.valid()) {
            error = systemError(homeTrash);
            return TrashOutcome::Failed;
        }
        trash = openTrash(home.get(), {}, homeTrash, error);
    } else {
        const Fd top = volumeTop(folder, st.st_dev);
        const std::string topPath = top.valid() ? pathOf(top.get()) : std::string();
        if (topPath.empty()) {
            error = "Der oberste Ordner des Laufwerks lässt sich nicht bestimmen: " + object.path();
            return TrashOutcome::Failed;
        }
        trash = openVolumeTrash(top.get(), topPath, error);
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
        || renameat(folder, name.c_str(), trash->files.get(), trashName.c_str()) != 0) {
        const int reason = errno;
        unlinkat(trash->info.get(), infoName.c_str(), 0);
        errno = reason;
        if (errno == ENOENT)
            return TrashOutcome::Gone;
        error = systemError(object.path());
        return TrashOutcome::Failed;
    }
    return TrashOutcome::Moved;
}

}  // namespace platform
