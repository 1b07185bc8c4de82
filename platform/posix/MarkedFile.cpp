/*
 * Reads, writes and removes files that count as this program's own: a regular file, not a link,
 * owned by the effective user, whose first 64 KiB hold the marker as a whole line. Each public
 * function opens the parent folder once and reaches the name only through that descriptor. judge
 * opens the name and checks that handle, and the caller then reads, rewrites or identifies the
 * file through the same handle. Anything that is not its own is never written, and is left in
 * place on removal.
 */
#include "platform/MarkedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/posix/ParentFolder.h"

namespace platform {

namespace {

// Owns one descriptor and closes it on destruction; copying is deleted so that only one owner
// closes it.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int descriptor) : fd(descriptor) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
};

// The part after the last slash: "a/b" gives "b", a path without a slash is returned whole.
std::string nameIn(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the first 64 KiB of the file hold `marker` as a whole line.
bool holdsMarker(int fd, const std::string& marker)
{
    // One pread of at most 64 KiB, so a marker beyond that is not seen.
    std::string head(64 * 1024, '\0');
    ssize_t n;
    do
        n = pread(fd, head.data(), head.size(), 0);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return false;
    head.resize(static_cast<size_t>(n));
    // Searching again from at + 1 means a marker inside a longer line does not hide a later match
    // on a line of its own: in "ab\nX\n" the marker "X" at 3 follows '\n' and is followed by '\n'.
    for (size_t at = head.find(marker); at != std::string::npos; at = head.find(marker, at + 1)) {
        const size_t end = at + marker.size();
        if ((at == 0 || head[at - 1] == '\n') && (end == head.size() || head[end] == '\n'))
            return true;
    }
    return false;
}

// Opens what is at `name` in `folder` without following a link (and without waiting on a
// FIFO), and judges it; `file` keeps the handle that was judged.
MarkedFileState judge(int folder, const std::string& name, const std::string& marker, int access, Fd& file,
                      std::string& reason)
{
    file.fd = openat(folder, name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0) {
        // Only ENOENT counts as Missing; any other failure is NotOurs with the reason.
        if (errno == ENOENT)
            return MarkedFileState::Missing;
        reason = errno == ELOOP ? "Ist eine symbolische Verknüpfung" : std::strerror(errno);
        return MarkedFileState::NotOurs;
    }
    struct stat st {};
    if (fstat(file.fd, &st) != 0) {
        reason = std::strerror(errno);
        return MarkedFileState::NotOurs;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "Ist keine gewöhnliche Datei";
        return MarkedFileState::NotOurs;
    }
    // The owner is compared with the effective user, not the real one.
    if (st.st_uid != geteuid()) {
        reason = "Gehört einem anderen Benutzer";
        return MarkedFileState::NotOurs;
    }
    if (!holdsMarker(file.fd, marker)) {
        reason = "Ist eine eigene Datei des Benutzers, nicht von qen ADS";
        return MarkedFileState::NotOurs;
    }
    return MarkedFileState::Ours;
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // Writing at explicit offsets from 0 puts the text at the start even on a handle just
        // checked by reading.
        const ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes ends as failure instead of looping.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    // A longer old file is cut to the new length: 100 old bytes and 40 new ones leave 40.
    return ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

// A name in the folder that nothing else uses, for the file on its way out.
std::string leavingName(const std::string& name)
{
    // The process id and an atomic counter keep names apart between processes and between threads.
    static std::atomic<unsigned> counter{0};
    return ".qenads-removed-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + name;
}

}  // namespace

MarkedFileState markedFileState(const std::string& path, const std::string& marker, std::string& reason)
{
    const Fd folder(open(posix::parentFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) {
        // A missing folder means a missing file.
        if (errno == ENOENT)
            return MarkedFileState::Missing;
        reason = std::strerror(errno);
        return MarkedFileState::NotOurs;
    }
    Fd file;
    return judge(folder.fd, nameIn(path), marker, O_RDONLY, file, reason);
}

bool markedFileHolds(const std::string& path, const std::string& marker, const std::string& text)
{
    const Fd folder(open(posix::parentFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return false;
    Fd file;
    std::string reason;
    if (judge(folder.fd, nameIn(path), marker, O_RDONLY, file, reason) != MarkedFileState::Ours)
        return false;
    // One byte more than expected tells a longer file.
    std::string content(text.size() + 1, '\0');
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n =
            pread(file.fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    // With text "abc" the buffer holds 4: a file "abcd" fills it and differs, a file "abc" gives 3
    // bytes and matches.
    content.resize(done);
    return content == text;
}

bool writeMarkedFile(const std::string& path, const std::string& text, const std::string& marker,
                     unsigned mode, std::string& error)
{
    const Fd folder(open(posix::parentFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const std::string name = nameIn(path);
    Fd file;
    std::string reason;
    // Opened read-write, so a file judged Ours is rewritten through the very handle that was
    // judged.
    switch (judge(folder.fd, name, marker, O_RDWR, file, reason)) {
        case MarkedFileState::NotOurs:
            error = reason;
            return false;
        case MarkedFileState::Missing:
            // Made here or not at all: a name that appeared meanwhile is not taken over.
            file.fd = openat(folder.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             static_cast<mode_t>(mode));
            if (file.fd < 0) {
                error = std::strerror(errno);
                return false;
            }
            break;
        case MarkedFileState::Ours:
            break;
    }
    // The mode as asked for, whatever the umask took away.
    if (!writeAll(file.fd, text) || fchmod(file.fd, static_cast<mode_t>(mode)) != 0 || fsync(file.fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool removeMarkedFile(const std::string& path, const std::string& marker, std::string& error)
{
    const Fd folder(open(posix::parentFolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0) {
        if (errno == ENOENT)
            return true;
        error = std::strerror(errno);
        return false;
    }
    const std::string name = nameIn(path);
    Fd file;
    std::string reason;
    // A file that is missing or not Ours is left alone and reported as removed.
    if (judge(folder.fd, name, marker, O_RDONLY, file, reason) != MarkedFileState::Ours)
        return true;
    // Device and inode of the judged file identify it after the name has moved.
    struct stat judged {};
    if (fstat(file.fd, &judged) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // There is no removal by handle: the name moves aside first, and what it then names is
    // removed only when it is the file that was judged.
    const std::string leaving = leavingName(name);
    if (renameat(folder.fd, name.c_str(), folder.fd, leaving.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat moved {};
    if (fstatat(folder.fd, leaving.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && moved.st_dev == judged.st_dev
        && moved.st_ino == judged.st_ino) {
        if (unlinkat(folder.fd, leaving.c_str(), 0) == 0)
            return true;
        error = std::strerror(errno);
        return false;
    }
    // Something else took the name meanwhile: it goes back, untouched.
    renameat(folder.fd, leaving.c_str(), folder.fd, name.c_str());
    error = "Wurde während des Entfernens ersetzt";
    return false;
}

}  // namespace platform
