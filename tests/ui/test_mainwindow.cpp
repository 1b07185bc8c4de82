// The main window on a temporary tree with real named streams (user. attributes): the search
// with its notices and progress window, clearing, sorting by header click, finding by typing,
// the stream pane, closing during a search, and the settings it keeps.
#include <QtTest>

#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <sys/stat.h>
#include <sys/xattr.h>

#include "dialogs/Dialog.h"
#include "engine/TextCompare.h"
#include "engine/mfsADS.h"
#include "hexdump/HexDump.h"
#include "tests/support/LongAttributeList.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"
#include "tests/ui/SearchedWindow.h"
#include "ui/ShellTree.h"
#include "ui/Unit1.h"
#include "ui/progress.h"
#include "ui/results/ResultModel.h"
#include "ui/results/UnreadPathsNote.h"
#include "ui/settings/IniFile.h"
#include "ui/settings/WindowSettings.h"

namespace {

// Shared by the setup and the status-bar tests, so the same 26-byte size is expected in the
// Streams column ("Zone.Identifier (26)"), in the pane line and in the hex dump's DataSize.
const QByteArray zoneIdentifier = "[ZoneTransfer]\r\nZoneId=3\r\n";  // 26 bytes

// Answers every modal message with OK and keeps its text.
class MessageCatcher : public QObject {
public:
    // The timer starts in the constructor, so a catcher must exist before the step that raises a
    // notice. Because it lives on the stack, it stops answering when the test function returns.
    MessageCatcher()
    {
        // A 20 ms poll is far below the 2 s countdown set in initTestCase, so a caught notice is
        // answered long before it would end by itself.
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // qobject_cast gives null when no modal widget is active or when the active one is
            // another kind of dialog, so only message forms are answered and recorded.
            if (auto* dialog = qobject_cast<TMessageForm*>(QApplication::activeModalWidget())) {
                texts << dialog->GetDialogText();
                // The text is taken while the dialog is still open; after done(1) the form is
                // closed.
                dialog->done(1);
            }
        });
        timer_.start();
    }
    // Texts are kept in the order the notices were caught, so tests can check both how many were
    // shown (none, or exactly one) and what they said.
    QStringList texts;

private:
    QTimer timer_;
};

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void searchListsEveryHit();
    // Qt Test runs the slot of the same name once for each row that this _data slot adds.
    void searchRefusedWithoutStreams_data();
    void searchRefusedWithoutStreams();
    void searchWithoutHits();
    void unreadableStartFolder();
    void unreadableSubfoldersInStatusBar();
    void incompleteStreamListsInStatusBar();
    void cutTextsShowWholeRowAsTooltip();
    void headerClickSortsAndKeepsSelection();
    void typingFindsRow();
    void selectingRowFillsPane();
    void paneForEmptyFirstStreamAndVanishedStream();
    void severalSelectedRows();
    void cancelFromProgressWindow_data();
    void cancelFromProgressWindow();
    void closingDuringSearch();
    void progressLabelDuringSearch();
    void progressWindow();
    void progressWindowAboveOursOnly();
    void settingsRoundTrip();
    void startFolderThatIsNone();
    void folderOfALaterStart();
    void oversizedPanesFitTheWindow();
    void unusableSettingsFolder();
    void settingsFileThatIsAFifo();
    void hints();
    void screenshot();

private:
    // The window, started with the tree's folder selected and its search run.
    std::unique_ptr<TfrmQuarvent> searchedWindow();
    // Returns -1 when no stored entry has that path, so callers check for a negative row.
    int rowOf(TfrmQuarvent& w, const QString& path) const;
    QString text(TfrmQuarvent& w, int row, int column) const;

    // Used as XDG_CONFIG_HOME, so every settings file written by these tests lands in this
    // temporary folder.
    QTemporaryDir config_;
    // Holds the tree that initTestCase builds once and that every test searching root_ shares, so
    // a test that changes a stream must put it back.
    QTemporaryDir dir_;
    QString root_;
    // sub_ is a folder, and its stored path ends in '/', which is why callers look it up as sub_ +
    // '/'; emptyFirst_ is a file whose first stream, by name order, is empty.
    QString a_, sub_, emptyFirst_;
};

void TestMainWindow::initTestCase()
{
    QVERIFY(config_.isValid() && dir_.isValid());
    // Set before any window exists, so settingsFilePath() and the window both resolve to the
    // temporary config folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    // Without this, closing the window in one test could quit the application before the later
    // slots run.
    QApplication::setQuitOnLastWindowClosed(false);
    SetCountdownTickForTesting(200);  // a notice the catcher misses still ends in 2 s

    // The tree holds three entries with user attributes (a.txt, sub, empty_first.bin) and
    // plain.txt without any, so a full search of root_ lists exactly 3 rows.
    root_ = dir_.path();
    a_ = root_ + "/a.txt";
    sub_ = root_ + "/sub";
    emptyFirst_ = sub_ + "/empty_first.bin";
    writeFile(a_, QByteArray(1234, 'x'));
    setStream(a_, "user.Zone.Identifier", zoneIdentifier);
    // Mode 0444 makes the file read-only, which the attribute column shows as "--r---  ".
    QVERIFY(chmod(QFile::encodeName(a_).constData(), 0444) == 0);
    QVERIFY(QDir(root_).mkdir("sub"));
    setStream(sub_, "user.Folder.Note", "hello");
    writeFile(emptyFirst_, "content");
    // An empty stream sorted before a 4-byte one lets the pane tests check a disabled hex dump for
    // size 0 and an enabled one for size 4.
    setStream(emptyFirst_, "user.A.Empty", "");
    setStream(emptyFirst_, "user.B.Data", "data");
    writeFile(root_ + "/plain.txt", "no streams");
}

