// The desktop's default application for a file, from the freedesktop MIME associations (the
// user's and the system's mimeapps.list and the installed applications) through GIO, and the
// start of that very application through GIO, so that the program named is the program started
// (no helper such as xdg-open in between, which may be missing or choose another). Kept apart
// from Qt: GIO's headers and Qt's keywords do not mix.
#pragma once

#include <string>

// The name of the application that opens files of this name by default, empty when there is
// none. The type is judged from the name alone: the file is never read, so a FIFO or a device
// cannot block the caller.
std::string defaultApplicationName(const std::string& path);

// Starts the application that defaultApplicationName names with the file. False, with GIO's
// reason in `error`, when there is none or it could not be started.
bool launchDefaultApplication(const std::string& path, std::string& error);

// Opens a URI (a web address) with the application set up for its scheme, the browser. False,
// with the reason in `error`, when none is set up or it could not be started.
bool launchBrowser(const std::string& uri, std::string& error);

// Opens a folder with the application set up for folders, the file manager. False, with the
// reason in `error`, when none is set up or it could not be started.
bool launchFolderViewer(const std::string& folder, std::string& error);
