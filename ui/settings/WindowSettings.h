// The main window's layout and view options as kept in the settings file (section "Form1"),
// apart from any window so they can be read, written and tested on their own. The window fills
// a WindowSettings from its controls, and applies one to them.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class TMemIniFile;

struct WindowSettings {
    enum State { Normal = 0, Minimized = 1, Maximized = 2 };

    // "Bounds": the window's place and size, and its state.
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    State WindowState = Normal;

    QString Path;  // "Path": the tree's selected folder
    bool ShellTreeExpand = false;  // "ShellTreeExpand": the tree expands the selected folder
    bool ShellTreeFiles = false;  // "ShellTreeFiles": the tree lists files too
    bool ShowHint = true;  // "ShowHint": tooltips on
    bool F2 = true;  // "F2": the folder panel is visible
    int ShellTreeWidth = 0;  // "ShellTreeWidth": the folder tree's width
    int Pnl2 = 200;  // "pnl2": the lower pane's height
    bool Sidecars = false;  // "Sidecars": searches take WSL sidecar files as streams

    QRect bounds() const { return QRect(Left, Top, Width, Height); }
};

// The settings file: <config folder>/<bare program name>/<bare program name>.ini, the config
// folder being $XDG_CONFIG_HOME (default ~/.config), on Windows %APPDATA%. The folder is made
// when missing; if that fails the file simply reads as empty and cannot be written.
QString settingsFilePath();

// The settings that Ini holds, each missing or broken value taken from Current (the window's
// defaults). "Bounds" is applied only when it is present: state 2 gives Maximized and keeps
// Current's bounds; any other state gives Normal with the stored bounds, field by field.
// Bounds that no screen area in Screens shows well enough to grab the window fall back to
// Current's bounds (a monitor may have gone since the last run); otherwise the width and height
// are at most those of the screen area the window lands on. The tree's width and the lower
// pane's height lie between 0 and the window's width and height (maximized: its screen's).
WindowSettings readWindowSettings(const TMemIniFile& Ini, const WindowSettings& Current,
                                  const QList<QRect>& Screens);
// Puts the keys into Ini in the order a new file lists them: Bounds, Path, ShellTreeExpand,
// ShellTreeFiles, ShowHint, F2, ShellTreeWidth, pnl2, then our own Sidecars. Bounds reads
// "left;top;width;height;state;" with the height rounded down to a multiple of 4.
void writeWindowSettings(TMemIniFile& Ini, const WindowSettings& Settings);

// Reads the file at FileName (see readWindowSettings); an unreadable file gives Current, and so
// does anything but a regular file there, which NotRegularFile then tells.
WindowSettings loadWindowSettings(const QString& FileName, const WindowSettings& Current,
                                  const QList<QRect>& Screens, bool* NotRegularFile = nullptr);
// Rereads the file at FileName, puts the settings into it and writes it back whole, keeping
// what else it holds. False when the file could not be written; the old file then stays.
bool saveWindowSettings(const QString& FileName, const WindowSettings& Settings);

// Whether a window at Bounds can be seen and grabbed: a screen area shows a piece of its top
// edge at least big enough to take hold of the title bar with the mouse.
bool boundsOnScreen(const QRect& Bounds, const QList<QRect>& Screens);
// The available areas of the screens attached now.
QList<QRect> availableScreenAreas();

// Whether Path names an existing folder.
bool isExistingFolder(const QString& Path);
// The folder a command-line argument names: stripped of its surrounding double quotes and made
// absolute against the current folder, so that it means the same to another process. Empty for
// an empty argument.
QString commandLineFolder(const QString& Argument);
// The folder the tree selects at start: the first command-line argument's folder (Arguments
// without the program's own name) when it names an existing folder; otherwise StoredPath when
// that is an existing folder; otherwise empty. An argument that names no existing folder is put
// into *Rejected, for the window to say so.
QString startFolder(const QStringList& Arguments, const QString& StoredPath, QString* Rejected = nullptr);
