// The folder-menu entry in a temporary home: GIO (what GNOME's and other file managers ask) offers
// it for folders and starts the program with the folder, whatever characters the program's path
// holds; removing it takes it out again; the user's mimeapps.list is never touched; the window's
// check mark follows the entry.
// GIO first: its headers use "signals" as a name, which Qt's headers define as a keyword.
#include <gio/gdesktopappinfo.h>

#include <QtTest>

#include <QMenuBar>

#include <sys/stat.h>

#include "ModalAnswers.h"
#include "TestFiles.h"
#include "ui/FolderMenuEntry.h"
#include "ui/ProgramIdentity.h"
#include "ui/ShellTree.h"
#include "ui/Unit1.h"

namespace {

// The ids of the applications that GIO offers for folders.
QStringList folderApplications()
{
    QStringList ids;
    GList* all = g_app_info_get_all_for_type("inode/directory");
    for (GList* app = all; app; app = app->next)
        ids << QString::fromUtf8(g_app_info_get_id(G_APP_INFO(app->data)));
    g_list_free_full(all, g_object_unref);
    return ids;
}

QAction* menuItem(QMainWindow& window, const QString& text)
{
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            if (item->text() == text)
                return item;
    return nullptr;
}

}  // namespace

class TestFolderMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void offeredForFoldersAndStartsProgram();
    void execQuoting_data();
    void execQuoting();
    void removalKeepsOtherEntries();
    void windowCheckMark();
    void installedEntryTakesTheFolderType();
    void entryThatCannotBeWritten();

private:
    QTemporaryDir home_;
    QString system_;
    QString applications_;
    QString mimeapps_;
    QByteArray mimeappsContent_;
};

void TestFolderMenu::initTestCase()
{
    QVERIFY(home_.isValid());
    QApplication::setQuitOnLastWindowClosed(false);
    SetCountdownTickForTesting(200);
    const QString data = home_.path() + "/data";
    const QString config = home_.path() + "/config";
    const QString system = home_.path() + "/system";
    QVERIFY(QDir().mkpath(data) && QDir().mkpath(system));
    system_ = system;
    QVERIFY(QFile::link("/usr/share/mime", system + "/mime"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(system));
    applications_ = data + "/applications";
    QCOMPARE(FolderMenuEntry::applicationsFolder(), applications_);

    // The user's own choices, which must stay as they are.
    mimeapps_ = config + "/mimeapps.list";
    mimeappsContent_ = "[Default Applications]\ntext/plain=other.desktop\n";
    writeFile(mimeapps_, mimeappsContent_);
}

void TestFolderMenu::offeredForFoldersAndStartsProgram()
{
    // A program whose path holds what an Exec line treats specially; it writes its arguments. (No
    // "%": GIO looks for the program before it reads "%%" as "%", and so misses such a program.)
    const QString programFolder = home_.path() + "/bin \"quoted\" $HOME `x` back\\slash";
    const QString program = programFolder + "/qen ADS";
    const QString output = home_.path() + "/arguments";
    writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + output.toUtf8() + "'\n");
    QVERIFY(chmod(QFile::encodeName(program).constData(), 0755) == 0);

    QVERIFY(!FolderMenuEntry::exists());
    QString error;
    QVERIFY2(FolderMenuEntry::add(program, error), qPrintable(error));
    QVERIFY(FolderMenuEntry::exists());
    const QString entry = applications_ + '/' + FolderMenuEntry::fileName();
    const QByteArray text = readFile(entry);
    QVERIFY(text.contains("MimeType=inode/directory;\n"));

    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.start(validator, {entry});
        QVERIFY(validate.waitForFinished());
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());
    }

    QVERIFY(folderApplications().contains(FolderMenuEntry::fileName()));
    QCOMPARE(readFile(mimeapps_), mimeappsContent_);
    QVERIFY(!QFileInfo::exists(applications_ + "/mimeapps.list"));

    // Chosen on a folder, the file manager starts the program with that folder.
    const QString folder = home_.path() + "/a folder, with blanks";
    QVERIFY(QDir().mkpath(folder));
    GDesktopAppInfo* app = g_desktop_app_info_new(FolderMenuEntry::fileName().toUtf8().constData());
    QVERIFY(app);
    GFile* target = g_file_new_for_path(QFile::encodeName(folder).constData());
    GList* files = g_list_append(nullptr, target);
    GError* launchError = nullptr;
    const bool launched = g_app_info_launch(G_APP_INFO(app), files, nullptr, &launchError);
    g_list_free(files);
    g_object_unref(target);
    g_object_unref(app);
    QVERIFY2(launched, launchError ? launchError->message : "");
    QTRY_COMPARE(readFile(output), QFile::encodeName(folder) + '\n');
}

