// The settings file: the in-memory INI document, the window's eight values in section "Form1",
// where the file lives, and the folder chosen at start.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ui/settings/IniFile.h"
#include "ui/settings/WindowSettings.h"

namespace {

// Returns a marker text instead of an empty string when the file cannot be opened, so a missing
// file never matches an expected empty text by chance.
QString readText(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(file.readAll());
}

// Truncates on open so a shorter text never leaves the tail of an older, longer file behind. A
// failed QVERIFY here returns only from this helper, but Qt Test still records the failure.
void writeText(const QString& fileName, const QString& text)
{
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// The window's defaults, and one screen of 1920 x 1080.
WindowSettings defaults()
{
    // The fallback values every load below is given. Tests compare against defaults().bounds()
    // instead of repeating these numbers, and the pane limits for a window with no stored bounds
    // come out as 761 and 499 from here.
    WindowSettings s;
    s.Left = 433;
    s.Top = 304;
    s.Width = 761;
    s.Height = 499;
    s.ShellTreeWidth = 198;
    s.Pnl2 = 200;
    return s;
}
// The screen list passed to loadWindowSettings. A stored window larger than this is cut down to
// 1920 x 1080, and a maximized window's panes are limited to it.
const QList<QRect> OneScreen = {QRect(0, 0, 1920, 1080)};

// Makes every write beyond a few bytes fail, as a full disk would, while it lives.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is lowered, so a write past the limit fails with an
    // error the code under test can report, instead of the signal ending the test process. Only
    // the soft limit changes, and it applies to the whole process while this object lives.
    explicit FileSizeLimit(rlim_t bytes)
    {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Puts the old limit back before the old signal handler, so no write can meet the small limit
    // while SIGXFSZ has its default action again.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    // The limits as they were before the constructor ran, restored by the destructor.
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace

// Qt Test runs each private slot as a test, and runs a slot named with _data first to supply rows
// to the slot of the same name.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void iniKeepsForeignKeysAndDropsComments();
    void iniWritesAtomically();
    void newFileKeyOrderAndBoundsText();
    void closingRewritesTheSameValues();
    void bounds_data();
    void bounds();
    void brokenValuesGiveDefaults();
    void panesFitTheWindow_data();
    void panesFitTheWindow();
    void boundsOnScreen_data();
    void boundsOnScreen();
    void startFolder_data();
    void startFolder();
    void commandLineFolder();
    void settingsFileLocation();
    void unwritableSettingsFolder();
    void settingsFileThatIsAFifo();
};

// Sections and keys match without regard to case ("form1" answers to "Form1"). The first of two
// equal keys wins. Blanks around a key are dropped, while a value keeps its own blanks.
void SettingsTest::iniKeepsForeignKeysAndDropsComments()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("a.ini"));
    // Opens with the UTF-8 byte order mark and a comment, and mixes CR LF with LF endings. It also
    // holds a line with no '=' to check that such lines are read past.
    writeText(fileName, QString::fromUtf8("\xEF\xBB\xBF; a comment\r\n"
                                          "\r\n"
                                          "[Other]\r\n"
                                          "Keep=yes\r\n"
                                          "  ; indented comment\n"
                                          "[form1]\n"
                                          "PATH=/tmp/ä ö\n"
                                          "Foreign = spaced value \n"
                                          "Path=second one is ignored\n"
                                          "no key here\n"
                                          "\n"
                                          "[Last]\n"
                                          "x=1\n"));
    TMemIniFile ini(fileName);
    QCOMPARE(ini.ReadString(QStringLiteral("Form1"), QStringLiteral("path"), QString()),
             QString::fromUtf8("/tmp/ä ö"));
    QCOMPARE(ini.ReadString(QStringLiteral("FORM1"), QStringLiteral("foreign"), QString()),
             QStringLiteral(" spaced value "));
    QCOMPARE(ini.ReadInteger(QStringLiteral("Last"), QStringLiteral("x"), 7), 1);
    QCOMPARE(ini.ReadString(QStringLiteral("Form1"), QStringLiteral("missing"), QStringLiteral("d")),
             QStringLiteral("d"));