// Runs before every test, so each window starts from its design layout unless the test writes a
// settings file itself after this.
void TestMainWindow::init() { QFile::remove(settingsFilePath()); }

// The method returns nullptr instead of using QVERIFY, because QVERIFY returns void and cannot
// appear in a function that returns a pointer; callers check the result with QVERIFY(w).
std::unique_ptr<TfrmQuarvent> TestMainWindow::searchedWindow()
{
    auto w = std::make_unique<TfrmQuarvent>(QStringList{root_});
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    // The folder tree picks the start folder asynchronously. A search started earlier would run on
    // no folder, or on another one.
    if (!QTest::qWaitFor([&] { return w->folderTree()->SelectedFolder() == root_; }))
        return nullptr;
    if (!searchToTheEnd(*w))
        return nullptr;
    return w;
}

// This relies on model row n showing store entry n. It compares the decoded FileName so that paths
// stay correct when they are not valid UTF-8.
int TestMainWindow::rowOf(TfrmQuarvent& w, const QString& path) const
{
    for (int row = 0; row < w.model()->rowCount(); ++row)
        if (QFile::decodeName(QByteArray::fromStdString((*w.store())[row].FileName)) == path)
            return row;
    return -1;
}

QString TestMainWindow::text(TfrmQuarvent& w, int row, int column) const
{
    // Reads the display role, which is the text the list shows for that cell.
    return w.model()->index(row, column).data().toString();
}

