// The folder-menu entry ("In Explorer Menü einbinden") in a scratch home: the three file managers'
// actions are written and removed together, and each starts the program with the folder, run the
// way its file manager runs it, whatever the folder and the program are called; which program
// opens folders never changes (as GIO and xdg-mime tell), with or without a default; a file of
// the user's at one of those names, a link there and the user's own menu entries are never
// changed or removed; the window's check mark follows the files and counts only files that start
// this very program; a program that other users could replace is entered only on the user's yes.
// GIO first: its headers use "signals" as a name, which Qt's headers define as a keyword.
#include <gio/gdesktopappinfo.h>

#include <QtTest>

#include <QMenuBar>

#include <sys/stat.h>

#include "desktop/DesktopFileId.h"
#include "desktop/FolderMenuEntry.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestFiles.h"
#include "ui/Unit1.h"

namespace {

QAction* menuItem(QMainWindow& window, const QString& text)
{
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            if (item->text() == text)
                return item;
    return nullptr;
}

const QString MenuItemText = QStringLiteral("In Explorer Menü einbinden");

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// What a program prints, or why it could not run.
QString outputOf(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return QStringLiteral("<%1 did not run>").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// A key of a key file (desktop entry, Nemo action) as GLib reads it.
QByteArray keyFileValue(const QString& path, const char* group, const char* key)
{
    GKeyFile* file = g_key_file_new();
    QByteArray value;
    if (g_key_file_load_from_file(file, QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr)) {
        gchar* text = g_key_file_get_string(file, group, key, nullptr);
        value = text ? QByteArray(text) : QByteArray("<missing>");
        g_free(text);
    }
    g_key_file_free(file);
    return value;
}

// Nemo's way with an action's command, as its documentation describes it: %F becomes the selected
// path, enclosed in the quotes that Quote= names (bare without it), %% a "%", and the line is split
// into words as GLib's g_shell_parse_argv does.
bool runAsNemo(const QString& action, const QString& folder)
{
    const QByteArray exec = keyFileValue(action, "Nemo Action", "Exec");
    const QByteArray quote = keyFileValue(action, "Nemo Action", "Quote") == "double" ? "\"" : "";
    QByteArray line;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == '%' && i + 1 < exec.size()) {
            const char token = exec[++i];
            if (token == 'F') {
                line += quote + QFile::encodeName(folder) + quote;
            } else {
                line += token;  // "%%"
            }
            continue;
        }
        line += exec[i];
    }
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(line.constData(), nullptr, &argv, nullptr))
        return false;
    const bool ran = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr);
    g_strfreev(argv);
    return ran;
}

// Dolphin's way: the service menu's action is a desktop entry's Exec line, given the folder as %f.
bool runAsDolphin(const QString& serviceMenu, const QString& folder)
{
    const QByteArray exec = keyFileValue(serviceMenu, "Desktop Action qenADS", "Exec");
    GKeyFile* entry = g_key_file_new();
    g_key_file_set_string(entry, "Desktop Entry", "Type", "Application");
    g_key_file_set_string(entry, "Desktop Entry", "Name", "action");
    g_key_file_set_string(entry, "Desktop Entry", "Exec", exec.constData());
    GDesktopAppInfo* app = g_desktop_app_info_new_from_keyfile(entry);
    g_key_file_free(entry);
    if (!app)
        return false;
    GFile* target = g_file_new_for_path(QFile::encodeName(folder).constData());
    GList files{target, nullptr, nullptr};
    const bool launched = g_app_info_launch(G_APP_INFO(app), &files, nullptr, nullptr);
    g_object_unref(target);
    g_object_unref(app);
    return launched;
}

}  // namespace

class TestFolderMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void folderDefaultNeverChanges_data();
    void folderDefaultNeverChanges();
    void actionsStartTheProgramWithTheFolder();
    void quoting_data();
    void quoting();
    void userFilesAndLinksStayAsTheyAre_data();
    void userFilesAndLinksStayAsTheyAre();
    void usersOwnMenuEntryStaysAndEarlierEntryGoes();
    void windowCheckMark();
    void entriesOfAnotherProgramShowOff();
    void replaceableProgramOnlyOnTheUsersYes();
    void actionThatCannotBeWritten();

