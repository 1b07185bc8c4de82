/*
 * Opens the folder that holds an ObjectBeneath's object, so the object can be reached by name
 * without following links below the start folder. openHoldingFolder splits the path below into
 * inner folders and a last name, and opens the start folder by its path. It then tries one openat2
 * call with RESOLVE_BENEATH while the process-wide haveOpenat2 flag allows it. Otherwise walkDown
 * enters one folder at a time with O_NOFOLLOW and builds a message naming the folder it reached.
 * If the kernel refuses openat2, the flag is cleared so later calls go straight to the walk;
 * useOpenat2 sets the flag by hand.
 */
#include "platform/posix/Beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/Translation.h"
#include "platform/posix/ParentFolder.h"

namespace platform::posix {
namespace {

// O_DIRECTORY makes opening anything but a folder fail, and O_CLOEXEC keeps these handles out of
// child processes.
constexpr int FolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Whether the kernel has openat2: process-wide, learnt from the first call that says.
std::atomic<bool> haveOpenat2{true};

// errno's text followed by the path. Callers set errno to the reason before calling.
std::string systemError(const std::string& path) { return std::string(std::strerror(errno)) + ": " + path; }

// Joins without doubling the root's slash: ("/", "a") gives "/a", and ("/x", "a") gives "/x/a".
std::string joined(const std::string& folder, std::string_view name)
{
    return (folder == "/" ? folder : folder + '/') + std::string(name);
}

// Resolves the whole inner path in one call. RESOLVE_BENEATH refuses any way out of start, and the
// two NO_*LINKS flags refuse every link on the way, the last component included. The result is an
// invalid Fd with errno set on failure.
Fd openat2Beneath(int start, std::string_view relative)
{
    open_how how{};
    how.flags = FolderFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    // A NUL-terminated copy, because the string_view is a slice of a longer path.
    const std::string path(relative);
    return Fd(static_cast<int>(syscall(SYS_openat2, start, path.c_str(), &how, sizeof how)));
}

// Enters the folders of `relative` below `start` (whose path is `startPath`) one at a time. Also
// finds, for the message, which folder failed where openat2 only said that one did.
Fd walkDown(int start, const std::string& startPath, std::string_view relative, std::string& error)
{
    // Works on a duplicate, so the caller's `start` handle stays untouched whatever the walk does.
    Fd current(fcntl(start, F_DUPFD_CLOEXEC, 0));
    // Grows by one name per folder entered, so a failure message names the deepest folder tried.
    std::string reached = startPath;
    while (current.valid() && !relative.empty()) {
        const size_t slash = relative.find('/');
        const std::string name(relative.substr(0, slash));
        // Takes off one component. The last one has no slash and leaves relative empty, which ends
        // the loop: "a//b" gives "a", "", "b".
        relative = slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
        // Empty names from doubled or trailing slashes, and ".", stay in the current folder.
        if (name.empty() || name == ".")
            continue;
        reached = joined(reached, name);
        // Every ".." is refused with EXDEV, even one that would stay below start.
        if (name == "..") {
            errno = EXDEV;
            error = formatted("Der Pfad führt aus dem durchsuchten Ordner hinaus: %1", {reached});
            return Fd();
        }
        // A link in place of the name is not followed. The fstat below admits only a folder, so
        // anything else opened here is dropped.
        Fd next(openat(current.get(), name.c_str(), FolderFlags | O_NOFOLLOW));
        struct stat st {};
        if (next.valid() && fstat(next.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
            current = std::move(next);
            continue;
        }
        // Saves the open's reason before fstatat can change errno. An opened non-folder counts as
        // ENOTDIR.
        const int reason = next.valid() ? ENOTDIR : errno;
        // Only for the message: the open has refused the name already.
        if (fstatat(current.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            // A link on the way is reported as ELOOP, whatever errno the open gave.
            errno = ELOOP;
            error = formatted(
                "Ein Ordner auf dem Weg ist eine symbolische Verknüpfung, der nicht gefolgt wird: %1",
                {reached});
        } else {
            errno = reason;
            error = systemError(reached);
        }
        return Fd();
    }
    // Only a failed initial duplicate leaves current invalid here, because each failed step
    // returns early. The message then names the start folder.
    if (!current.valid())
        error = systemError(startPath);
    return current;
}

}  // namespace

std::optional<HoldingFolder> openHoldingFolder(const ObjectBeneath& object, std::string& error)
{
    const std::string start = object.startFolder();
    const std::string_view below = object.below();
    // With nothing below, the start folder's parent holds it: for "/data/x" the folder is what
    // parentFolderOf returns and the name is "x". For "/" the last name is empty, so the root
    // itself is opened and holds itself as ".".
    if (below.empty()) {
        const size_t slash = start.rfind('/');
        std::string name = slash == std::string::npos ? start : start.substr(slash + 1);
        const std::string folder = name.empty() ? start : parentFolderOf(start);
        Fd handle(open(folder.c_str(), FolderFlags));
        if (!handle.valid()) {
            error = systemError(folder);
            return std::nullopt;
        }
        return HoldingFolder{std::move(handle), name.empty() ? "." : std::move(name)};
    }
    // "a/b/c" below start splits into inner "a/b" and name "c". A single "c" leaves inner empty,
    // and the start folder itself holds it.
    const size_t slash = below.rfind('/');
    std::string name(slash == std::string_view::npos ? below : below.substr(slash + 1));
    const std::string_view inner =
        slash == std::string_view::npos ? std::string_view() : below.substr(0, slash);
    Fd startFolder(open(start.c_str(), FolderFlags));
    if (!startFolder.valid()) {
        error = systemError(start);
        return std::nullopt;
    }
    if (inner.empty())
        return HoldingFolder{std::move(startFolder), std::move(name)};
    // The flag starts true, so the first call learns whether the kernel has openat2.
    if (haveOpenat2) {
        if (Fd folder = openat2Beneath(startFolder.get(), inner); folder.valid())
            return HoldingFolder{std::move(folder), std::move(name)};
        // Filtered (EPERM) or unknown to the kernel: the walk does the same. Any other failure:
        // the walk finds the folder that fails, and says which.
        if (errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG)
            haveOpenat2 = false;
    }
    // Reached with openat2 off, or after openat2 failed for another reason such as a missing
    // folder or a link. The walk repeats the path and fills `error`.
    Fd folder = walkDown(startFolder.get(), start, inner, error);
    if (!folder.valid())
        return std::nullopt;
    return HoldingFolder{std::move(folder), std::move(name)};
}

// Sets the process-wide flag that every later call reads. It is atomic, so it may change while
// other threads are opening folders.
void useOpenat2(bool use) { haveOpenat2 = use; }

}  // namespace platform::posix
