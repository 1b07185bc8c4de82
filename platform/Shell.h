// Calls into the desktop shell.
#pragma once

#include <string>

namespace platform {

#ifdef _WIN32
// Opens the shell's property sheet of a file, with the named page in front; does not wait.
// True when the shell accepted the request. `ownerWindow` is an HWND.
bool showPropertiesDialog(void* ownerWindow, const std::string& fileName, const char* page);
#endif

}  // namespace platform
