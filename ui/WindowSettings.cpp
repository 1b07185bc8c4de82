/*
 * Keeps the main window's settings in the section Form1 of an ini file in the user's configuration
 * folder. readWindowSettings starts from the values the window already has and replaces each one
 * the file holds; it takes the stored bounds only when boundsOnScreen finds their top edge
 * reachable on some screen. writeWindowSettings writes every key, and loadWindowSettings and
 * saveWindowSettings wrap these two around a TMemIniFile of the named file.
 */
#include "ui/WindowSettings.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include "platform/FileSystem.h"
#include "platform/ProgramInfo.h"
#include "tools/qenTools.h"
#include "ui/EngineText.h"
#include "ui/IniFile.h"

namespace {

const QString Form1 = QStringLiteral("Form1");

// How much of the window's top edge a screen must show for the user to take hold of the title
// bar: a strip this high, at least this wide.
constexpr int GrabStripHeight = 24;
// A screen passes when it shows at least 40 pixels of the strip's width and 8 of its height, or
// the whole strip's height when the window is lower than 8.
constexpr int GrabMinWidth = 40;
constexpr int GrabMinHeight = 8;

// On Windows this is APPDATA (with forward slashes), or else the home folder's AppData/Roaming;
// elsewhere it is an absolute XDG_CONFIG_HOME, or else ~/.config.
QString configFolder()
{
#ifdef _WIN32
    const QString appData = qEnvironmentVariable("APPDATA");
    if (!appData.isEmpty())
        return QDir::fromNativeSeparators(appData);
    return QDir::homePath() + QStringLiteral("/AppData/Roaming");
#else
    // The XDG base directory rules ignore a relative XDG_CONFIG_HOME.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
#endif
}

bool isExistingFolder(const QString& path)
{
    // An empty path is never taken as a folder.
    return !path.isEmpty() && platform::directoryExists(toEngineText(path));
}

}  // namespace

// The file is CONFIG/NAME/NAME.ini, where NAME is what ExtractBareFileName gives for the program
// file, or qenADS when that is empty; the folder is created on every call.
QString settingsFilePath()
{
    QString bareName = fromEngineText(ExtractBareFileName(platform::programFilePath()));
    if (bareName.isEmpty())
        bareName = QStringLiteral("qenADS");
    const QString folder = configFolder() + QLatin1Char('/') + bareName;
    QDir().mkpath(folder);  // when this fails, reading finds no file and writing fails
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + bareName + QStringLiteral(".ini"));
}

// Example: bounds at (100, -10) sized 800 by 600, on a screen at (0, 0) sized 1920 by 1040, give a
// strip from -10 to 13, of which 800 by 14 show, so they pass; at y -20 only 4 rows show, so they
// fail.
bool boundsOnScreen(const QRect& Bounds, const QList<QRect>& Screens)
{
    if (Bounds.width() <= 0 || Bounds.height() <= 0)
        return false;
    const QRect grabStrip(Bounds.left(), Bounds.top(), Bounds.width(),
                          std::min(GrabStripHeight, Bounds.height()));
    for (const QRect& screen : Screens) {
        const QRect shown = screen.intersected(grabStrip);
        if (shown.width() >= GrabMinWidth && shown.height() >= std::min(GrabMinHeight, grabStrip.height()))
            return true;
    }
    return false;
}

QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