void TestFolderMenu::execQuoting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/usr/bin/qenADS"
                           << R"("/usr/bin/qenADS")";
    QTest::newRow("blank") << "/opt/qen ADS/qenADS"
                           << R"("/opt/qen ADS/qenADS")";
    QTest::newRow("quote, dollar, backtick") << R"(/a"b$c`d)"
                                             << R"("/a\\"b\\$c\\`d")";
    QTest::newRow("backslash") << R"(/a\b)"
                               << R"("/a\\\\b")";
    QTest::newRow("percent") << "/100%/qen"
                             << R"("/100%%/qen")";
    QTest::newRow("tab and newline") << "/a\tb\nc"
                                     << R"("/a\tb\nc")";
}

void TestFolderMenu::execQuoting()
{
    // The Exec value as written to the file: first quoted as an argument, then escaped as a value.
    QFETCH(QString, program);
    QFETCH(QString, exec);
    QCOMPARE(FolderMenuEntry::execProgram(program), exec);
    QVERIFY(FolderMenuEntry::entryText(program).contains("\nExec=" + exec + " %f\n"));
}

void TestFolderMenu::removalKeepsOtherEntries()
{
    // Another program's entries in the index stay as they are.
    QString error;
    QVERIFY2(FolderMenuEntry::add("/usr/bin/qenADS", error), qPrintable(error));
    const QString index = applications_ + "/mimeinfo.cache";
    QFile::remove(index);
    writeFile(index, "[MIME Cache]\ninode/directory=other.desktop;" + FolderMenuEntry::fileName().toUtf8()
                         + ";\ntext/plain=other.desktop;\n");

    QVERIFY2(FolderMenuEntry::remove(error), qPrintable(error));
    QVERIFY(!FolderMenuEntry::exists());
    QCOMPARE(readFile(index),
             QByteArray("[MIME Cache]\ninode/directory=other.desktop;\ntext/plain=other.desktop;\n"));
    QVERIFY(FolderMenuEntry::remove(error));  // nothing there: nothing to do

    QVERIFY(FolderMenuEntry::add("/usr/bin/qenADS", error));
    QCOMPARE(readFile(index), "[MIME Cache]\ninode/directory=other.desktop;"
                                  + FolderMenuEntry::fileName().toUtf8() + ";\ntext/plain=other.desktop;\n");
    QVERIFY(FolderMenuEntry::remove(error));
    QCOMPARE(readFile(mimeapps_), mimeappsContent_);
}

void TestFolderMenu::windowCheckMark()
{
    QString error;
    QVERIFY(FolderMenuEntry::remove(error));
    {
        TfrmQuarvent w(QStringList{});
        QAction* item = menuItem(w, QStringLiteral("In Explorer Menü einbinden"));
        QVERIFY(item && item->isCheckable());
        QVERIFY(!item->isChecked());
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(FolderMenuEntry::exists());
        QVERIFY(readFile(applications_ + '/' + FolderMenuEntry::fileName())
                    .contains(QFile::encodeName(QCoreApplication::applicationFilePath())));
    }
    // The mark reads the entry at start.
    TfrmQuarvent w(QStringList{});
    QAction* item = menuItem(w, QStringLiteral("In Explorer Menü einbinden"));
    QVERIFY(item->isChecked());
    item->trigger();
    QVERIFY(!item->isChecked());
    QVERIFY(!FolderMenuEntry::exists());
    QCOMPARE(readFile(mimeapps_), mimeappsContent_);
}

