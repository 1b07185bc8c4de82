// A new file written beside its final name and put in place only when it is whole: a failure or
// a crash midway leaves the target as it was (missing or with its old content), never a half
// file under its name. On POSIX a write beyond the file-size limit fails like any other (EFBIG):
// from the first file on, the process ignores the signal (SIGXFSZ) that would end it instead.
#pragma once

#include <memory>
#include <span>
#include <string>

namespace platform {

// Why no file can be put at `target`, whatever the user agrees to: a folder is there, or
// `protectedObject` itself (the same file under any of its names). Empty when one can, whether
// or not a file is there now. Asked before the user is asked whether to replace a file there;
// AtomicFile checks again on the folder it holds.
std::string targetRefusal(const std::string& target, const std::string& protectedObject);

// The permissions of a new file that anyone may read, as programs make files: 0666 less the umask.
inline constexpr unsigned EveryonesFile = 0666;

class AtomicFile {
public:
    AtomicFile();
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file in the target's folder, which is resolved once here: the file
    // is put in place in that very folder. An existing target is replaced only with
    // `replaceExisting`, and never when it is `protectedObject` itself (the same file under any
    // of its names), so the file a copy is made from cannot be lost to it; a link at the target
    // is replaced as a link, never followed. False, with the reason in `error`, when the target
    // may not be replaced, the folder does not exist or takes no new file, or the target names
    // no file. POSIX: the file is made with the permission bits `permissions`, less the umask;
    // Windows: it takes the access its folder passes on.
    bool create(const std::string& target, bool replaceExisting, const std::string& protectedObject,
                unsigned permissions, std::string& error);
    bool write(std::span<const unsigned char> bytes, std::string& error);
    // Writes the file through to the disk and gives it the target's name, checking the target
    // again as `create` did.
    bool commit(std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