void TestMainWindow::searchListsEveryHit()
{
    MessageCatcher messages;
    // The argument is wrapped in double quotes. The tree still selects root_ without them, so the
    // window strips the quotes from its argument.
    auto w = std::make_unique<TfrmQuarvent>(QStringList{'"' + root_ + '"'});
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->windowTitle().startsWith("qen ADS  Version  1.1"));
    QTRY_COMPARE(w->folderTree()->SelectedFolder(), root_);
    // The first header reads "Dateien" before a search, gets the hit count appended after it
    // ("Dateien 3"), and reads "Dateien und Ordner" after clearing.
    QCOMPARE(w->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien"));

    // The search button's access key (the button clicks a moment later, as it shows the press).
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QCOMPARE(w->focusWidget(), w->resultList());
    // Alt+S triggers the search button. The click lands a moment later, so QTRY_COMPARE polls
    // until the header shows the count.
    QTest::keyClick(w.get(), Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(w->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien 3"));
    QVERIFY(messages.texts.isEmpty());
    // Once a search ends, the window is enabled again and no progress window is left.
    QVERIFY(!w->Searching() && w->isEnabled() && !w->SearchProgress());
    QCOMPARE(w->model()->rowCount(), 3);
    // The keys go to the list again, as before the search.
    QCOMPARE(w->focusWidget(), w->resultList());

    const int a = rowOf(*w, a_);
    const int sub = rowOf(*w, sub_ + '/');
    QVERIFY(a >= 0 && sub >= 0 && rowOf(*w, emptyFirst_) >= 0);
    // 1234 bytes are shown with a dot as the thousands separator.
    QCOMPARE(text(*w, a, ResultModel::ColSize), QStringLiteral("1.234"));
    QCOMPARE(text(*w, a, ResultModel::ColAttributes), QStringLiteral("--r---  "));
    QCOMPARE(text(*w, a, ResultModel::ColStreams), QStringLiteral("Zone.Identifier (26)"));
    // Only the length is compared, because the file's time differs on every run.
    QCOMPARE(text(*w, a, ResultModel::ColDate).size(), 16);
    QCOMPARE(text(*w, sub, ResultModel::ColStreams), QStringLiteral("Folder.Note (5)"));
    QCOMPARE(text(*w, sub, ResultModel::ColSize), QStringLiteral("0"));
    // A folder row shows an icon and a file row does not, so the decoration tells them apart.
    QVERIFY(!w->model()->index(sub, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(w->model()->index(a, 0).data(Qt::DecorationRole).isNull());
    // Streams appear in name order, separated by spaces, each followed by its size in parentheses.
    QCOMPARE(text(*w, rowOf(*w, emptyFirst_), ResultModel::ColStreams),
             QStringLiteral("A.Empty (0) B.Data (4)"));

    // Clearing empties the list, the store and the pane.
    w->resultList()->selectRow(a);
    // The hex dump is enabled here because a.txt's only stream is not empty.
    QVERIFY(paneRead(*w));
    QVERIFY(w->hexDump()->isEnabled());
    w->activateWindow();  // the progress window had the focus
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Alt+L clears the results.
    QTest::keyClick(w.get(), Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(w->model()->rowCount(), 0);
    QCOMPARE(w->store()->Count(), 0);
    QCOMPARE(w->streamList()->count(), 0);
    QVERIFY(!w->hexDump()->isEnabled());
    QCOMPARE(w->hexDump()->DataSize(), 0);
    QCOMPARE(w->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien und Ordner"));
}

void TestMainWindow::searchRefusedWithoutStreams_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    const QString refusal = QStringLiteral("Dies ist kein Laufwerk mit NTFS");
    // An empty folder stands for a window with nothing selected; the test starts it at root_ and
    // then clears the selection.
    QTest::newRow("no folder selected") << QString() << refusal;
    QTest::newRow("file system without user attributes")
        << QStringLiteral("/proc")
        << refusal
               + QStringLiteral(
                   "\n„proc“ ist ein Dateisystem des Kernels, das keine Dateien speichert; dort gibt es "
                   "keine Streams. Wählen Sie einen Ordner auf einem Laufwerk.");
    // The value "ntfs-3g" is a marker. The test replaces it with the root of a volume it mounts
    // itself.
    QTest::newRow("ntfs-3g without its stream interface")
        << QStringLiteral("ntfs-3g")
        << refusal
               + QStringLiteral(
                   "\nDieses NTFS-Laufwerk ist mit ntfs-3g ohne Zugriff auf seine Streams eingebunden. "
                   "Abhilfe: es mit der Option streams_interface=xattr (der Vorgabe) neu einbinden.");
}

void TestMainWindow::searchRefusedWithoutStreams()
{
    QFETCH(QString, folder);
    QFETCH(QString, message);
    // An NTFS volume mounted from a loop device, as a desktop mounts a partition, where the machine
    // gives one; else from its image file.
    QTemporaryDir volumeFolder;
    std::optional<NtfsVolume> volume;
    // Only the ntfs-3g row mounts a volume; the other rows use their folder as given.
    if (folder == "ntfs-3g") {
        volume.emplace(volumeFolder.path().toStdString());
        // The test is skipped, not failed, where the machine cannot mount the volume.
        if (!volume->mounted())
            QSKIP(volume->whyNot().c_str());
        volume->attachLoopDevice();
        // The remount drops the volume's stream interface, which is the case the refusal text
        // describes.
        QVERIFY2(volume->remount("-o streams_interface=none"), volume->whyNot().c_str());
        folder = QString::fromStdString(volume->root());
    }
    MessageCatcher messages;
    // An empty folder cannot be passed, so the window starts at root_ and the selection is cleared
    // afterwards.
    TfrmQuarvent w(QStringList{folder.isEmpty() ? root_ : folder});
    w.show();
    const QString expected = folder.isEmpty() ? root_ : folder;
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), expected);
    if (folder.isEmpty())
        w.folderTree()->setCurrentIndex(QModelIndex());
    // For the "no folder selected" row this proves the tree has no selection, so SelectedFolder()
    // returns an empty string.
    QCOMPARE(w.folderTree()->SelectedFolder(), folder);

    // Calls the search handler directly; the refusal notice is raised during this call.
    w.Button1Click();
    QCOMPARE(messages.texts.size(), 1);
    // The message sits between CRLF line breaks inside the dialog text, so it is matched together
    // with those breaks.
    QVERIFY2(messages.texts.front().contains("\r\n" + message + "\r\n"), qPrintable(messages.texts.front()));
    QCOMPARE(w.model()->rowCount(), 0);
    QVERIFY(!w.Searching() && w.isEnabled());
}

void TestMainWindow::searchWithoutHits()
{
    QTemporaryDir empty;
    // The tree has a nested folder and a file but no user attributes, so the search finds nothing.
    QVERIFY(QDir(empty.path()).mkpath("x/y"));
    writeFile(empty.path() + "/x/file", "abc");
    MessageCatcher messages;
    TfrmQuarvent w(QStringList{empty.path()});
    w.show();
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), empty.path());
    QVERIFY(searchToTheEnd(w));
    // Exactly one "Keine Treffer" notice appears, and the header still gets its count of 0.
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY(messages.texts.front().contains("Keine Treffer"));
    QCOMPARE(w.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien 0"));
    QVERIFY(w.isEnabled());
}

void TestMainWindow::unreadableStartFolder()
{
    // A folder the user may not read is named as such, not as a volume without streams.
    QTemporaryDir tree;
    // A temporary folder starts without access for others. Mode 0755 lets a process without
    // privileges reach the locked folder, so only that folder itself refuses.
    QVERIFY(chmod(QFile::encodeName(tree.path()).constData(), 0755) == 0);
    const QString locked = tree.path() + "/locked";
    QVERIFY(QDir().mkdir(locked));
    QVERIFY(chmod(QFile::encodeName(locked).constData(), 0) == 0);
    // Access is restored at scope exit, so the temporary folder can be removed even when a check
    // fails.
    const auto unlock = qScopeGuard([&] { chmod(QFile::encodeName(locked).constData(), 0755); });
    TfrmQuarvent w(QStringList{locked});
    w.show();
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), locked);
    // Created before the click, so the notice the click raises is answered and its text kept.
    ModalAnswers answers;
    {
        // Only the click runs inside asNobody's scope, so the folder check sees the locked folder
        // with those rights.
        Unprivileged asNobody;
        w.Button1Click();
    }
    // One notice names the unreadable folder, and the search does not fall back to the "kein
    // Laufwerk mit NTFS" refusal.
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY2(answers.texts.front().contains("Ordner kann nicht gelesen werden: " + locked),
             qPrintable(answers.texts.front()));
    QCOMPARE(w.model()->rowCount(), 0);
}

void TestMainWindow::unreadableSubfoldersInStatusBar()
{
    QTemporaryDir tree;
    QVERIFY(chmod(QFile::encodeName(tree.path()).constData(), 0755) == 0);
    writeFile(tree.path() + "/hit.txt", "x");
    setStream(tree.path() + "/hit.txt", "user.Zone.Identifier", zoneIdentifier);
    // One locked folder sits at the top and one sits a level deeper, both with spaces in their
    // names. The note counts both and its tooltip lists each path.
    const QStringList locked{tree.path() + "/a locked", tree.path() + "/deeper/b locked"};
    for (const QString& folder : locked) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(chmod(QFile::encodeName(folder).constData(), 0) == 0);
    }
    const auto unlock = qScopeGuard([&] {
        for (const QString& folder : locked)
            chmod(QFile::encodeName(folder).constData(), 0755);
    });

    TfrmQuarvent w(QStringList{tree.path()});
    w.show();
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), tree.path());
    UnreadPathsNote* note = w.failedFolders();
    // The note stays hidden until a search has met an unreadable folder.
    QVERIFY(!note->isVisible());
    QSignalSpy finished(&w, &TfrmQuarvent::searchFinished);
    {
        Unprivileged asNobody;  // the scan's threads start as this one is then
        w.Button1Click();
    }
    QTRY_COMPARE(finished.count(), 1);
    // The readable hit is still listed even though two subfolders failed.
    QCOMPARE(w.model()->rowCount(), 1);
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains("Nicht lesbare Ordner: 2"));
    for (const QString& folder : locked)
        QVERIFY2(note->toolTip().contains(folder), qPrintable(note->toolTip()));
    QVERIFY(w.grab().save(QStringLiteral(QEN_TEST_OUTPUT_DIR "/failedfolders.png")));

    // A click shows the list.
    ModalAnswers answers;
    // A click on the note's centre opens a dialog that lists the folders.
    QTest::mouseClick(note, Qt::LeftButton, {}, QPoint(note->width() / 2, note->height() / 2));
    QTRY_COMPARE(answers.texts, QStringList{"Nicht lesbare Ordner"});

    // Clearing the results hides the note as well.
    w.ToolButton1Click();
    QVERIFY(!note->isVisible());
}