// Where the program's menu entry is installed, the user's copy of it gains the folder type: one
// entry for the program, still shown in the applications menu, and removed again without a trace.
void TestFolderMenu::installedEntryTakesTheFolderType()
{
    QString error;
    QVERIFY(FolderMenuEntry::remove(error));
    const QString name = desktopFileId() + ".desktop";
    const QString installed = system_ + "/applications/" + name;
    // GIO offers only entries whose program it finds, so this one starts "true".
    const QByteArray installedText = "[Desktop Entry]\nType=Application\nName=qen ADS\nExec=true %f\n"
                                     "Icon="
                                     + desktopFileId().toUtf8()
                                     + "\nMimeType=text/x-qenads-test;\n"
                                       "Categories=Utility;FileTools;System;\n\n[Desktop Action x]\nName=x\n";
    writeFile(installed, installedText);
    const auto uninstall = qScopeGuard([&] { QFile::remove(installed); });
    QCOMPARE(FolderMenuEntry::fileName(), name);

    QVERIFY2(FolderMenuEntry::add("/ignored/when/installed", error), qPrintable(error));
    QVERIFY(FolderMenuEntry::exists());
    const QByteArray copy = readFile(applications_ + '/' + name);
    QCOMPARE(copy,
             QByteArray("[Desktop Entry]\nType=Application\nName=qen ADS\nExec=true %f\nIcon=")
                 + desktopFileId().toUtf8()
                 + "\nCategories=Utility;FileTools;System;\nMimeType=text/x-qenads-test;inode/directory;\n"
                   "X-qenADS-FolderMenu=true\n\n[Desktop Action x]\nName=x\n");
    QVERIFY(!QFileInfo::exists(applications_ + "/qenads-folder.desktop"));
    // GIO learns of the new folders through file monitors, which run in the event loop.
    QTRY_VERIFY(folderApplications().contains(name));
    QVERIFY(!folderApplications().contains("qenads-folder.desktop"));

    QVERIFY2(FolderMenuEntry::remove(error), qPrintable(error));
    QVERIFY(!FolderMenuEntry::exists());
    QVERIFY(!QFileInfo::exists(applications_ + '/' + name));
    QCOMPARE(readFile(installed), installedText);
    QTRY_VERIFY(!folderApplications().contains(name));
    QCOMPARE(readFile(mimeapps_), mimeappsContent_);

    // A copy the user made of the entry is not ours to remove.
    writeFile(applications_ + '/' + name, installedText);
    QVERIFY(!FolderMenuEntry::exists());
    QVERIFY(FolderMenuEntry::remove(error));
    QCOMPARE(readFile(applications_ + '/' + name), installedText);
    QFile::remove(applications_ + '/' + name);
}

void TestFolderMenu::entryThatCannotBeWritten()
{
    // A file where the applications folder should be: the notice says so, the mark stays off.
    QVERIFY(QDir(applications_).removeRecursively());
    writeFile(applications_, "not a folder");
    const auto restore = qScopeGuard([&] { QFile::remove(applications_); });

    TfrmQuarvent w(QStringList{});
    w.show();
    QAction* item = menuItem(w, QStringLiteral("In Explorer Menü einbinden"));
    ModalAnswers answers({Qt::Key_Return});
    item->trigger();
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY(answers.texts.front().contains("Der Eintrag im Ordner-Menü kann nicht geändert werden."));
    QVERIFY(!item->isChecked());
}

QTEST_MAIN(TestFolderMenu)
#include "test_foldermenu.moc"