private:
    QString path(const QString& relative) const { return home_.path() + '/' + relative; }
    QStringList actionPaths() const;
    // The folder defaults as GIO and xdg-mime tell them.
    QString folderDefaults();
    // Turns the window's item on or off and answers what it says.
    QStringList setItem(bool on);
    // A program that only root may change, for the window to enter without a question.
    static QString systemProgram() { return QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath(); }

    QTemporaryDir home_;
};

void TestFolderMenu::initTestCase()
{
    QVERIFY(home_.isValid());
    QApplication::setQuitOnLastWindowClosed(false);
    SetCountdownTickForTesting(200);
    // The system: the MIME database and a file manager that opens folders, indexed as
    // update-desktop-database does when the file manager's package is installed.
    QVERIFY(QDir().mkpath(path("system/applications")) && QDir().mkpath(path("data")));
    QVERIFY(QFile::link("/usr/share/mime", path("system/mime")));
    writeFile(path("system/applications/files.desktop"),
              "[Desktop Entry]\nType=Application\nName=Files\nExec=true %U\nMimeType=inode/directory;\n");
    writeFile(path("system/applications/mimeinfo.cache"), "[MIME Cache]\ninode/directory=files.desktop;\n");
    qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(path("system")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(path("etc")));
    // No desktop of the machine's: xdg-mime then answers from the files, as GIO does.
    for (const char* name :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        qunsetenv(name);
}

QStringList TestFolderMenu::actionPaths() const
{
    return {path("data/kio/servicemenus/qenads-folder.desktop"), path("data/nautilus/scripts/qen ADS"),
            path("data/nemo/actions/qenads-folder.nemo_action")};
}

QString TestFolderMenu::folderDefaults()
{
    const QString gio = QStandardPaths::findExecutable("gio");
    const QString xdgMime = QStandardPaths::findExecutable("xdg-mime");
    if (gio.isEmpty() || xdgMime.isEmpty())
        return {};
    return outputOf(gio, {"mime", "inode/directory"}) + "--\n"
           + outputOf(xdgMime, {"query", "default", "inode/directory"});
}

QStringList TestFolderMenu::setItem(bool on)
{
    TfrmQuarvent w(QStringList{});
    w.setFolderMenuProgram(QFile::encodeName(systemProgram()).toStdString());
    w.show();
    QAction* item = menuItem(w, MenuItemText);
    if (!item || item->isChecked() == on)
        return {QStringLiteral("<the item was %1 already>").arg(on ? "on" : "off")};
    ModalAnswers answers({Qt::Key_Return});
    item->trigger();
    QTest::qWait(50);
    if (item->isChecked() != (on && answers.texts.isEmpty()))
        answers.texts << QStringLiteral("<the check mark does not show what is>");
    return answers.texts;
}

void TestFolderMenu::folderDefaultNeverChanges_data()
{
    QTest::addColumn<QByteArray>("mimeapps");
    QTest::newRow("with a default") << QByteArray("[Default Applications]\ninode/directory=files.desktop;\n");
    // Common outside GNOME: nothing chosen, so the first program that offers itself opens folders.
    QTest::newRow("without a default") << QByteArray("[Default Applications]\ntext/plain=other.desktop\n");
}

void TestFolderMenu::folderDefaultNeverChanges()
{
    QFETCH(QByteArray, mimeapps);
    writeFile(path("config/mimeapps.list"), mimeapps);
    const QString before = folderDefaults();
    if (before.isEmpty())
        QSKIP("gio and xdg-mime are needed to ask for the folder default (Debian packages libglib2.0-bin and "
              "xdg-utils)");
    QVERIFY2(before.contains("files.desktop\n--\nfiles.desktop\n"), qPrintable(before));

    QCOMPARE(setItem(true), QStringList());
    QVERIFY(FolderMenuEntry::exists(systemProgram()));
    QCOMPARE(folderDefaults(), before);
    QCOMPARE(setItem(false), QStringList());
    QVERIFY(!FolderMenuEntry::exists(systemProgram()));
    QCOMPARE(folderDefaults(), before);

    QCOMPARE(readFile(path("config/mimeapps.list")), mimeapps);
    QVERIFY(!QFileInfo::exists(path("data/applications")));
}

void TestFolderMenu::actionsStartTheProgramWithTheFolder()
{
    // A program whose path holds what each format quotes; it writes its arguments, each ended by a
    // NUL. (No "%" here: GIO, standing in for Dolphin, looks for the program before it reads "%%".)
    const QString program = path("bin \"q\" $HOME `x` back\\slash it's/qen ADS");
    const QString output = path("arguments");
    writeFile(program, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + QFile::encodeName(output) + "'\n");
    QVERIFY(chmod(QFile::encodeName(program).constData(), 0755) == 0);
    QString error;
    QVERIFY2(FolderMenuEntry::add(program, error), qPrintable(error));
    const auto removeAll = qScopeGuard([] {
        QString ignored;
        FolderMenuEntry::remove(ignored);
    });
    const QStringList actions = actionPaths();
    QVERIFY(modeOf(actions[0]) & S_IXUSR);  // KIO takes no service menu of the user's otherwise
    QVERIFY(modeOf(actions[1]) & S_IXUSR);  // Nautilus lists executable scripts only
    QCOMPARE(keyFileValue(actions[0], "Desktop Entry", "MimeType"), QByteArray("inode/directory;"));
    QCOMPARE(keyFileValue(actions[2], "Nemo Action", "Extensions"), QByteArray("dir;"));
    QCOMPARE(keyFileValue(actions[2], "Nemo Action", "Selection"), QByteArray("s"));

    // Nemo's quoting leaves a double quote in a name unescaped, and GLib then reads a backslash
    // before one of "$`\\ as an escape: such names reach the program whole from Dolphin and
    // Nautilus only.
    const QStringList names = {
        "a folder, with blanks",  "My Files",   "a #b", "100% sure", "-reverse", "it's $HOME `x` %f",
        "it's \"q\" back\\slash", "line\nbreak"};
    for (const QString& name : names) {
        const QString folder = path("tree/" + name);
        QVERIFY(QDir().mkpath(folder));
        const QByteArray expected = QFile::encodeName(folder) + '\0';

        // Nautilus: in the folder shown, with the selected name relative to it; or in the folder
        // itself, without a name, from the menu of its background.
        QFile::remove(output);
        QProcess script;
        script.setWorkingDirectory(path("tree"));
        script.start(actions[1], {name});
        QVERIFY(script.waitForFinished());
        QCOMPARE(readFile(output), expected);
        QFile::remove(output);
        script.setWorkingDirectory(folder);
        script.start(actions[1], {});
        QVERIFY(script.waitForFinished());
        QCOMPARE(readFile(output), expected);

        if (!name.contains('"')) {
            QFile::remove(output);
            QVERIFY(runAsNemo(actions[2], folder));
            QVERIFY2(readFile(output) == expected, qPrintable(name));
        }

        // GIO starts the program and does not wait for it.
        QFile::remove(output);
        QVERIFY(runAsDolphin(actions[0], folder));
        QTRY_COMPARE(readFile(output), expected);
    }

    // Nautilus on a folder that is not local passes no names and no folder of its own: the program
    // is given the address and says that it is no folder, rather than search another one.
    QProcess script;
    script.setWorkingDirectory(path("tree"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("NAUTILUS_SCRIPT_CURRENT_URI", "sftp://host/shared%20files/");
    script.setProcessEnvironment(environment);
    QFile::remove(output);
    script.start(actions[1], {});
    QVERIFY(script.waitForFinished());
    QCOMPARE(readFile(output), QByteArray("sftp://host/shared%20files/") + '\0');
    environment.insert("NAUTILUS_SCRIPT_CURRENT_URI", "file://" + path("tree"));
    script.setProcessEnvironment(environment);
    QFile::remove(output);
    script.start(actions[1], {});
    QVERIFY(script.waitForFinished());
    QCOMPARE(readFile(output), QFile::encodeName(path("tree")) + '\0');
}

void TestFolderMenu::quoting_data()
{
    // The program's path in each file: Dolphin's Exec (a desktop entry's rules, then escaped as a
    // value), Nemo's Exec (a shell word, "%" doubled, escaped as a value) and the script's word.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("dolphin");
    QTest::addColumn<QString>("nemo");
    QTest::addColumn<QString>("script");
    QTest::newRow("plain") << "/usr/bin/qenADS"
                           << R"("/usr/bin/qenADS")"
                           << R"('/usr/bin/qenADS')"
                           << R"('/usr/bin/qenADS')";
    QTest::newRow("quote, dollar, backtick, apostrophe") << R"(/a"b$c`d'e)"
                                                         << R"("/a\\"b\\$c\\`d'e")"
                                                         << R"('/a"b$c`d'\\''e')"
                                                         << R"('/a"b$c`d'\''e')";
    QTest::newRow("backslash") << R"(/a\b)"
                               << R"("/a\\\\b")"
                               << R"('/a\\b')"
                               << R"('/a\b')";
    QTest::newRow("percent") << "/100%/qen"
                             << R"("/100%%/qen")"
                             << R"('/100%%/qen')"
                             << R"('/100%/qen')";
    QTest::newRow("tab and newline") << "/a\tb\nc"
                                     << R"("/a\tb\nc")"
                                     << R"('/a\tb\nc')"
                                     << "'/a\tb\nc'";
}

void TestFolderMenu::quoting()
{
    QFETCH(QString, program);
    QFETCH(QString, dolphin);
    QFETCH(QString, nemo);
    QFETCH(QString, script);
    QCOMPARE(FolderMenuEntry::execProgram(program), dolphin);
    QVERIFY(FolderMenuEntry::dolphinServiceMenu(program).contains("\nExec=" + dolphin.toUtf8() + " %f\n"));
    QVERIFY(FolderMenuEntry::nemoAction(program).contains("\nExec=" + nemo.toUtf8() + " %F\n"));
    QVERIFY(
        FolderMenuEntry::nautilusScript(program).contains("\nexec " + script.toUtf8() + " \"$folder\"\n"));
}

void TestFolderMenu::userFilesAndLinksStayAsTheyAre_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("link");
    const char* managers[] = {"Dolphin", "Nautilus", "Nemo"};
    for (int action = 0; action < 3; ++action) {
        QTest::addRow("the user's own %s file", managers[action]) << action << false;
        QTest::addRow("a link in place of the %s file", managers[action]) << action << true;
    }
}

void TestFolderMenu::userFilesAndLinksStayAsTheyAre()
{
    // At one of the names: the user's own file (no marker), or a link to one of theirs. Turning
    // the item on says so and writes nothing; turning it off leaves it.
    QFETCH(int, action);
    QFETCH(bool, link);
    const QString place = actionPaths()[action];
    const QString notes = path("notes.txt");
    const QByteArray own = "#!/bin/sh\n# the user's own, not to be touched\nexec true\n";
    writeFile(notes, own);
    QVERIFY(QDir().mkpath(QFileInfo(place).path()));
    if (link)
        QVERIFY(QFile::link(notes, place));
    else
        writeFile(place, own);
    const auto clean = qScopeGuard([&] { QFile::remove(place); });

    const QStringList said = setItem(true);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.front().contains("Der Eintrag im Ordner-Menü kann nicht geändert werden.")
                 && said.front().contains(place),
             qPrintable(said.front()));
    for (const QString& other : actionPaths())
        if (other != place)
            QVERIFY2(!QFileInfo::exists(other), qPrintable(other));
    QVERIFY(!FolderMenuEntry::exists(systemProgram()));

    QString error;
    QVERIFY2(FolderMenuEntry::remove(error), qPrintable(error));
    QCOMPARE(QFileInfo(place).isSymLink(), link);
    QCOMPARE(readFile(place), own);
    QCOMPARE(readFile(notes), own);
}

void TestFolderMenu::usersOwnMenuEntryStaysAndEarlierEntryGoes()
{
    // The program's menu entry is installed, and the user keeps a copy of it with their own name
    // and command; the applications index is a link to a file of theirs. Neither changes.
    const QString name = desktopFileId() + ".desktop";
    const QString installed = path("system/applications/" + name);
    writeFile(installed, "[Desktop Entry]\nType=Application\nName=qen ADS\nExec=qenADS %f\n");
    const QByteArray copy =
        "[Desktop Entry]\nType=Application\nName=Mein qen\nExec=/opt/mine/qenADS --x %f\n";
    writeFile(path("data/applications/" + name), copy);
    writeFile(path("index of mine"), "[MIME Cache]\n");
    QVERIFY(QFile::link(path("index of mine"), path("data/applications/mimeinfo.cache")));
    const auto clean = qScopeGuard([&] {
        QFile::remove(installed);
        QDir(path("data/applications")).removeRecursively();
    });

    QCOMPARE(setItem(true), QStringList());
    QCOMPARE(setItem(false), QStringList());
    QCOMPARE(readFile(path("data/applications/" + name)), copy);
    QVERIFY(QFileInfo(path("data/applications/mimeinfo.cache")).isSymLink());
    QCOMPARE(readFile(path("index of mine")), QByteArray("[MIME Cache]\n"));

    // The "Open with" entry of an earlier version goes when the item is turned on.
    const QByteArray earlier =
        "[Desktop Entry]\nType=Application\nName=qen ADS\n"
        "Comment=Alternate Data Streams in diesem Ordner finden\nExec=\"/usr/bin/qenADS\" %f\n"
        "MimeType=inode/directory;\nNoDisplay=true\nTerminal=false\n";
    writeFile(path("data/applications/qenads-folder.desktop"), earlier);
    QCOMPARE(setItem(true), QStringList());
    QVERIFY(!QFileInfo::exists(path("data/applications/qenads-folder.desktop")));
    QCOMPARE(readFile(path("data/applications/" + name)), copy);
    QCOMPARE(setItem(false), QStringList());
}

void TestFolderMenu::windowCheckMark()
{
    const std::string program = QFile::encodeName(systemProgram()).toStdString();
    QString error;
    QVERIFY(FolderMenuEntry::remove(error));
    {
        TfrmQuarvent w(QStringList{});
        w.setFolderMenuProgram(program);
        QAction* item = menuItem(w, MenuItemText);
        QVERIFY(item && item->isCheckable());
        QVERIFY(!item->isChecked());
        item->trigger();
        QVERIFY(item->isChecked());
        for (const QString& action : actionPaths())
            QVERIFY(readFile(action).contains(QFile::encodeName(systemProgram())));
    }
    // The mark reads the files at start; one that went since takes it off.
    {
        TfrmQuarvent w(QStringList{});
        w.setFolderMenuProgram(program);
        QVERIFY(menuItem(w, MenuItemText)->isChecked());
    }
    QVERIFY(QFile::remove(actionPaths()[2]));
    TfrmQuarvent w(QStringList{});
    w.setFolderMenuProgram(program);
    QAction* item = menuItem(w, MenuItemText);
    QVERIFY(!item->isChecked());
    item->trigger();  // on again: all three
    QVERIFY(item->isChecked() && FolderMenuEntry::exists(systemProgram()));
    item->trigger();
    QVERIFY(!item->isChecked());
    for (const QString& action : actionPaths())
        QVERIFY(!QFileInfo::exists(action));
}

void TestFolderMenu::entriesOfAnotherProgramShowOff()
{
    // Entries of a build that has gone since, whose path someone else may have taken; and entries
    // of this program as an older version wrote them (its Nemo action without Quote=).
    const QString program = systemProgram();
    const QStringList actions = actionPaths();
    QString error;
    const auto removeAll = qScopeGuard([] {
        QString ignored;
        FolderMenuEntry::remove(ignored);
    });
    QVERIFY2(FolderMenuEntry::add(path("gone/build/qenADS"), error), qPrintable(error));
    QVERIFY(FolderMenuEntry::exists(path("gone/build/qenADS")));
    QVERIFY(!FolderMenuEntry::exists(program));

    TfrmQuarvent w(QStringList{});
    w.setFolderMenuProgram(QFile::encodeName(program).toStdString());
    QAction* item = menuItem(w, MenuItemText);
    QVERIFY(!item->isChecked());
    item->trigger();  // entered anew, now for this program
    QVERIFY(item->isChecked());
    QVERIFY(FolderMenuEntry::exists(program));
    QVERIFY(!readFile(actions[1]).contains("gone/build"));

    const QByteArray current = readFile(actions[2]);
    QVERIFY(current.contains("\nQuote=double\n"));
    writeFile(actions[2], QByteArray(current).replace("Quote=double\n", ""));
    w.setFolderMenuProgram(QFile::encodeName(program).toStdString());
    QVERIFY(!item->isChecked());
    QVERIFY(!FolderMenuEntry::exists(program));
}

void TestFolderMenu::replaceableProgramOnlyOnTheUsersYes()
{
    // A build in a folder that everyone may write to, as a temporary folder is: once it is gone,
    // another user could put a program of theirs at its path.
    const QString shared = path("shared");
    QVERIFY(QDir().mkpath(shared));
    QVERIFY(chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    const QString program = shared + "/qenADS";
    writeFile(program, "#!/bin/sh\n");
    QVERIFY(chmod(QFile::encodeName(program).constData(), 0755) == 0);
    const auto removeAll = qScopeGuard([] {
        QString ignored;
        FolderMenuEntry::remove(ignored);
    });

    TfrmQuarvent w(QStringList{});
    w.setFolderMenuProgram(QFile::encodeName(program).toStdString());
    w.show();
    QAction* item = menuItem(w, MenuItemText);
    const QString question = "starten:\n" + program + "\n\nAndere Benutzer können es ersetzen:\n" + shared
                             + "\nAuch andere Benutzer dürfen dort schreiben.";
    {
        ModalAnswers answers({Qt::Key_Escape});  // "Nein"
        item->trigger();
        QTest::qWait(50);
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY2(answers.texts.front().contains(question), qPrintable(answers.texts.front()));
        QVERIFY(!item->isChecked());
        for (const QString& action : actionPaths())
            QVERIFY2(!QFileInfo::exists(action), qPrintable(action));
    }
    {
        ModalAnswers answers({Qt::Key_Return});  // "Ja"
        item->trigger();
        QTest::qWait(50);
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY(item->isChecked());
        QVERIFY(FolderMenuEntry::exists(program));
    }
    {
        ModalAnswers answers;
        item->trigger();  // off again, without a question
        QTest::qWait(50);
        QCOMPARE(answers.texts, QStringList());
        QVERIFY(!FolderMenuEntry::exists(program));
    }
}

void TestFolderMenu::actionThatCannotBeWritten()
{
    // A file where Nemo's folder should be: the notice says so, the mark stays off, and the files
    // written before it are gone again.
    QVERIFY(QDir(path("data/nemo")).removeRecursively());
    writeFile(path("data/nemo"), "not a folder");
    const auto restore = qScopeGuard([&] { QFile::remove(path("data/nemo")); });
    const QStringList said = setItem(true);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.front().contains("Der Eintrag im Ordner-Menü kann nicht geändert werden."),
             qPrintable(said.front()));
    for (const QString& action : actionPaths())
        QVERIFY2(!QFileInfo::exists(action), qPrintable(action));
}

QTEST_MAIN(TestFolderMenu)
#include "test_foldermenu.moc"
