// Calls into the Windows shell and registry: the window's file actions (open, property sheet,
// Explorer at a file, the program associated with an extension) and the folder-menu entry. The
// recycle bin is in Trash.h.
// Plain Win32 with no Qt, so that they build and are tested with the rest of the platform layer.
// Paths are the engine's text (UTF-8 on Windows); every call takes the wide API.
#pragma once

#ifdef _WIN32

#include <string>

namespace platform {

// The program of the "open" command registered for files with this extension (".txt", with its
// dot); empty when none is registered or the extension is empty.
std::string associatedProgram(const std::string& extension);

// Starts the file with its associated program ("open", SW_RESTORE, the desktop window as parent).
// True when the shell accepted the request.
bool openWithAssociatedProgram(const std::string& path);

// Opens the shell's property sheet of a file, with the named page in front; does not wait.
// True when the shell accepted the request. `ownerWindow` is an HWND.
bool showPropertiesDialog(void* ownerWindow, const std::string& fileName, const char* page);

// The arguments for explorer.exe that open a new window with `path` selected: "/n, /e, /select,"
// followed by the path in double quotes, so that a comma or blank in it cannot split it.
std::wstring explorerSelectArguments(const std::string& path);
// Starts explorer.exe with those arguments (SW_SHOWNORMAL). True when it started.
bool revealInExplorer(const std::string& path);

// The folder-menu entry: the verb "qenADS" of folders, caption "qen ADS", whose command starts the
// program with the folder. Written to HKEY_CLASSES_ROOT\Folder\shell\qenADS, or below
// HKEY_CURRENT_USER\Software\Classes when the machine-wide key cannot be written.
//
// The command text for a program file: the path in double quotes (an unquoted path with blanks
// would let "C:\Program.exe" run), a blank, then "%1" in double quotes.
std::wstring folderVerbCommand(const std::string& programPath);
// Whether the verb key can be opened for reading (either place).
bool folderVerbExists();
// Whether the verb that Explorer shows (the merged view of both places) starts `programPath`,
// its command being folderVerbCommand's (path compared without regard to case).
bool folderVerbStarts(const std::string& programPath);
// Writes the verb and its command; false when neither place could be written.
bool addFolderVerb(const std::string& programPath);
// Removes the verb with its command key from every place it is in; false when one stays.
bool removeFolderVerb();

}  // namespace platform

#endif  // _WIN32