// A download with more attributes than can be listed shows its Zone.Identifier, which the
// window's removal removes, and the status bar names it as not read whole.
void TestMainWindow::incompleteStreamListsInStatusBar()
{
    QTemporaryDir tree;
    // The download lives on a tmpfs mounted over the temporary folder, and the test skips where
    // that mount cannot be made.
    TmpfsMount mount(QFile::encodeName(tree.path()).toStdString());
    if (!mount.mounted())
        QSKIP(mount.whyNot().c_str());
    const QString download = tree.path() + "/download.exe";
    writeFile(download, "MZ");
    setStream(download, "user.Zone.Identifier", zoneIdentifier);
    // The attribute list is only grown after the Zone.Identifier stream is set, and the test skips
    // when the list cannot be made too long.
    if (const std::string whyNot = makeAttributeListTooLong(QFile::encodeName(download).toStdString());
        !whyNot.empty())
        QSKIP(whyNot.c_str());

    TfrmQuarvent w(QStringList{tree.path()});
    w.show();
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), tree.path());
    QVERIFY(searchToTheEnd(w));
    QCOMPARE(w.model()->rowCount(), 1);
    // The stream is still found and shown with its 26 bytes, although the list could not be read
    // whole.
    QCOMPARE(text(w, 0, ResultModel::ColStreams), QStringLiteral("Zone.Identifier (26)"));
    UnreadPathsNote* note = w.incompleteLists();
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains("Nicht vollständig lesbare Einträge: 1"));
    QVERIFY2(note->toolTip().contains(download), qPrintable(note->toolTip()));
    // Unreadable folders and incomplete lists use separate notes, and only the second one is shown
    // here.
    QVERIFY(!w.failedFolders()->isVisible());
    QVERIFY(w.grab().save(QStringLiteral(QEN_TEST_OUTPUT_DIR "/incompletelists.png")));

    w.resultList()->selectRow(0);
    // Answers the confirmation with Return, so the removal goes ahead.
    ModalAnswers yes({Qt::Key_Return});
    w.iADSDelClick();
    QVERIFY(workToTheEnd(w));
    QCOMPARE(yes.texts.size(), 1);
    // getxattr returns a negative value once the attribute no longer exists on the file.
    QVERIFY(getxattr(QFile::encodeName(download).constData(), "user.Zone.Identifier", nullptr, 0) < 0);

    w.ToolButton1Click();
    QVERIFY(!note->isVisible());
}

void TestMainWindow::cutTextsShowWholeRowAsTooltip()
{
    // At the window's default width a long path is cut: its row's tooltip shows the whole path and streams.
    QTemporaryDir tree;
    // A 60-character name makes the path too long for the name column at the default width.
    const QString longName = tree.path() + "/" + QString(60, 'n') + ".txt";
    writeFile(longName, "1");
    setStream(longName, "user.Zone.Identifier", zoneIdentifier);
    setStream(longName, "user.Second", "22");
    TfrmQuarvent w(QStringList{tree.path()});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), tree.path());
    QVERIFY(searchToTheEnd(w));
    QCOMPARE(w.model()->rowCount(), 1);
    ResultView* list = w.resultList();
    // Hides any open tooltip first, so a tooltip seen afterwards comes from this help event. The
    // event is sent to the viewport at the cell's centre, as a hover would send it.
    const auto hover = [&](int column) {
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
        const QPoint at = list->visualRect(w.model()->index(0, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
    };
    hover(ResultModel::ColName);
    QTRY_VERIFY(QToolTip::isVisible());
    const QString streams = w.model()->index(0, ResultModel::ColStreams).data().toString();
    QVERIFY(streams.contains("Second (2)") && streams.contains("Zone.Identifier (26)"));
    // The tooltip is HTML, so it is turned into plain text before it is compared with the full
    // path, a newline and the streams text.
    QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), longName + '\n' + streams);
    hover(ResultModel::ColSize);  // "1" fits
    // The 50 ms wait gives a tooltip time to appear, so its absence is meaningful.
    QTest::qWait(50);
    QVERIFY(!QToolTip::isVisible());
}