    // Per the expected text, writing to a key that exists keeps its stored spelling ("PATH" in
    // "[form1]"). A new key is added at the end of its section, and a new section at the end of
    // the file.
    ini.WriteString(QStringLiteral("Form1"), QStringLiteral("Path"), QStringLiteral("/new"));
    ini.WriteBool(QStringLiteral("Form1"), QStringLiteral("F2"), false);
    ini.WriteInteger(QStringLiteral("New"), QStringLiteral("n"), -5);
    // A line break would let a value add lines of its own to the file.
    ini.WriteString(QStringLiteral("Last"), QStringLiteral("x"), QStringLiteral("a\n[Form1]\nF2=1"));
    // Saving reports success as true; the expected text below checks what reached the disk.
    QVERIFY(ini.UpdateFile());

    // The order mark, the comments, the blank line at the top, the second Path line and the line
    // without a key are all gone. Every line now ends in LF, and each section after the first
    // follows a blank line. The value that held line breaks comes back as an empty "x=".
    QCOMPARE(readText(fileName), QString::fromUtf8("[Other]\n"
                                                   "Keep=yes\n"
                                                   "\n"
                                                   "[form1]\n"
                                                   "PATH=/new\n"
                                                   "Foreign= spaced value \n"
                                                   "F2=0\n"
                                                   "\n"
                                                   "[Last]\n"
                                                   "x=\n"
                                                   "\n"
                                                   "[New]\n"
                                                   "n=-5\n"));
    // A fresh reader sees the F2 written as 0 as false, over a default of true.
    QCOMPARE(TMemIniFile(fileName).ReadBool(QStringLiteral("Form1"), QStringLiteral("F2"), true), false);
}

// Under a 64-byte file limit the 4000-character value cannot be written. The save must fail, the
// old content must stay, and no temporary file may be left beside a.ini.
void SettingsTest::iniWritesAtomically()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("a.ini"));
    const QString old = QStringLiteral("[Form1]\nPath=/old\n");
    writeText(fileName, old);

    TMemIniFile ini(fileName);
    ini.WriteString(QStringLiteral("Form1"), QStringLiteral("Path"), QString(4000, QLatin1Char('x')));
    {
        // The limit lives only in this block, so the checks below read and list files without it.
        const FileSizeLimit diskFull(64);
        QVERIFY(!ini.UpdateFile());
    }
    QCOMPARE(readText(fileName), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.ini")});

    // A folder that cannot hold the file.
    TMemIniFile nowhere(dir.filePath(QStringLiteral("a.ini/b.ini")));
    // a.ini is a regular file, so a.ini/b.ini has no folder to go into. The save fails and leaves
    // a.ini as it was.
    nowhere.WriteBool(QStringLiteral("Form1"), QStringLiteral("F2"), true);
    QVERIFY(!nowhere.UpdateFile());
    QCOMPARE(readText(fileName), old);
}

// Bounds holds left;top;width;height;state; with a closing semicolon, and booleans are stored as 0
// or 1. The keys follow the fixed order shown. The height of 443 set here is saved as 440, per the
// expected text.
void SettingsTest::newFileKeyOrderAndBoundsText()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("new.ini"));
    WindowSettings s = defaults();
    s.Left = 100;
    s.Top = 50;
    s.Width = 800;
    s.Height = 443;
    s.Path = QStringLiteral("/home/u/Downloads");
    s.ShellTreeFiles = true;
    s.F2 = false;
    s.ShellTreeWidth = 250;
    s.Pnl2 = 180;
    QVERIFY(saveWindowSettings(fileName, s));
    QCOMPARE(readText(fileName), QStringLiteral("[Form1]\n"
                                                "Bounds=100;50;800;440;0;\n"
                                                "Path=/home/u/Downloads\n"
                                                "ShellTreeExpand=0\n"
                                                "ShellTreeFiles=1\n"
                                                "ShowHint=1\n"
                                                "F2=0\n"
                                                "ShellTreeWidth=250\n"
                                                "pnl2=180\n"
                                                "Sidecars=0\n"));  // ours, after the eight

    // A maximized window saves state 2 and keeps the left, top, width and height set above.
    s.WindowState = WindowSettings::Maximized;
    QVERIFY(saveWindowSettings(fileName, s));
    QVERIFY(readText(fileName).contains(QStringLiteral("Bounds=100;50;800;440;2;\n")));
}

