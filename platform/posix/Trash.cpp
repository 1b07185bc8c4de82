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

// Why the folder open at `folder` may not hold the user's trash: it must be the user's own and,
// where `closed`, one that nobody else may enter, or another user who made it beforehand could
// read what lands there. Empty when it may.
std::string trashFolderProblem(int folder, const std::string& where, bool closed)
{
    struct stat st {};
    if (fstat(folder, &st) != 0)
        return systemError(where);
    if (st.st_uid != fileSystemUser())
        return where + " gehört einem anderen Benutzer";
    if (closed && (st.st_mode & 077) != 0)
        return where + " ist auch anderen Benutzern zugänglich";
    return {};
}

std::optional<Trash> openTrash(int folder, std::string base, const std::string& where, std::string& error)
{
    Trash trash{openOrMakeFolder(folder, "files"), openOrMakeFolder(folder, "info"), std::move(base), where};
    if (!trash.files.valid() || !trash.info.valid()) {
        error = systemError(where);
        return std::nullopt;
    }
    error = trashFolderProblem(trash.files.get(), where + "/files", false);
    if (error.empty())
        error = trashFolderProblem(trash.info.get(), where + "/info", false);
    if (!error.empty())
        return std::nullopt;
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
// $top/.Trash-UID; either only when it is the user's own and closed to others, since another
// user may have made it beforehand.
std::optional<Trash> openVolumeTrash(int top, const std::string& topPath, std::string& error)
{
    const std::string uid = std::to_string(fileSystemUser());
    std::string sharedProblem;
    struct stat shared {};
    if (fstatat(top, ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode)
        && (shared.st_mode & S_ISVTX)) {
        const std::string where = joined(topPath, ".Trash/" + uid);
        const Fd sharedFd(openat(top, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const Fd mine = sharedFd.valid() ? openOrMakeFolder(sharedFd.get(), uid.c_str()) : Fd();
        sharedProblem = mine.valid() ? trashFolderProblem(mine.get(), where, true) : systemError(where);
        if (sharedProblem.empty())
            if (std::optional<Trash> trash = openTrash(mine.get(), topPath, where, sharedProblem))
                return trash;
    }
    const std::string where = joined(topPath, ".Trash-" + uid);
    const Fd own = openOrMakeFolder(top, (".Trash-" + uid).c_str());
    std::string ownProblem = own.valid() ? trashFolderProblem(own.get(), where, true) : systemError(where);
    if (ownProblem.empty())
        if (std::optional<Trash> trash = openTrash(own.get(), topPath, where, ownProblem))
            return trash;
    error = "Auf diesem Laufwerk gibt es keinen sicheren Papierkorb, es wird nichts gelöscht: "
            + (sharedProblem.empty() ? ownProblem : sharedProblem + "; " + ownProblem);
    return std::nullopt;
}

// Whether a file system (or a part of one) is mounted at `name` in `folder`: such an object
// cannot be moved, and looking for a trash for it would find its parent's.
bool isMountPoint(int folder, const char* name, const struct stat& object)
{
    struct statx st {};
    if (statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, 0, &st) == 0
        && (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT))
        return (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat holder {};  // a kernel before 5.8: another file system at least shows
    return fstat(folder, &holder) == 0 && holder.st_dev != object.st_dev;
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

// The start of `name` that leaves room for a number and ".trashinfo" in a file name, cut before
// a character rather than inside one (a UTF-8 character has at most three bytes after its first).
std::string shortenedName(const std::string& name)
{
    size_t length = std::min<size_t>(name.size(), NAME_MAX - 20);
    for (int back = 0; back < 3 && length > 0 && length < name.size()
                       && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80;
         ++back)
        --length;
    return name.substr(0, length);
}

// Claims a name in the trash by making its info file exclusively ("name", "name.2", ...). Empty
// on failure, with `error` set.
std::string claimName(const Trash& trash, const std::string& name, Fd& infoFile, std::string& error)
{
    const std::string base = shortenedName(name);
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
    if (isMountPoint(folder, name.c_str(), st)) {
        error = "Hier ist ein Laufwerk eingehängt, das sich nicht in den Papierkorb verschieben lässt: "
                + object.path();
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