void TestMainWindow::headerClickSortsAndKeepsSelection()
{
    auto w = searchedWindow();
    QVERIFY(w);
    QHeaderView* header = w->resultList()->horizontalHeader();
    // Clicks 5 px inside the column's header section, at half the header height.
    const auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    const auto fileNames = [&] {
        std::vector<std::string> names;
        for (int row = 0; row < w->store()->Count(); ++row)
            names.push_back((*w->store())[row].FileName);
        return names;
    };
    // Compares each pair of neighbouring names without regard to case. Ascending order fails on
    // any pair with r > 0, and descending order fails on any pair with r < 0.
    const auto ordered = [&](bool ascending) {
        const std::vector<std::string> names = fileNames();
        for (size_t i = 1; i < names.size(); ++i) {
            const int r = CompareTextIgnoreCase(names[i - 1], names[i]);
            if (ascending ? r > 0 : r < 0)
                return false;
        }
        return true;
    };

    // The row is selected before sorting, so the checks at the end show that the selection and the
    // pane follow the entry.
    w->resultList()->selectRow(1);
    const std::string chosen = (*w->store())[1].FileName;
    const QStringList paneBefore = [&] {
        QStringList lines;
        for (int i = 0; i < w->streamList()->count(); ++i)
            lines << w->streamList()->item(i)->text();
        return lines;
    }();

    click(ResultModel::ColName);  // the first click on "Dateien" sorts descending
    QVERIFY(ordered(false));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    click(ResultModel::ColName);
    QVERIFY(ordered(true));
    click(ResultModel::ColSize);  // another column starts ascending
    // The sizes are 0 for sub, 7 for empty_first.bin ("content") and 1234 for a.txt, so ascending
    // order gives 0, 7, 1234.
    QVERIFY((*w->store())[0].Size <= (*w->store())[1].Size && (*w->store())[1].Size <= (*w->store())[2].Size);
    click(ResultModel::ColSize);
    // The descending click leaves 1234 first and 0 last.
    QVERIFY((*w->store())[0].Size >= (*w->store())[2].Size);

    // The entry stays selected wherever it went, and the pane keeps what it showed.
    const QModelIndexList selected = w->resultList()->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE((*w->store())[selected.front().row()].FileName, chosen);
    QCOMPARE(w->resultList()->currentIndex().row(), selected.front().row());
    QCOMPARE(w->streamList()->count(), paneBefore.size());
    QCOMPARE(w->streamList()->item(0)->text(), paneBefore.front());
    QCOMPARE(w->model()->rowCount(), 3);
}

void TestMainWindow::typingFindsRow()
{
    auto w = searchedWindow();
    QVERIFY(w);
    ResultView* list = w->resultList();
    list->setFocus();
    list->selectRow(0);
    // Upper case finds the lower-case path; the keys go in one run, so they form one search.
    const QString typed = (sub_ + "/EMPTY").toUpper();
    QTest::keyClicks(list, typed);
    QCOMPARE(list->currentIndex().row(), rowOf(*w, emptyFirst_));
    QCOMPARE(list->selectionModel()->selectedRows().size(), 1);

    // After the typing pause a new search starts after the current row and wraps round.
    QTest::qWait(QApplication::keyboardInputInterval() + 100);
    const int before = list->currentIndex().row();
    QTest::keyClicks(list, QStringLiteral("/"));
    // "/" begins every path, so the next row matches; with 3 rows, a search from row 2 wraps to
    // row 0.
    QCOMPARE(list->currentIndex().row(), (before + 1) % 3);
}

void TestMainWindow::selectingRowFillsPane()
{
    auto w = searchedWindow();
    QVERIFY(w);
    w->resultList()->selectRow(rowOf(*w, a_));
    QListWidget* lines = w->streamList();
    QCOMPARE(lines->count(), 1);
    QCOMPARE(lines->item(0)->text(),
             "Stream # 1        26 Bytes alternate data - " + a_ + ":Zone.Identifier:$DATA");
    QVERIFY(lines->selectedItems().isEmpty());
    QVERIFY(paneRead(*w));
    QCOMPARE(w->hexDump()->DataSize(), 26);
    QVERIFY(w->hexDump()->isEnabled());

    // A folder's stream is read through the folder's path without its trailing separator.
    w->resultList()->selectRow(rowOf(*w, sub_ + '/'));
    QCOMPARE(lines->count(), 1);
    QCOMPARE(lines->item(0)->text(),
             "Stream # 1         5 Bytes alternate data - " + sub_ + ":Folder.Note:$DATA");
    QVERIFY(paneRead(*w));
    QCOMPARE(w->hexDump()->DataSize(), 5);
    QVERIFY(w->hexDump()->isEnabled());
}

void TestMainWindow::paneForEmptyFirstStreamAndVanishedStream()
{
    auto w = searchedWindow();
    QVERIFY(w);
    w->resultList()->selectRow(rowOf(*w, emptyFirst_));
    QListWidget* lines = w->streamList();
    // The pane shows the first stream, A.Empty, which has 0 bytes, so the hex dump stays disabled.
    QCOMPARE(lines->count(), 2);
    QCOMPARE(lines->item(0)->text(),
             "Stream # 1         0 Bytes alternate data - " + emptyFirst_ + ":A.Empty:$DATA");
    QVERIFY(paneRead(*w));
    QCOMPARE(w->hexDump()->DataSize(), 0);
    QVERIFY(!w->hexDump()->isEnabled());

    // A line, by mouse or keys, shows its own stream.
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(lines->item(1)).center());
    QVERIFY(paneRead(*w));
    QCOMPARE(w->hexDump()->DataSize(), 4);
    QVERIFY(w->hexDump()->isEnabled());
    lines->setFocus();
    QTest::keyClick(lines, Qt::Key_Up);
    QCOMPARE(lines->currentRow(), 0);
    QVERIFY(paneRead(*w));
    QCOMPARE(w->hexDump()->DataSize(), 0);
    QVERIFY(!w->hexDump()->isEnabled());

    // A stream gone from the disk shows nothing, and no message.
    QVERIFY(removexattr(QFile::encodeName(emptyFirst_).constData(), "user.B.Data") == 0);
    QTest::keyClick(lines, Qt::Key_Down);
    QCOMPARE(lines->currentRow(), 1);
    QVERIFY(paneRead(*w));
    QCOMPARE(w->hexDump()->DataSize(), 0);
    QVERIFY(!w->hexDump()->isEnabled());
    // The stream is put back because later tests search the same shared tree.
    setStream(emptyFirst_, "user.B.Data", "data");
}

