// The folder-menu entry on Linux: a desktop entry in the user's applications folder
// ($XDG_DATA_HOME/applications) that offers this program for folders (inode/directory), so that
// a file manager lists it under "Open with" of a folder and starts it with that folder. It never
// makes itself the default for folders: the user's mimeapps.list is left alone.
//
// Where the program's menu entry is installed, the user's copy of that entry (same file name, so
// it takes its place) adds the folder type to it, and the desktop keeps one entry for the program;
// otherwise an entry of its own is written, hidden from the applications menu.
//
// File managers that go through GIO learn an entry's types only from the folder's index,
// mimeinfo.cache (as update-desktop-database writes it), so its line for folders is kept in step
// with the entry.
#pragma once

#include <QString>

namespace FolderMenuEntry {

// The entry's file name, which is also its desktop file id: the installed menu entry's where
// there is one.
QString fileName();

// The user's applications folder.
QString applicationsFolder();

// The text of the entry of its own, for a program file.
QString entryText(const QString& programPath);
// The installed entry's text with the folder type added.
QByteArray entryTextFromInstalled(const QByteArray& installed);
// The program as the first argument of an Exec line: quoted and escaped, so that blanks, quotes,
// "$", "%" and backslashes in its path stay part of it.
QString execProgram(const QString& programPath);

bool exists();
// Writes the entry (replacing an older one) and lists it in the index. False with the reason in
// `error` when either cannot be written.
bool add(const QString& programPath, QString& error);
// Removes the entry and its place in the index; true when there was none.
bool remove(QString& error);

}  // namespace FolderMenuEntry