// After one load and save, a second load and save gives the same bytes. Stored keys keep their
// places, missing ones such as an empty Path follow them, and the foreign section stays at the
// end.
void SettingsTest::closingRewritesTheSameValues()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("same.ini"));
    writeText(fileName,
              QStringLiteral("[Form1]\nBounds=12;34;640;480;0;\nShowHint=0\npnl2=150\n[Mine]\nk=v\n"));
    const WindowSettings read = loadWindowSettings(fileName, defaults(), OneScreen);
    QVERIFY(saveWindowSettings(fileName, read));
    const QString first = readText(fileName);
    QVERIFY(saveWindowSettings(fileName, loadWindowSettings(fileName, defaults(), OneScreen)));
    QCOMPARE(readText(fileName), first);
    QVERIFY(
        first.startsWith(QStringLiteral("[Form1]\nBounds=12;34;640;480;0;\nShowHint=0\npnl2=150\nPath=\n")));
    QVERIFY(first.endsWith(QStringLiteral("[Mine]\nk=v\n")));
}

// d is the default rectangle, used wherever the stored one is refused. State 1 loads as 0. A
// maximized window loads d with state 2. A broken field falls back alone: "x" takes d's left and
// an empty width takes d's width.
void SettingsTest::bounds_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<int>("state");
    const QRect d = defaults().bounds();
    QTest::newRow("normal") << "100;50;800;440;0;" << QRect(100, 50, 800, 440) << 0;
    QTest::newRow("minimized comes back normal") << "100;50;800;440;1;" << QRect(100, 50, 800, 440) << 0;
    QTest::newRow("maximized keeps the default bounds") << "100;50;800;440;2;" << d << 2;
    QTest::newRow("no state field") << "100;50;800;440" << QRect(100, 50, 800, 440) << 0;
    QTest::newRow("broken fields keep their value")
        << "x;50;;440;0;" << QRect(d.left(), 50, d.width(), 440) << 0;
    QTest::newRow("missing key") << "" << d << 0;
    QTest::newRow("on a screen that is gone") << "3000;50;800;440;0;" << d << 0;
    // No larger than the screen: a window of any size the file names would freeze the program.
    QTest::newRow("larger than the screen") << "10;10;100000;100000;0;" << QRect(10, 10, 1920, 1080) << 0;
    // 2147483000 + 1000 passes the largest 32-bit integer, 2147483647, so the right edge cannot be
    // computed and the whole rectangle falls back to d.
    QTest::newRow("right edge beyond the integers") << "2147483000;0;1000;600;0;" << d << 0;
    QTest::newRow("bottom edge beyond the integers") << "0;2147483000;1000;2147483000;0;" << d << 0;
}

void SettingsTest::bounds()
{
    QFETCH(QString, stored);
    QFETCH(QRect, expected);
    QFETCH(int, state);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("b.ini"));
    // The "missing key" row writes no file at all, so a missing file must also give d.
    if (!stored.isEmpty())
        writeText(fileName, QStringLiteral("[Form1]\nBounds=") + stored + QLatin1Char('\n'));
    const WindowSettings s = loadWindowSettings(fileName, defaults(), OneScreen);
    QCOMPARE(s.bounds(), expected);
    QCOMPARE(static_cast<int>(s.WindowState), state);
}

// Each broken key falls back alone, while its neighbours in the same section are still read.
void SettingsTest::brokenValuesGiveDefaults()
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("c.ini"));
    // Missing file: every value its default.
    const WindowSettings none = loadWindowSettings(fileName, defaults(), OneScreen);
    QCOMPARE(none.ShowHint, true);
    QCOMPARE(none.F2, true);
    QCOMPARE(none.ShellTreeExpand, false);
    QCOMPARE(none.ShellTreeFiles, false);
    QCOMPARE(none.ShellTreeWidth, 198);
    QCOMPARE(none.Pnl2, 200);
    QCOMPARE(none.Path, QString());

    // "yes" is not a number, an empty value counts as missing, and the blanks around 321 are
    // trimmed before it is parsed.
    writeText(fileName, QStringLiteral("[Form1]\nShowHint=yes\nF2=0\nShellTreeExpand=-3\n"
                                       "ShellTreeFiles=\nShellTreeWidth=wide\npnl2= 321 \n"));
    const WindowSettings s = loadWindowSettings(fileName, defaults(), OneScreen);
    QCOMPARE(s.ShowHint, true);  // not a number: default
    QCOMPARE(s.F2, false);
    QCOMPARE(s.ShellTreeExpand, true);  // any integer but 0
    QCOMPARE(s.ShellTreeFiles, false);  // empty: default
    QCOMPARE(s.ShellTreeWidth, 198);
    QCOMPARE(s.Pnl2, 321);
}