void TestMainWindow::severalSelectedRows()
{
    auto w = searchedWindow();
    QVERIFY(w);
    QTableView* list = w->resultList();
    const int a = rowOf(*w, a_);
    const int sub = rowOf(*w, sub_ + '/');
    list->selectRow(a);
    // Ctrl+click adds the folder row to the selection, and the pane shows the streams of the row
    // just clicked.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(w->model()->index(sub, 0)).center());
    QCOMPARE(list->selectionModel()->selectedRows().size(), 2);
    QVERIFY(w->streamList()->item(0)->text().endsWith(sub_ + ":Folder.Note:$DATA"));

    // Taking the selection off one of them empties the pane.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(w->model()->index(a, 0)).center());
    QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(w->streamList()->count(), 0);
    QCOMPARE(w->hexDump()->DataSize(), 0);
}

void TestMainWindow::cancelFromProgressWindow_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Abbrechen") << false;
    QTest::newRow("close box") << true;
}

void TestMainWindow::cancelFromProgressWindow()
{
    QFETCH(bool, closeBox);
    QTemporaryDir many;
    // Each of the 40 folders carries a stream, so each is a hit.
    for (int i = 0; i < 40; ++i) {
        const QString folder = many.path() + QStringLiteral("/d%1").arg(i);
        QVERIFY(QDir().mkdir(folder));
        setStream(folder, "user.Note", "x");
    }
    MessageCatcher messages;
    TfrmQuarvent w(QStringList{many.path()});
    w.show();
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), many.path());

    bool progressSeen = false;
    bool stayedOpen = false;
    // A zero-delay timer fires the next time the event loop runs, which happens inside
    // searchToTheEnd while the search is on. If no progress window exists by then, the flags stay
    // false and the checks below fail.
    QTimer::singleShot(0, &w, [&] {  // runs while the search is on
        TFormProgress* progress = w.SearchProgress();
        if (!progress)
            return;
        // While the search runs, the progress window is shown and usable and the main window is
        // disabled.
        progressSeen = progress->isVisible() && progress->isEnabled() && !w.isEnabled();
        if (closeBox) {
            progress->close();
            // The close request is refused while the search winds down, so the progress window
            // stays visible.
            stayedOpen = progress->isVisible();
        } else {
            auto* button = progress->findChild<QPushButton*>();
            button->click();
            // After the click the button is disabled, so a second cancel cannot be sent.
            stayedOpen = !button->isEnabled();
        }
        QVERIFY(progress->Cancelled);
    });
    QVERIFY(searchToTheEnd(w));

    QVERIFY(progressSeen);
    QVERIFY(stayedOpen);
    QVERIFY(!w.Searching() && !w.SearchProgress() && w.isEnabled());
    // The scan runs on while the click is on its way and may be through these few folders by
    // then; that it stops early is shown on a scan that hangs (test_stalledscan).
    QCOMPARE(w.model()->rowCount(), w.store()->Count());
}

void TestMainWindow::closingDuringSearch()
{
    MessageCatcher messages;
    TfrmQuarvent w(QStringList{root_});
    w.show();
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), root_);
    bool refused = false;
    // Closing is requested from inside the search. The window stays visible and the search
    // continues, and the close takes effect once the search has ended.
    QTimer::singleShot(0, &w, [&] {
        w.close();
        refused = w.isVisible() && w.Searching();
    });
    QVERIFY(searchToTheEnd(w));
    QVERIFY(refused);
    QVERIFY(!w.isVisible());
    QVERIFY(!w.Searching());
    // After the close has gone through, the window has dropped its result store, raised no notice
    // and written its settings file.
    QVERIFY(!w.store());
    QVERIFY(messages.texts.isEmpty());
    QVERIFY(QFile::exists(settingsFilePath()));
}

void TestMainWindow::progressLabelDuringSearch()
{
    // Every 10th report of the walk shows its folder; a short walk never replaces "Ordner".
    for (const int folders : {0, 30}) {
        QTemporaryDir tree;
        for (int i = 0; i < folders; ++i)
            QVERIFY(QDir(tree.path()).mkdir(QStringLiteral("d%1").arg(i)));
        MessageCatcher messages;
        TfrmQuarvent w(QStringList{tree.path()});
        w.show();
        QTRY_COMPARE(w.folderTree()->SelectedFolder(), tree.path());
        QSignalSpy finished(&w, &TfrmQuarvent::searchFinished);
        w.Button1Click();
        // The scan's reports come through the event loop, which has not run yet.
        TFormProgress* progress = w.SearchProgress();
        QVERIFY(progress);
        // The starting text is recorded before connecting to the signal, so the first entry is
        // what the window showed before any report.
        QStringList shown{progress->shownText()};
        connect(progress, &TFormProgress::shownTextChanged, &w, [&](const QString& text) { shown << text; });
        QVERIFY(finished.wait(60000));
        QCOMPARE(shown.front(), QStringLiteral("Ordner"));
        if (folders == 0)
            QCOMPARE(shown, QStringList{"Ordner"});
        else
            QVERIFY2(shown.size() > 1 && shown.back().startsWith(tree.path()), qPrintable(shown.join('|')));
    }
}