WindowSettings readWindowSettings(const TMemIniFile& Ini, const WindowSettings& Current,
                                  const QList<QRect>& Screens)
{
    WindowSettings result = Current;

    // Bounds holds the five ';'-separated fields that writeWindowSettings writes: left, top,
    // width, height and the window state.
    const std::string bounds = Ini.ReadString(Form1, QStringLiteral("Bounds"), QString()).toStdString();
    if (!bounds.empty()) {
        if (GetListField(bounds, 4, 0) == WindowSettings::Maximized) {
            result.WindowState = WindowSettings::Maximized;
        } else {
            // Minimized at closing comes back in the normal state, at the stored bounds.
            result.WindowState = WindowSettings::Normal;
            WindowSettings stored = Current;
            stored.Left = GetListField(bounds, 0, Current.Left);
            stored.Top = GetListField(bounds, 1, Current.Top);
            stored.Width = GetListField(bounds, 2, Current.Width);
            stored.Height = GetListField(bounds, 3, Current.Height);
            // Off-screen bounds are dropped as a whole and the current ones kept, while the state
            // still becomes Normal.
            if (boundsOnScreen(stored.bounds(), Screens)) {
                result.Left = stored.Left;
                result.Top = stored.Top;
                result.Width = stored.Width;
                result.Height = stored.Height;
            }
        }
    }

    result.ShellTreeWidth = Ini.ReadInteger(Form1, QStringLiteral("ShellTreeWidth"), Current.ShellTreeWidth);
    result.Path = Ini.ReadString(Form1, QStringLiteral("Path"), Current.Path);
    result.ShellTreeExpand = Ini.ReadBool(Form1, QStringLiteral("ShellTreeExpand"), Current.ShellTreeExpand);
    result.ShellTreeFiles = Ini.ReadBool(Form1, QStringLiteral("ShellTreeFiles"), Current.ShellTreeFiles);
    result.ShowHint = Ini.ReadBool(Form1, QStringLiteral("ShowHint"), Current.ShowHint);
    result.F2 = Ini.ReadBool(Form1, QStringLiteral("F2"), Current.F2);
    result.Pnl2 = Ini.ReadInteger(Form1, QStringLiteral("pnl2"), Current.Pnl2);
    result.Sidecars = Ini.ReadBool(Form1, QStringLiteral("Sidecars"), Current.Sidecars);
    return result;
}

void writeWindowSettings(TMemIniFile& Ini, const WindowSettings& Settings)
{
    // The height is rounded down to a multiple of 4, so 603 is written as 600.
    Ini.WriteString(Form1, QStringLiteral("Bounds"),
                    QString::asprintf("%d;%d;%d;%d;%d;", Settings.Left, Settings.Top, Settings.Width,
                                      Settings.Height & ~3, static_cast<int>(Settings.WindowState)));
    Ini.WriteString(Form1, QStringLiteral("Path"), Settings.Path);
    Ini.WriteBool(Form1, QStringLiteral("ShellTreeExpand"), Settings.ShellTreeExpand);
    Ini.WriteBool(Form1, QStringLiteral("ShellTreeFiles"), Settings.ShellTreeFiles);
    Ini.WriteBool(Form1, QStringLiteral("ShowHint"), Settings.ShowHint);
    Ini.WriteBool(Form1, QStringLiteral("F2"), Settings.F2);
    Ini.WriteInteger(Form1, QStringLiteral("ShellTreeWidth"), Settings.ShellTreeWidth);
    Ini.WriteInteger(Form1, QStringLiteral("pnl2"), Settings.Pnl2);
    Ini.WriteBool(Form1, QStringLiteral("Sidecars"), Settings.Sidecars);
}

WindowSettings loadWindowSettings(const QString& FileName, const WindowSettings& Current,
                                  const QList<QRect>& Screens)
{
    return readWindowSettings(TMemIniFile(FileName), Current, Screens);
}

bool saveWindowSettings(const QString& FileName, const WindowSettings& Settings)
{
    TMemIniFile ini(FileName);
    writeWindowSettings(ini, Settings);
    // Returns whatever UpdateFile reports about writing the file.
    return ini.UpdateFile();
}

// Only the first argument counts, with its quotes stripped. It wins when it names an existing
// folder; otherwise the stored path does if it exists, and if neither does, the result is empty.
QString startFolder(const QStringList& Arguments, const QString& StoredPath)
{
    if (!Arguments.isEmpty()) {
        const QString argument = fromEngineText(StripQuotes(toEngineText(Arguments.first())));
        if (isExistingFolder(argument))
            return argument;
    }
    return isExistingFolder(StoredPath) ? StoredPath : QString();
}