// The tree width is kept between 0 and the window's width, and the pane height between 0 and its
// height. For example, 2147483647 in an 800 x 600 window gives 800 and 600. A maximized window is
// measured by its screen, 1920 x 1080, not by its stored bounds.
void SettingsTest::panesFitTheWindow_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("treeWidth");
    QTest::addColumn<int>("paneHeight");
    QTest::newRow("inside") << "Bounds=10;10;800;600;0;\nShellTreeWidth=250\npnl2=180" << 250 << 180;
    QTest::newRow("largest integer") << "Bounds=10;10;800;600;0;\nShellTreeWidth=2147483647\npnl2=2147483647"
                                     << 800 << 600;
    QTest::newRow("negative") << "Bounds=10;10;800;600;0;\nShellTreeWidth=-5\npnl2=-2147483648" << 0 << 0;
    QTest::newRow("default window") << "ShellTreeWidth=5000\npnl2=5000" << 761 << 499;
    QTest::newRow("maximized: its screen")
        << "Bounds=10;10;800;600;2;\nShellTreeWidth=5000\npnl2=5000" << 1920 << 1080;
}

void SettingsTest::panesFitTheWindow()
{
    QFETCH(QString, stored);
    QFETCH(int, treeWidth);
    QFETCH(int, paneHeight);
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("p.ini"));
    writeText(fileName, QStringLiteral("[Form1]\n") + stored + QLatin1Char('\n'));
    const WindowSettings s = loadWindowSettings(fileName, defaults(), OneScreen);
    QCOMPARE(s.ShellTreeWidth, treeWidth);
    QCOMPARE(s.Pnl2, paneHeight);
}

// The screens are 0..1920 and 1920..2944 across. At -750 a width of 800 leaves 50 pixels on screen
// and counts as visible, while at -790 only 10 are left. At top -590 the window's top lies above
// every screen, so it is refused though its bottom 10 pixels show.
void SettingsTest::boundsOnScreen_data()
{
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<bool>("visible");
    QTest::newRow("inside") << QRect(100, 100, 800, 600) << true;
    QTest::newRow("on the second screen") << QRect(2000, 100, 800, 600) << true;
    QTest::newRow("mostly off to the left") << QRect(-750, 100, 800, 600) << true;
    QTest::newRow("only a sliver left") << QRect(-790, 100, 800, 600) << false;
    QTest::newRow("top edge above every screen") << QRect(100, -590, 800, 600) << false;
    QTest::newRow("below every screen") << QRect(100, 1100, 800, 600) << false;
    QTest::newRow("right of every screen") << QRect(3000, 100, 800, 600) << false;
    QTest::newRow("no size") << QRect(100, 100, 0, 0) << false;
}

void SettingsTest::boundsOnScreen()
{
    QFETCH(QRect, bounds);
    QFETCH(bool, visible);
    const QList<QRect> twoScreens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1024, 768)};
    // The global function is named with :: because this slot's own name would hide it.
    QCOMPARE(::boundsOnScreen(bounds, twoScreens), visible);
}

// %A and %P become the folder given as an argument and the stored folder. A's name holds a blank,
// so the quoted rows check that quotes are stripped. If neither folder exists, the result is
// empty.
void SettingsTest::startFolder_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("hasArgument");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");  // "A": the argument's folder, "P": the stored one
    QTest::newRow("argument wins") << "%A" << true << "%P"
                                   << "A";
    QTest::newRow("argument in quotes wins") << "\"%A\"" << true << "%P"
                                             << "A";
    QTest::newRow("missing argument folder") << "%A/gone" << true << "%P"
                                             << "P";
    QTest::newRow("argument is a file") << "%A/file" << true << "%P"
                                        << "P";
    QTest::newRow("no argument") << "" << false << "%P"
                                 << "P";
    QTest::newRow("empty argument") << "\"\"" << true << "%P"
                                    << "P";
    QTest::newRow("stored folder gone") << "%A/gone" << true << "%P/gone"
                                        << "";
}

void SettingsTest::startFolder()
{
    QFETCH(QString, argument);
    QFETCH(bool, hasArgument);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("with blank A"));
    const QString p = dir.filePath(QStringLiteral("P"));
    QVERIFY(QDir().mkpath(a));
    QVERIFY(QDir().mkpath(p));
    // A file inside A, so that "%A/file" names something that exists but is not a folder.
    writeText(a + QStringLiteral("/file"), QStringLiteral("x"));
    // The text is taken by value, so replace changes the copy and returns it.
    auto fill = [&](QString text) {
        return text.replace(QStringLiteral("%A"), a).replace(QStringLiteral("%P"), p);
    };
    const QStringList arguments = hasArgument ? QStringList{fill(argument)} : QStringList{};
    const QString want = expected == QLatin1String("A") ? a : expected == QLatin1String("P") ? p : QString();
    // :: reaches the global startFolder past this slot of the same name.
    QCOMPARE(::startFolder(arguments, fill(stored)), want);
}

