// Reaching the object of an ObjectBeneath on POSIX: its folder, entered from the start folder
// without following any link, and its name in that folder, which the action opens without
// following a link in turn.
#pragma once

#include <optional>
#include <string>

#include "platform/ObjectBeneath.h"
#include "platform/posix/Fd.h"

namespace platform::posix {

struct HoldingFolder {
    Fd folder;  // a handle that only names the folder (O_PATH), for the *at calls
    std::string name;  // of the object in it
};

// The start folder is opened as its path says; every folder below it is entered without
// following a link: with openat2 and RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has
// it, otherwise with one openat(O_NOFOLLOW | O_DIRECTORY) per folder. The start folder itself is
// held by the folder its path names (the root by itself, as "."). None, with errno set and the
// reason in `error`, when the folder cannot be reached; a link on the way is ELOOP.
std::optional<HoldingFolder> openHoldingFolder(const ObjectBeneath& object, std::string& error);

// Tests use this to run the one-folder-at-a-time walk on kernels that have openat2.
void useOpenat2(bool use);

}  // namespace platform::posix
