// Moving a file or folder to the trash as desktop file managers do on Linux, following the
// freedesktop.org trash standard: into the user's home trash when the object lies on the
// same file system, otherwise into that file system's own trash ($topdir/.Trash/UID or
// $topdir/.Trash-UID), so that an object on a USB stick or an NTFS volume stays restorable there.
//
// The object's folder is opened once and everything after goes through that handle, so a folder
// swapped for a link in between does not send something else to the trash; names are bytes, so
// names that are not UTF-8 work too. Every failure comes back as an answer (a trash that cannot
// be written never makes the caller wait).
#pragma once

#include <string>

enum class TrashOutcome {
    Moved,
    Gone,  // there was nothing to move any more
    Failed,
};

// `path`: an absolute path; `homeTrash`: the user's home trash ($XDG_DATA_HOME/Trash), made when
// missing. On failure `error` says why, in the system's words.
TrashOutcome moveToFreedesktopTrash(const std::string& path, const std::string& homeTrash,
                                    std::string& error);
