// The desktop's name for the program: the file id of its installed menu entry, without
// ".desktop", which is also its icon's name in the icon theme and its AppStream component id.
// Set by the build (QEN_DESKTOP_FILE_ID), the same that the installed files carry.
#pragma once

#include <QString>

QString desktopFileId();
