// The desktop's default application for a file, from the freedesktop MIME associations (the
// user's and the system's mimeapps.list and the installed applications) through GIO. Kept apart
// from Qt: GIO's headers and Qt's keywords do not mix.
#pragma once

#include <string>

// The name of the application that opens files of this name by default, empty when there is
// none. The type is judged from the name alone: the file is never read, so a FIFO or a device
// cannot block the caller.
std::string defaultApplicationName(const std::string& path);
