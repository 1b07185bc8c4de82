// Whether someone else than this user could put another file in place of a program: before a file
// manager's folder action is made to start a program on this user's behalf, the user is told
// when that program lies where others can replace it (a build in a temporary folder, a folder of
// another user). POSIX only.
#pragma once

#include <string>

namespace platform {

struct ReplaceablePart {
    enum class Reason {
        None,  // only this user and root can change what the path leads to
        WritableByOthers,  // group or others may write there
        OwnedByOther,  // belongs to another user than this one and root
        CannotTell,  // the way to it cannot be followed (`error` says why)
    };
    Reason reason = Reason::None;
    std::string path;  // the file or folder in question, its links resolved; empty for None
    std::string owner;  // for OwnedByOther: the owner's name, or number when it has none
    std::string error;  // for CannotTell
};

// The innermost file or folder on the way to `path` (every folder passed, links followed, and
// the file itself) that another user could change. A folder that others may write to counts even
// with the sticky bit: that keeps them from renaming our entry, not from making it anew once it
// is gone, as a temporary folder's is sooner or later. Group write counts too: an access list
// that lets other users write shows there as well.
ReplaceablePart replaceablePart(const std::string& path);

}  // namespace platform
