#include "ui/settings/WindowSettings.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/ProgramInfo.h"
#include "platform/UserFolders.h"
#include "tools/EngineText.h"
#include "tools/qenTools.h"
#include "ui/settings/IniFile.h"

namespace {

const QString Form1 = QStringLiteral("Form1");

// How much of the window's top edge a screen must show for the user to take hold of the title
// bar: a strip this high, at least this wide.
constexpr int GrabStripHeight = 24;
constexpr int GrabMinWidth = 40;
constexpr int GrabMinHeight = 8;

QString configFolder() { return QDir::fromNativeSeparators(fromEngineText(platform::settingsFolder())); }

// A window's place and size as a settings file may hold them: in 64 bits, so that no sum of two
// stored values can overflow.
struct Bounds64 {
    int64_t left, top, width, height;
};

// The part of `screen` that a strip of the given place and size covers, as width and height.
std::pair<int64_t, int64_t> overlap(const Bounds64& strip, const QRect& screen)
{
    const int64_t left = std::max<int64_t>(strip.left, screen.left());
    const int64_t right =
        std::min<int64_t>(strip.left + strip.width, int64_t(screen.left()) + screen.width());
    const int64_t top = std::max<int64_t>(strip.top, screen.top());
    const int64_t bottom =
        std::min<int64_t>(strip.top + strip.height, int64_t(screen.top()) + screen.height());
    return {std::max<int64_t>(0, right - left), std::max<int64_t>(0, bottom - top)};
}

// The screen a window at `bounds` lands on: of the screens that show enough of its top edge to
// take hold of the title bar, the one that shows most of it; -1 for none.
qsizetype landingScreen(const Bounds64& bounds, const QList<QRect>& screens)
{
    if (bounds.width <= 0 || bounds.height <= 0)
        return -1;
    const Bounds64 grabStrip{bounds.left, bounds.top, bounds.width,
                             std::min<int64_t>(GrabStripHeight, bounds.height)};
    qsizetype best = -1;
    int64_t bestArea = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const auto [width, height] = overlap(grabStrip, screens[i]);
        if (width < GrabMinWidth || height < std::min<int64_t>(GrabMinHeight, grabStrip.height))
            continue;
        const auto [shownWidth, shownHeight] = overlap(bounds, screens[i]);
        if (best < 0 || shownWidth * shownHeight > bestArea) {
            best = i;
            bestArea = shownWidth * shownHeight;
        }
    }
    return best;
}

// The size the window will have: its bounds, or, maximized, the screen area it opens on (the one
// its bounds land on, else the largest).
QSize windowSize(const WindowSettings& settings, const QList<QRect>& screens)
{
    if (settings.WindowState != WindowSettings::Maximized || screens.isEmpty())
        return settings.bounds().size();
    const qsizetype landing =
        landingScreen({settings.Left, settings.Top, settings.Width, settings.Height}, screens);
    if (landing >= 0)
        return screens[landing].size();
    QSize largest;
    for (const QRect& screen : screens)
        if (int64_t(screen.width()) * screen.height() > int64_t(largest.width()) * largest.height())
            largest = screen.size();
    return largest;
}

}  // namespace

bool isExistingFolder(const QString& Path)
{
    return !Path.isEmpty() && platform::directoryExists(toEngineText(Path));
}

QString settingsFilePath()
{
    QString bareName = fromEngineText(ExtractBareFileName(platform::programFilePath()));
    if (bareName.isEmpty())
        bareName = QStringLiteral("qenADS");
    const QString folder = configFolder() + QLatin1Char('/') + bareName;
    QDir().mkpath(folder);  // when this fails, reading finds no file and writing fails
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + bareName + QStringLiteral(".ini"));
}

bool boundsOnScreen(const QRect& Bounds, const QList<QRect>& Screens)
{
    return landingScreen({Bounds.x(), Bounds.y(), Bounds.width(), Bounds.height()}, Screens) >= 0;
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

    const std::string bounds = Ini.ReadString(Form1, QStringLiteral("Bounds"), QString()).toStdString();
    if (!bounds.empty()) {
        if (GetListField(bounds, 4, 0) == WindowSettings::Maximized) {
            result.WindowState = WindowSettings::Maximized;
        } else {
            // Minimized at closing comes back in the normal state, at the stored bounds.
            result.WindowState = WindowSettings::Normal;
            const Bounds64 stored{GetListField(bounds, 0, Current.Left), GetListField(bounds, 1, Current.Top),
                                  GetListField(bounds, 2, Current.Width),
                                  GetListField(bounds, 3, Current.Height)};
            // No larger than the screen it lands on: a window of any size the file names would
            // take memory and time in step with its area.
            if (const qsizetype screen = landingScreen(stored, Screens); screen >= 0) {
                result.Left = static_cast<int>(stored.left);
                result.Top = static_cast<int>(stored.top);
                result.Width = static_cast<int>(std::min<int64_t>(stored.width, Screens[screen].width()));
                result.Height = static_cast<int>(std::min<int64_t>(stored.height, Screens[screen].height()));
            }
        }
    }

    // The panes fit in the window they divide, as the window fits on its screen: a stored width
    // or height beyond it would leave the window to one pane (and be saved back as it was).
    const QSize window = windowSize(result, Screens);
    result.ShellTreeWidth = std::clamp(
        Ini.ReadInteger(Form1, QStringLiteral("ShellTreeWidth"), Current.ShellTreeWidth), 0, window.width());
    result.Path = Ini.ReadString(Form1, QStringLiteral("Path"), Current.Path);
    result.ShellTreeExpand = Ini.ReadBool(Form1, QStringLiteral("ShellTreeExpand"), Current.ShellTreeExpand);
    result.ShellTreeFiles = Ini.ReadBool(Form1, QStringLiteral("ShellTreeFiles"), Current.ShellTreeFiles);
    result.ShowHint = Ini.ReadBool(Form1, QStringLiteral("ShowHint"), Current.ShowHint);
    result.F2 = Ini.ReadBool(Form1, QStringLiteral("F2"), Current.F2);
    result.Pnl2 =
        std::clamp(Ini.ReadInteger(Form1, QStringLiteral("pnl2"), Current.Pnl2), 0, window.height());
    result.Sidecars = Ini.ReadBool(Form1, QStringLiteral("Sidecars"), Current.Sidecars);
    return result;
}

void writeWindowSettings(TMemIniFile& Ini, const WindowSettings& Settings)
{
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
                                  const QList<QRect>& Screens, bool* NotRegularFile)
{
    const TMemIniFile ini(FileName);
    if (NotRegularFile)
        *NotRegularFile = ini.NotRegularFile();
    return readWindowSettings(ini, Current, Screens);
}

bool saveWindowSettings(const QString& FileName, const WindowSettings& Settings)
{
    TMemIniFile ini(FileName);
    writeWindowSettings(ini, Settings);
    return ini.UpdateFile();
}

QString commandLineFolder(const QString& Argument)
{
    const QString folder = fromEngineText(StripQuotes(toEngineText(Argument)));
    if (folder.isEmpty())
        return folder;
    // Qt's own separators, so that Windows' C:\x counts as absolute; the path is handed on in
    // the system's.
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(QDir::fromNativeSeparators(folder)));
}

QString startFolder(const QStringList& Arguments, const QString& StoredPath, QString* Rejected)
{
    if (!Arguments.isEmpty()) {
        const QString argument = commandLineFolder(Arguments.first());
        if (isExistingFolder(argument))
            return argument;
        if (Rejected)
            *Rejected = argument;
    }
    return isExistingFolder(StoredPath) ? StoredPath : QString();
}