void TestMainWindow::progressWindow()
{
    TFormProgress progress(nullptr);
    QCOMPARE(progress.windowTitle(), QStringLiteral(" Alternate Data Streams suche"));
    // The progress window has a fixed size of 376 by 210, and the title label must fit inside that
    // width.
    QCOMPARE(progress.size(), QSize(376, 210));
    QCOMPARE(progress.shownText(), QStringLiteral("Ordner"));
    QLabel* title = nullptr;
    for (QLabel* label : progress.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Alternate Data Streams suche"))
            title = label;
    QVERIFY(title && title->geometry().right() < 376);
    // The path is 1 + 20 × 19 + 4 = 385 characters long. That is too long for the label, so it is
    // cut in the middle with an ellipsis and keeps its start and its end.
    const QString path = "/" + QStringLiteral("verylongfoldername/").repeated(20) + "end/";
    progress.ShowPath(path);
    QVERIFY(progress.shownText().contains(QChar(0x2026)));
    QVERIFY(progress.shownText().startsWith("/verylong"));
    QVERIFY(progress.shownText().endsWith("end/"));
    // A path that fits is shown in full, with no ellipsis.
    progress.ShowPath(QStringLiteral("/short/"));
    QCOMPARE(progress.shownText(), QStringLiteral("/short/"));
    QVERIFY(progress.grab().save(QStringLiteral(QEN_TEST_OUTPUT_DIR "/progress.png")));
}

void TestMainWindow::progressWindowAboveOursOnly()
{
    // The progress window belongs to our window (above it, with it), never above other programs'.
    TfrmQuarvent w(QStringList{root_});
    w.show();
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), root_);
    bool checked = false;
    // Runs inside the search, while the progress window exists.
    QTimer::singleShot(0, &w, [&] {
        TFormProgress* progress = w.SearchProgress();
        QVERIFY(progress && progress->isWindow());
        QCOMPARE(progress->parentWidget(), &w);
        QVERIFY(!(progress->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(progress->windowModality(), Qt::NonModal);
        checked = true;
    });
    QVERIFY(searchToTheEnd(w));
    QVERIFY(checked);
}

void TestMainWindow::settingsRoundTrip()
{
    {
        TfrmQuarvent w(QStringList{root_});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(w.folderTree()->SelectedFolder(), root_);
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The window ends up 440 high rather than the 443 asked for, and 440 is both the height
        // written to Bounds and the height restored.
        w.setGeometry(100, 50, 800, 443);
        // The lower pane's parent is the splitter whose sizes set the pane height that is stored
        // as pnl2.
        auto* splitter = qobject_cast<QSplitter*>(w.lowerPane()->parentWidget());
        splitter->setSizes({200, 150});
        const int paneHeight = w.lowerPane()->height();
        // F2 hides the folder panel, which is stored as F2=0.
        QTest::keyClick(&w, Qt::Key_F2);
        QVERIFY(w.folderPanel()->isHidden());
        // Closing the window writes the settings that the next lines read back.
        w.close();

        TMemIniFile ini(settingsFilePath());
        QCOMPARE(ini.ReadString("Form1", "Bounds", ""), QStringLiteral("100;50;800;440;0;"));
        QCOMPARE(ini.ReadString("Form1", "Path", ""), root_);
        QCOMPARE(ini.ReadString("Form1", "F2", ""), QStringLiteral("0"));
        QCOMPARE(ini.ReadInteger("Form1", "pnl2", 0), paneHeight);
    }
    // Without a folder argument the stored path and layout come back.
    TfrmQuarvent w(QStringList{});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE(w.folderTree()->SelectedFolder(), root_);
    QVERIFY(w.folderPanel()->isHidden());
    QCOMPARE(w.geometry(), QRect(100, 50, 800, 440));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // F2 toggles the panel back on, so the restored hidden state is only a starting point.
    QTest::keyClick(&w, Qt::Key_F2);
    QVERIFY(!w.folderPanel()->isHidden());
}

void TestMainWindow::startFolderThatIsNone()
{
    // The argument names a file, or nothing: the window says so, and selects the folder of the
    // last run.
    {
        // Opening and closing a window on sub_ stores sub_ as the last folder used.
        TfrmQuarvent w(QStringList{sub_});
        QVERIFY(w.close());
    }
    // One argument names a file and the other a path that does not exist. Both lead to the same
    // notice and select the stored folder.
    for (const QString& argument : {a_, root_ + "/gone"}) {
        MessageCatcher messages;
        TfrmQuarvent w(QStringList{argument});
        w.show();
        QTRY_COMPARE(messages.texts.size(), 1);
        QVERIFY2(messages.texts.front().contains(
                     "Der Ordner aus der Befehlszeile ist nicht vorhanden oder kein "
                     "Ordner:\n"
                     + argument + "\nGewählt ist der zuletzt benutzte Ordner:\n" + sub_),
                 qPrintable(messages.texts.front()));
        QCOMPARE(w.folderTree()->SelectedFolder(), sub_);
    }
}

void TestMainWindow::folderOfALaterStart()
{
    // Handed over by a later start: selected, and the results of the folder searched before go.
    auto w = searchedWindow();
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), 3);
    MessageCatcher messages;
    // Opening a folder selects it and drops the old results without any notice.
    w->openFolder(sub_);
    QCOMPARE(w->folderTree()->SelectedFolder(), sub_);
    QCOMPARE(w->model()->rowCount(), 0);
    QCOMPARE(messages.texts, QStringList());
    QVERIFY(searchToTheEnd(*w));
    const int subRows = w->model()->rowCount();
    QVERIFY(subRows > 0);

    // Not a folder: said, and nothing changes.
    w->openFolder(a_);
    QTRY_COMPARE(messages.texts.size(), 1);
    QVERIFY2(messages.texts.front().contains(a_ + "\nDie Auswahl im Ordnerbaum bleibt."),
             qPrintable(messages.texts.front()));
    QCOMPARE(w->folderTree()->SelectedFolder(), sub_);
    QCOMPARE(w->model()->rowCount(), subRows);

    // While a search runs, its rows stay and come in full; the folder is selected for the next.
    QSignalSpy finished(w.get(), &TfrmQuarvent::searchFinished);
    // The search runs on sub_. Opening root_ during it changes only the selection, and the sub_
    // rows arrive in full.
    w->Button1Click();
    QVERIFY(w->Searching());
    w->openFolder(root_);
    QCOMPARE(w->folderTree()->SelectedFolder(), root_);
    QVERIFY(finished.wait(60000));
    QCOMPARE(w->model()->rowCount(), subRows);
}