void SettingsTest::commandLineFolder()
{
    // Made absolute in the start's own working folder, to mean the same to a running instance.
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // Puts the old working folder back even when a QCOMPARE below returns early.
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
    // Read back after the change rather than taken from dir.path(), so the expected paths use the
    // spelling the function itself sees.
    const QString here = QDir::currentPath();
    QCOMPARE(::commandLineFolder("sub dir"), here + "/sub dir");
    QCOMPARE(::commandLineFolder("\"sub dir\""), here + "/sub dir");
    // An absolute path in quotes keeps its blank and is not joined to the working folder; empty
    // quotes give an empty string.
    QCOMPARE(::commandLineFolder("\"/a b\""), QStringLiteral("/a b"));
    QCOMPARE(::commandLineFolder("\"\""), QString());
}

// The settings file is $XDG_CONFIG_HOME/<name>/<name>.ini, where <name> is the program file's base
// name. Asking for the path also creates the folder.
void SettingsTest::settingsFileLocation()
{
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    const QString bare = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    const QString expected =
        dir.path() + QLatin1Char('/') + bare + QLatin1Char('/') + bare + QStringLiteral(".ini");
    QCOMPARE(settingsFilePath(), expected);
    QVERIFY(QFileInfo(dir.path() + QLatin1Char('/') + bare).isDir());

    // A relative XDG_CONFIG_HOME does not count; ~/.config is used then.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", "relative/config");
    QCOMPARE(settingsFilePath(), dir.path() + QStringLiteral("/.config/") + bare + QLatin1Char('/') + bare
                                     + QStringLiteral(".ini"));
    // The environment is process-wide, so it is restored for the tests that follow.
    qputenv("HOME", home);
    qunsetenv("XDG_CONFIG_HOME");
}

void SettingsTest::unwritableSettingsFolder()
{
    // The config folder is a file: the settings folder cannot be made. Reading gives the
    // default values, writing reports failure, and nothing throws.
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    writeText(blocker, QStringLiteral("not a folder"));
    qputenv("XDG_CONFIG_HOME", blocker.toUtf8());
    // The path is taken while the blocking file is the config folder, and the variable is cleared
    // at once so later tests do not see it.
    const QString fileName = settingsFilePath();
    qunsetenv("XDG_CONFIG_HOME");
    QVERIFY(fileName.startsWith(blocker + QLatin1Char('/')));
    const WindowSettings s = loadWindowSettings(fileName, defaults(), OneScreen);
    QCOMPARE(s.bounds(), defaults().bounds());
    QVERIFY(!saveWindowSettings(fileName, s));
    // The failed save left the file that stands in the folder's place untouched.
    QCOMPARE(readText(blocker), QStringLiteral("not a folder"));
}

void SettingsTest::settingsFileThatIsAFifo()
{
    // A FIFO in the file's place has no writer: reading it must not wait for one, and it stays
    // the user's FIFO when the settings are saved.
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("fifo.ini"));
    QVERIFY(mkfifo(QFile::encodeName(fileName).constData(), 0600) == 0);
    // Atomic because the reader thread sets it while the main thread polls it.
    std::atomic<bool> done = false;
    WindowSettings read;
    bool notRegular = false;
    // Loading runs on its own thread so that, if opening the FIFO blocks, the test can still wait,
    // unblock it and report instead of hanging. The last argument receives whether the file was
    // not a regular one.
    std::thread reader([&] {
        read = loadWindowSettings(fileName, defaults(), OneScreen, &notRegular);
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done.load(); }, 10000)) {
        // Let the blocked reader go: a writer that closes at once ends its read.
        ::close(::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_NONBLOCK));
    }
    reader.join();
    QVERIFY2(done, "reading the settings waited on the FIFO");
    QVERIFY(notRegular);
    QCOMPARE(read.bounds(), defaults().bounds());

    // Saving must fail rather than replace the FIFO. lstat checks the entry itself, and listing
    // with System and Hidden shows the FIFO and proves no temporary file was left.
    QVERIFY(!saveWindowSettings(fileName, read));
    struct stat st {};
    QVERIFY(lstat(QFile::encodeName(fileName).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("fifo.ini")});
}

// No window is shown: screens are passed as plain rectangles, so a core application is enough.
QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
