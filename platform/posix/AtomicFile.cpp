#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/Translation.h"
#include "platform/posix/ParentFolder.h"

namespace platform {

namespace {

std::string reason(int error) { return std::strerror(error); }

// Why the object `existing` may never be replaced by a copy of `protectedObject`; empty when it may.
std::string refusalOf(const struct stat& existing, const std::string& protectedObject)
{
    struct stat source;
    if (S_ISDIR(existing.st_mode))
        return translated("Das Ziel ist ein Ordner");
    if (lstat(protectedObject.c_str(), &source) == 0 && existing.st_dev == source.st_dev
        && existing.st_ino == source.st_ino)
        return translated("Das Ziel ist die Datei, aus der kopiert wird");
    return {};
}

}  // namespace

std::string targetRefusal(const std::string& target, const std::string& protectedObject)
{
    struct stat existing;
    return lstat(target.c_str(), &existing) == 0 ? refusalOf(existing, protectedObject) : std::string();
}

struct AtomicFile::State {
    int folder = -1;
    int file = -1;
    std::string name;  // the target's name in `folder`
    std::string temporary;  // the temporary file's name in `folder`, empty once put in place
    bool replaceExisting = false;
    std::string protectedObject;

    // Why the target may not be replaced; empty when it may, or when it does not exist.
    std::string targetProblem() const
    {
        struct stat existing;
        if (fstatat(folder, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
            return {};
        if (std::string refusal = refusalOf(existing, protectedObject); !refusal.empty())
            return refusal;
        return replaceExisting ? std::string() : translated("Die Datei gibt es schon");
    }
};

AtomicFile::AtomicFile() : state_(std::make_unique<State>()) {}

AtomicFile::~AtomicFile()
{
    if (state_->file >= 0)
        close(state_->file);
    if (!state_->temporary.empty())
        unlinkat(state_->folder, state_->temporary.c_str(), 0);
    if (state_->folder >= 0)
        close(state_->folder);
}

bool AtomicFile::create(const std::string& target, bool replaceExisting, const std::string& protectedObject,
                        unsigned permissions, std::string& error)
{
    // A write beyond the user's file-size limit (ulimit -f) would kill the process with SIGXFSZ
    // and leave the temporary file behind. Ignored, the signal turns into a write that fails with
    // EFBIG: the file is removed and the failure said like any other.
    signal(SIGXFSZ, SIG_IGN);
    const size_t slash = target.rfind('/');
    State& s = *state_;
    s.replaceExisting = replaceExisting;
    s.protectedObject = protectedObject;
    s.name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (s.name.empty() || s.name == "." || s.name == "..") {
        error = formatted("Kein Dateiname: %1", {target});
        return false;
    }
    const std::string folder = posix::parentFolderOf(target);
    s.folder = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s.folder < 0) {
        error = folder + ": " + reason(errno);
        return false;
    }
    if (error = s.targetProblem(); !error.empty())
        return false;
    // A hidden name of our own; created exclusively, so nothing that is there already is used.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, ".qenads-%08x.tmp", static_cast<unsigned>(random()));
        s.file = openat(s.folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(permissions & 0777));
        if (s.file >= 0) {
            s.temporary = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    error = folder + ": " + reason(errno);
    return false;
}

bool AtomicFile::write(std::span<const unsigned char> bytes, std::string& error)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(state_->file, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = reason(errno);
            return false;
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

bool AtomicFile::commit(std::string& error)
{
    State& s = *state_;
    // Written through before it takes the name: after a crash the target is old or whole.
    const bool synced = fsync(s.file) == 0;
    const int syncError = errno;
    const bool closed = close(s.file) == 0;
    s.file = -1;
    if (!synced || !closed) {
        error = reason(synced ? errno : syncError);
        return false;
    }
    if (error = s.targetProblem(); !error.empty())
        return false;
    int renamed = s.replaceExisting
                      ? renameat(s.folder, s.temporary.c_str(), s.folder, s.name.c_str())
                      : renameat2(s.folder, s.temporary.c_str(), s.folder, s.name.c_str(), RENAME_NOREPLACE);
    if (renamed != 0 && !s.replaceExisting && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: the target was seen missing just above.
        renamed = renameat(s.folder, s.temporary.c_str(), s.folder, s.name.c_str());
    }
    if (renamed != 0) {
        error = errno == EEXIST ? translated("Die Datei gibt es schon") : reason(errno);
        return false;
    }
    s.temporary.clear();
    fsync(s.folder);  // the new name too; a file system that cannot has nothing to say
    return true;
}

}  // namespace platform
