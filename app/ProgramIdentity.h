// Who the program is to the desktop: its name, the id of its installed menu entry and its icon,
// so that a desktop shows the right icon and groups the window under that entry.
#pragma once

#include <QIcon>

// The program icon in every size the resources hold.
QIcon programIcon();

// Application name and version, desktop file name and window icon of the running program.
void applyProgramIdentity();
