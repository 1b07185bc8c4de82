// Moving files and folders to where the desktop keeps deleted things for the user to restore: on
// Windows the recycle bin, through one shell file operation; elsewhere the freedesktop.org trash,
// as desktop file managers on Linux keep it.
#pragma once

#include <string>
#include <vector>

#include "platform/ObjectBeneath.h"

namespace platform {

#ifdef _WIN32

// What moving files to the recycle bin came to.
struct RecycleResult {
    // The shell operation returned 0 and none of the paths exists afterwards.
    bool complete = false;
    // The system's message for the shell's error code when it is neither 0 nor 18 (no more
    // files); empty otherwise. The caller shows it before its own notice.
    std::string error;
};

// Moves the files to the recycle bin with one shell file operation (FO_DELETE with
// FOF_ALLOWUNDO | FOF_FILESONLY | FOF_NOCONFIRMATION | FOF_RENAMEONCOLLISION |
// FOF_SIMPLEPROGRESS), `progressTitle` on its progress window, `ownerWindow` (an HWND or null) as
// its parent. Paths are passed as they are, never through a command line. May run on any thread:
// it sets up COM for the calling thread where that has none (a window is owned by its own
// thread, so a worker passes no owner).
RecycleResult moveToRecycleBin(void* ownerWindow, const std::vector<std::string>& paths,
                               const std::string& progressTitle);

#else

enum class TrashOutcome {
    Moved,
    Gone,  // there was nothing to move any more
    Failed,
};

// Moves the object into the user's home trash `homeTrash` ($XDG_DATA_HOME/Trash, made when
// missing) when it lies on the same file system, otherwise into that file system's own trash, so
// that an object on a USB stick or an NTFS volume stays restorable there: $top/.Trash/UID where an
// administrator made $top/.Trash for everybody (a real folder with the sticky bit), else
// $top/.Trash-UID. Either is used only when it is a real folder of the user's own that nobody
// else may enter; where neither is, nothing is moved and `error` says why.
//
// The object is reached as ObjectBeneath says, its folder once: everything after goes through
// that handle, so a folder swapped for a link meanwhile does not send something else to the
// trash. A mount point is refused: what is mounted there cannot move. Names are bytes, so names
// that are not UTF-8 work too. Every failure comes back as an answer (a trash that cannot be
// written never makes the caller wait); `error` then says why, in the system's words where it
// has them.
TrashOutcome moveToFreedesktopTrash(const ObjectBeneath& object, const std::string& homeTrash,
                                    std::string& error);

#endif

}  // namespace platform
