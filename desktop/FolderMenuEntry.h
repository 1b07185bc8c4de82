// The folder-menu entry on Linux: the file managers' own context actions for a folder, which
// start this program with that folder. One file each, in the user's data folder
// ($XDG_DATA_HOME):
//   Dolphin   kio/servicemenus/qenads-folder.desktop   a service menu for inode/directory
//   Nautilus  nautilus/scripts/qen ADS                 a script (the menu's "Scripts")
//   Nemo      nemo/actions/qenads-folder.nemo_action   an action for one selected folder
// They are written and removed together. None of them names a type that an application opens, so
// which program opens folders (mimeapps.list, GIO, xdg-mime) never changes, and the applications
// folder and its index (mimeinfo.cache, update-desktop-database's) are left alone.
//
// Each file carries a marker line: a file at one of these names without it is the user's own
// and is never changed or removed, nor is a link there followed (platform/MarkedFile.h).
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace FolderMenuEntry {

// The line that marks a file as written by this program.
extern const QByteArray Marker;

struct ActionFile {
    QString path;
    QByteArray text;
    unsigned mode;
};

// The three files for a program file, in the current user's data folder.
std::vector<ActionFile> actionFiles(const QString& programPath);

// The texts of the files. Each quotes the program path by its own format's rules; the folder's
// path is handed over by the file manager as one argument, whatever characters it holds (Nemo:
// as far as its documented quoting goes, which provides for no double quote in a name).
QByteArray dolphinServiceMenu(const QString& programPath);
QByteArray nautilusScript(const QString& programPath);
QByteArray nemoAction(const QString& programPath);

// The program as the first argument of a desktop entry's Exec line (the Dolphin service menu):
// in double quotes, with '"', '`', '$' and '\' escaped and "%" doubled, then escaped as a value.
QString execProgram(const QString& programPath);

// Whether all three files are in place as this version writes them for `programPath`. Files of
// ours that start another program file (a build that has gone since, whose path someone else may
// have taken) or that an older version wrote do not count.
bool exists(const QString& programPath);
// Writes the three files (replacing older ones of ours). False, with the reason in `error`, when
// a file of the user's is in the way (then nothing is written) or one cannot be written (then
// none is left).
bool add(const QString& programPath, QString& error);
// Removes the files of ours (and the "Open with" entries of earlier versions); true when none is
// left. Files of the user's at those names stay.
bool remove(QString& error);

}  // namespace FolderMenuEntry