void TestMainWindow::oversizedPanesFitTheWindow()
{
    // A tree wider and a lower pane higher than any window, the tree hidden: the list keeps its
    // room, and closing writes sizes that fit the window, not the file's.
    writeFile(settingsFilePath(), "[Form1]\nBounds=100;50;800;440;0;\nF2=0\nShellTreeWidth=2147483647\n"
                                  "pnl2=2147483647\n");
    {
        TfrmQuarvent w(QStringList{root_});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.folderPanel()->isHidden());
        // The list keeps at least its minimum height, and the lower pane stays smaller than the
        // window.
        QVERIFY(w.resultList()->height() >= w.resultList()->minimumHeight());
        QVERIFY(w.lowerPane()->height() < w.height());
        QTest::keyClick(&w, Qt::Key_F2);  // the tree comes back beside the list
        QTRY_VERIFY(w.folderPanel()->isVisible());
        QVERIFY(w.folderPanel()->width() < w.width());
        QVERIFY(w.resultList()->isVisible() && w.resultList()->width() > 0);
        QTest::keyClick(&w, Qt::Key_F2);
        QVERIFY(w.close());
    }
    TMemIniFile ini(settingsFilePath());
    const int treeWidth = ini.ReadInteger("Form1", "ShellTreeWidth", -1);
    const int paneHeight = ini.ReadInteger("Form1", "pnl2", -1);
    // The values written on closing fit the 800 by 440 window, rather than repeating the INT_MAX
    // values from the file.
    QVERIFY2(treeWidth >= 0 && treeWidth <= 800, qPrintable(QString::number(treeWidth)));
    QVERIFY2(paneHeight >= 0 && paneHeight <= 440, qPrintable(QString::number(paneHeight)));
}

void TestMainWindow::unusableSettingsFolder()
{
    // The settings folder cannot be made (a file is in its way): the window still opens with
    // its design, searches, and closes.
    QTemporaryFile blocker;
    QVERIFY(blocker.open());
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(blocker.fileName()));
    {
        MessageCatcher messages;
        TfrmQuarvent w(QStringList{root_});
        w.show();
        // 745 by 440 is the window's design size, used when no settings can be read.
        QCOMPARE(w.geometry().size(), QSize(745, 440));
        QTRY_COMPARE(w.folderTree()->SelectedFolder(), root_);
        QVERIFY(searchToTheEnd(w));
        QCOMPARE(w.model()->rowCount(), 3);
        QVERIFY(w.close());
    }
    // The old value is put back, so later tests write their settings into config_ again.
    qputenv("XDG_CONFIG_HOME", saved);
}

void TestMainWindow::settingsFileThatIsAFifo()
{
    // The window comes up with its design, says once that the settings are not used, and
    // leaves the FIFO as it is at closing.
    const QByteArray fifo = QFile::encodeName(settingsFilePath());
    // A FIFO is placed where the settings file belongs.
    QVERIFY(mkfifo(fifo.constData(), 0600) == 0);
    {
        MessageCatcher messages;
        TfrmQuarvent w(QStringList{});
        w.show();
        QCOMPARE(w.geometry().size(), QSize(745, 440));
        QTRY_COMPARE(messages.texts.size(), 1);
        QVERIFY(messages.texts.front().contains("Die Einstellungsdatei ist keine gewöhnliche Datei"));
        QVERIFY(w.close());
        // The window waits after closing to show that the close raises no second notice.
        QTest::qWait(100);
        QCOMPARE(messages.texts.size(), 1);
    }
    struct stat st {};
    // lstat is used so the check looks at the path itself; it still names a FIFO after the close.
    QVERIFY(lstat(fifo.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
    QFile::remove(settingsFilePath());
}

void TestMainWindow::hints()
{
    TfrmQuarvent w(QStringList{root_});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAction* showHint = nullptr;
    // Every top-level menu is searched for the item by its text.
    for (QAction* menu : w.menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            if (item->text() == QStringLiteral("Hinweise am Mauszeiger"))
                showHint = item;
    // Hints at the mouse pointer are switched on by default.
    QVERIFY(showHint && showHint->isChecked());

    const QString hint = QStringLiteral("Die Ordner Auswahl für die Suche");
    QWidget* tree = w.folderTree();
    // An enter event followed by a tooltip help event at (5, 5) stands for the mouse resting on
    // the folder tree.
    const auto hover = [&] {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), tree->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(tree, &enter);
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), tree->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(tree, &help);
    };
    hover();
    QCOMPARE(w.statusBar()->currentMessage(), hint);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hint);

    // Off: no tooltips, but the status bar still shows the hint.
    showHint->trigger();
    QVERIFY(!showHint->isChecked());
    // The message is cleared before hovering again, so finding the hint afterwards proves it was
    // shown again.
    w.statusBar()->clearMessage();
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    hover();
    QCOMPARE(w.statusBar()->currentMessage(), hint);
    QTest::qWait(50);
    // After 50 ms no tooltip has appeared, so turning hints off stops the tooltips while the
    // status-bar hint stays.
    QVERIFY(!QToolTip::isVisible());
}

void TestMainWindow::screenshot()
{
    auto w = searchedWindow();
    QVERIFY(w);
    w->resize(1000, 620);
    w->resultList()->selectRow(rowOf(*w, a_));
    // The wait gives the resized window and the filled pane time to paint before the grab.
    QTest::qWait(100);
    const QString file = QStringLiteral(QEN_TEST_OUTPUT_DIR "/mainwindow.png");
    QVERIFY(w->grab().save(file));
}

// Creates the application object and runs every private slot, calling init before each one.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
