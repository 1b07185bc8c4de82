// The actions on the result list's rows, in the window, on temporary trees with real named streams:
// removing Zone.Identifier streams, deleting to the trash (complete and incomplete), the pop-up
// menu's enabling and hints, the keys, opening a file, and the file manager's D-Bus interface.
//
// Everything the desktop provides is the test's own: a temporary home (trash, applications for
// text files and for folders, MIME defaults) and a private session bus (dbus-run-session, started
// by the test itself) on which a small stand-in answers as the file manager.
#include <QtTest>

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "engine/mfsADS.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Unprivileged.h"
#include "tests/ui/SearchedWindow.h"
#include "ui/FileActions.h"
#include "ui/ShellTree.h"
#include "ui/Unit1.h"
#include "ui/WorkProgress.h"
#include "ui/results/ResultModel.h"

namespace {

// The searched window with the keyboard in the result list.
std::unique_ptr<TfrmQuarvent> searched(const QString& folder)
{
    auto w = searchedWindow(folder);
    if (w)
        w->resultList()->setFocus();
    return w;
}

const QByteArray zoneIdentifier = "[ZoneTransfer]\r\nZoneId=3\r\n";

// File names are given their types by the system's MIME database (shared-mime-info).
bool haveMimeDatabase() { return QFile::exists("/usr/share/mime/globs2"); }

bool hasStream(const QString& path, const char* name)
{
    return getxattr(QFile::encodeName(path).constData(), name, nullptr, 0) >= 0;
}

QByteArray contentHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Answers on the bus as the file manager (org.freedesktop.FileManager1) and keeps the calls.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList calls;  // "method uri…|startup id"

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        calls << QStringLiteral("ShowItems ") + uris.join(' ') + '|' + startupId;
    }
    void ShowItemProperties(const QStringList& uris, const QString& startupId)
    {
        calls << QStringLiteral("ShowItemProperties ") + uris.join(' ') + '|' + startupId;
    }
    void ShowFolders(const QStringList& uris, const QString& startupId)
    {
        calls << QStringLiteral("ShowFolders ") + uris.join(' ') + '|' + startupId;
    }
};

}  // namespace

class TestFileActions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void removesZoneIdentifiers();
    void zoneRemovalFailuresAreListed();
    void removesEverySpelling();
    void sortsKeepTheChosenEntries();
    void declinedConfirmationsChangeNothing();
    void deletesToTrash();
    void stoppedDeletion();
    void incompleteDeletion();
    void neverThroughAFolderSwappedForALink();
    void popupEnablingAndHints();
    void keys();
    void openWithProgram();
    void fileManagerCalls();
    void withoutFileManager();

private:
    // A window on `folder` with its search run.
    static int rowOf(TfrmQuarvent& w, const QString& path);
    static QList<int> selectedRows(TfrmQuarvent& w);
    static void select(TfrmQuarvent& w, const QList<int>& rows);

    QTemporaryDir home_;
    QString dataHome_;
};

void TestFileActions::initTestCase()
{
    QVERIFY(home_.isValid());
    QApplication::setQuitOnLastWindowClosed(false);
    SetCountdownTickForTesting(200);  // a notice nobody answers still ends soon

    // A home of the test's own: settings, trash, applications and MIME defaults. Applications come
    // from it alone; the MIME database (names to types) is the system's.
    dataHome_ = home_.path() + "/data";
    const QString config = home_.path() + "/config";
    const QString system = home_.path() + "/system";
    QVERIFY(QDir().mkpath(dataHome_ + "/applications") && QDir().mkpath(config) && QDir().mkpath(system));
    QVERIFY(QFile::link("/usr/share/mime", system + "/mime"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(system));
    // Two programs for text files, the first the default, and one for folders, where no file
    // manager answers on the bus; each writes down what it was given.
    for (const auto& [id, name, type] :
         {std::tuple{"viewer", "Viewer", "text/plain"}, std::tuple{"other", "Other", "text/plain"},
          std::tuple{"folders", "Folders", "inode/directory"}}) {
        const QByteArray program = QFile::encodeName(home_.path()) + "/bin/" + id;
        writeFile(QFile::decodeName(program),
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + program + ".opened'\n");
        QVERIFY(chmod(program.constData(), 0755) == 0);
        writeFile(dataHome_ + "/applications/qen-test-" + id + ".desktop",
                  "[Desktop Entry]\nType=Application\nName=Qen Test " + QByteArray(name) + "\nExec='"
                      + program + "' %f\nMimeType=" + type + ";\n");
    }
    writeFile(config + "/mimeapps.list", "[Default Applications]\ntext/plain=qen-test-viewer.desktop\n"
                                         "inode/directory=qen-test-folders.desktop\n");

    // The trash must take files from "nobody" too (see Unprivileged).
    QVERIFY(chmod(QFile::encodeName(home_.path()).constData(), 0755) == 0);
    QVERIFY(chmod(QFile::encodeName(dataHome_).constData(), 0777) == 0);
}

int TestFileActions::rowOf(TfrmQuarvent& w, const QString& path)
{
    for (int row = 0; row < w.model()->rowCount(); ++row)
        if (QFile::decodeName(QByteArray::fromStdString((*w.store())[row].FileName)) == path)
            return row;
    return -1;
}

QList<int> TestFileActions::selectedRows(TfrmQuarvent& w)
{
    QList<int> rows;
    for (const QModelIndex& index : w.resultList()->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TestFileActions::select(TfrmQuarvent& w, const QList<int>& rows)
{
    QItemSelectionModel* selection = w.resultList()->selectionModel();
    selection->clearSelection();
    for (const int row : rows)
        selection->select(w.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TestFileActions::removesZoneIdentifiers()
{
    QTemporaryDir tree;
    const QString readOnly = tree.path() + "/read only.txt";
    const QString other = tree.path() + "/no zone.txt";
    const QString folder = tree.path() + "/folder";
    const QString unselected = tree.path() + "/unselected.txt";
    writeFile(readOnly, "the file's own data");
    setStream(readOnly, "user.Zone.Identifier", zoneIdentifier);
    setStream(readOnly, "user.Other", "keep");
    writeFile(other, "x");
    setStream(other, "user.Other", "keep");
    QVERIFY(QDir().mkdir(folder));
    setStream(folder, "user.Zone.Identifier", zoneIdentifier);
    writeFile(unselected, "y");
    setStream(unselected, "user.Zone.Identifier", zoneIdentifier);
    QVERIFY(chmod(QFile::encodeName(readOnly).constData(), 0444) == 0);
    const QByteArray hashBefore = contentHash(readOnly);

    auto w = searched(tree.path());
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), 4);
    const QString otherBefore =
        w->model()->index(rowOf(*w, other), ResultModel::ColStreams).data().toString();
    select(*w, {rowOf(*w, readOnly), rowOf(*w, other), rowOf(*w, folder + '/')});

    ModalAnswers answers({Qt::Key_Return});
    w->iADSDelClick();
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY(
        answers.texts.front().contains("Gelöschte Streams können nicht wieder\nhergestellt werden, landen "
                                       "also nicht im\nPapierkorb!\n\nSollen die Streams wirklich gelöscht "
                                       "werden?"));
    QVERIFY(answers.texts.front().contains("Bitte bestätigen Sie"));

    QVERIFY(!hasStream(readOnly, "user.Zone.Identifier"));
    QVERIFY(hasStream(readOnly, "user.Other"));
    QCOMPARE(modeOf(readOnly), mode_t(0444));
    QCOMPARE(contentHash(readOnly), hashBefore);
    QVERIFY(hasStream(other, "user.Other"));
    QVERIFY(!hasStream(folder, "user.Zone.Identifier"));
    QVERIFY(hasStream(unselected, "user.Zone.Identifier"));
    QCOMPARE(w->statusBar()->currentMessage(),
             QStringLiteral("Zone.Identifier entfernt: 2, nicht entfernt: 0"));

    // The rows show what is left: the folder had nothing else and leaves the list; the read-only
    // file keeps its other stream, shown in its row.
    QCOMPARE(w->model()->rowCount(), 3);
    QCOMPARE(rowOf(*w, folder + '/'), -1);
    QCOMPARE(w->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien 3"));
    const QString readOnlyStreams =
        w->model()->index(rowOf(*w, readOnly), ResultModel::ColStreams).data().toString();
    QVERIFY2(readOnlyStreams.contains("Other") && !readOnlyStreams.contains("Zone.Identifier"),
             qPrintable(readOnlyStreams));
    QCOMPARE(w->model()->index(rowOf(*w, other), ResultModel::ColStreams).data().toString(), otherBefore);
    QVERIFY(w->model()
                ->index(rowOf(*w, unselected), ResultModel::ColStreams)
                .data()
                .toString()
                .contains("Zone.Identifier"));
    // A selected row left the list: the stream pane, which showed one of them, is empty.
    QCOMPARE(w->streamList()->count(), 0);
    select(*w, {rowOf(*w, readOnly)});
    QCOMPARE(w->streamList()->count(), 1);
    QVERIFY(w->streamList()->item(0)->text().contains(":Other"));
    QVERIFY(w->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(w->focusWidget(), w->resultList());  // the keys go on to the list
    QCOMPARE(w->findChildren<WorkProgress*>().size(), 0);

    // Rows none of which carries the stream: a notice says so, and nothing is asked.
    select(*w, {rowOf(*w, other), rowOf(*w, readOnly)});
    w->iADSDelClick();
    QCOMPARE(answers.texts.size(), 2);
    QVERIFY2(answers.texts[1].contains("Keiner der markierten Einträge trägt einen Stream Zone.Identifier."),
             qPrintable(answers.texts[1]));
    QVERIFY(hasStream(other, "user.Other") && hasStream(readOnly, "user.Other"));
}

void TestFileActions::zoneRemovalFailuresAreListed()
{
    // One file whose stream the user may not remove (root's, while the user is "nobody"), one that
    // went since the search, one whose stream goes: one notice names the first two with the reason.
    if (geteuid() != 0)
        QSKIP("a file whose stream the user may not remove needs root to make it");
    QTemporaryDir tree;
    QVERIFY(chmod(QFile::encodeName(tree.path()).constData(), 0777) == 0);
    const QString foreign = tree.path() + "/a foreign.txt";
    const QString vanished = tree.path() + "/b vanished.txt";
    const QString own = tree.path() + "/c own.txt";
    for (const QString& file : {foreign, vanished, own}) {
        writeFile(file, "data");
        setStream(file, "user.Zone.Identifier", zoneIdentifier);
    }
    const passwd* nobody = getpwnam("nobody");
    QVERIFY(nobody);
    QVERIFY(chown(QFile::encodeName(own).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
    auto w = searched(tree.path());
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), 3);
    QVERIFY(QFile::remove(vanished));
    w->fileActions()->markAll();

    ModalAnswers answers({Qt::Key_Return, Qt::Key_Return});
    {
        Unprivileged asNobody;  // the work's thread starts as this one is then
        w->iADSDelClick();
    }
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(answers.texts.size(), 2);
    const QString notice = answers.texts[1];
    QVERIFY2(notice.contains("Der Stream Zone.Identifier konnte bei diesen Dateien nicht entfernt werden:"),
             qPrintable(notice));
    QVERIFY2(notice.contains(QRegularExpression(QRegularExpression::escape(foreign) + ": .*"
                                                + QString::fromLocal8Bit(strerror(EACCES)))),
             qPrintable(notice));
    QVERIFY2(notice.contains(QRegularExpression(QRegularExpression::escape(vanished) + ": .*"
                                                + QString::fromLocal8Bit(strerror(ENOENT)))),
             qPrintable(notice));
    QVERIFY(!notice.contains(own));
    QCOMPARE(w->statusBar()->currentMessage(),
             QStringLiteral("Zone.Identifier entfernt: 1, nicht entfernt: 2"));
    QVERIFY(hasStream(foreign, "user.Zone.Identifier"));
    QVERIFY(!hasStream(own, "user.Zone.Identifier"));
    // The foreign file keeps its row and its stream; the others have none left.
    QCOMPARE(w->model()->rowCount(), 1);
    QCOMPARE(rowOf(*w, foreign), 0);
    QVERIFY(w->model()->index(0, ResultModel::ColStreams).data().toString().contains("Zone.Identifier"));
    QCOMPARE(w->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien 1"));
}

void TestFileActions::removesEverySpelling()
{
    // A file on a Samba share's folder, marked both by a local program and through the share
    // (Samba's spelling, with its terminating NUL): both must go, so that neither side sees it.
    QTemporaryDir tree;
    const QString file = tree.path() + "/both.txt";
    writeFile(file, "data");
    setStream(file, "user.Zone.Identifier", zoneIdentifier);
    setStream(file, "user.DosStream.Zone.Identifier:$DATA", zoneIdentifier + '\0');
    setStream(file, "user.DosStream.Other:$DATA", QByteArray("keep") + '\0');
    auto w = searched(tree.path());
    QVERIFY(w);
    select(*w, {0});
    QCOMPARE(w->streamList()->count(), 3);
    ModalAnswers answers({Qt::Key_Return});
    w->iADSDelClick();
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY(!hasStream(file, "user.Zone.Identifier"));
    QVERIFY(!hasStream(file, "user.DosStream.Zone.Identifier:$DATA"));
    QVERIFY(hasStream(file, "user.DosStream.Other:$DATA"));
    // The row and the stream pane, which showed it, follow without being selected anew.
    QCOMPARE(w->model()->index(0, ResultModel::ColStreams).data().toString(), QStringLiteral("Other (4)"));
    QCOMPARE(w->streamList()->count(), 1);
    QVERIFY2(w->streamList()->item(0)->text().endsWith(file + ":Other:$DATA"),
             qPrintable(w->streamList()->item(0)->text()));
}

void TestFileActions::sortsKeepTheChosenEntries()
{
    // Enough rows for the list to scroll, each column in another order: names, dates, sizes,
    // attributes (read-only, hidden) and stream names all run differently through the files.
    QTemporaryDir tree;
    QStringList all;
    for (int i = 0; i < 40; ++i) {
        const QString name =
            QStringLiteral("%1file %2.txt").arg(i % 5 == 0 ? "." : "").arg(i, 2, 10, QChar('0'));
        all << tree.path() + '/' + name;
    }
    const QString invoice = tree.path() + "/Rechnung 2026.pdf";
    const QString photo = tree.path() + "/photo1.jpg";
    all << invoice << photo;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QByteArray path = QFile::encodeName(all[i]);
        writeFile(all[i], QByteArray(int((i * 37) % 101) * 10, 'x'));
        setStream(all[i],
                  QStringLiteral("user.S%1").arg((i * 13) % 31, 2, 10, QChar('0')).toUtf8().constData(),
                  QByteArray(int(i % 7), 'z'));
        const timespec times[2] = {{0, UTIME_OMIT}, {1600000000 + time_t((i * 7919) % 97) * 86400, 0}};
        QVERIFY(utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
        if (i % 3 == 0)
            QVERIFY(chmod(path.constData(), 0444) == 0);
    }
    auto w = searched(tree.path());
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), all.size());
    ResultView* list = w->resultList();
    const auto pathAt = [&](const QModelIndex& index) {
        return QFile::decodeName(QByteArray::fromStdString((*w->store())[index.row()].FileName));
    };

    // The photo, then the invoice with Ctrl: the invoice has the focus and fills the pane.
    list->scrollTo(w->model()->index(rowOf(*w, photo), 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(w->model()->index(rowOf(*w, photo), 0)).center());
    list->scrollTo(w->model()->index(rowOf(*w, invoice), 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(w->model()->index(rowOf(*w, invoice), 0)).center());
    QStringList picked{invoice, photo};
    picked.sort();
    QHeaderView* header = list->horizontalHeader();
    for (int column = 0; column < ResultModel::ColumnCount; ++column) {
        for (int click = 0; click < 2; ++click) {
            const QByteArray step = QStringLiteral("column %1, click %2").arg(column).arg(click + 1).toUtf8();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
            QStringList selected;
            for (const QModelIndex& index : list->selectionModel()->selectedRows())
                selected << pathAt(index);
            selected.sort();
            QVERIFY2(selected == picked, step.constData());
            QVERIFY2(pathAt(list->currentIndex()) == invoice, step.constData());
            QVERIFY2(list->viewport()->rect().contains(list->visualRect(list->currentIndex())),
                     step.constData());
            QVERIFY2(w->streamList()->count() == 1
                         && w->streamList()->item(0)->text().contains(" - " + invoice + ":S"),
                     step.constData());
        }
    }

    // Delete (and Yes): exactly the picked files go.
    ModalAnswers yes({Qt::Key_Return});
    QTest::keyClick(list, Qt::Key_Delete);
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(yes.texts.size(), 1);
    for (const QString& path : all)
        QVERIFY2(QFileInfo::exists(path) != picked.contains(path), qPrintable(path));
    QCOMPARE(w->model()->rowCount(), all.size() - 2);
}

void TestFileActions::declinedConfirmationsChangeNothing()
{
    QTemporaryDir tree;
    const QString file = tree.path() + "/file.txt";
    writeFile(file, "data");
    setStream(file, "user.Zone.Identifier", zoneIdentifier);
    auto w = searched(tree.path());
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), 1);

    {
        // No rows: no question at all.
        ModalAnswers none;
        w->iADSDelClick();
        w->iDeleteFileClick();
        QTest::qWait(60);
        QVERIFY(none.texts.isEmpty());
    }

    // No (Esc) to either question changes nothing.
    select(*w, {0});
    ModalAnswers no({Qt::Key_Escape, Qt::Key_Escape});
    w->iADSDelClick();
    w->iDeleteFileClick();
    QCOMPARE(no.texts.size(), 2);
    QVERIFY(no.texts[1].contains("Dateien können nicht immer in den Papierkorb\ngelöscht werden, sind also "
                                 "ggf. nicht wieder\nherzustellen!\n\nSollen die Dateien wirklich gelöscht "
                                 "werden?"));
    QVERIFY(hasStream(file, "user.Zone.Identifier"));
    QVERIFY(QFile::exists(file));
    QCOMPARE(w->model()->rowCount(), 1);
    QCOMPARE(selectedRows(*w), QList<int>{0});
}

void TestFileActions::deletesToTrash()
{
    QTemporaryDir tree;
    const QString kept = tree.path() + "/kept.txt";
    const QString gone = tree.path() + "/gone, with blank.txt";
    const QString folder = tree.path() + "/gone folder";
    for (const QString& file : {kept, gone}) {
        writeFile(file, "content of " + file.toUtf8());
        setStream(file, "user.Zone.Identifier", zoneIdentifier);
    }
    QVERIFY(QDir().mkdir(folder));
    setStream(folder, "user.Note", "n");
    writeFile(folder + "/inside.txt", "inside");
    setStream(folder + "/inside.txt", "user.Zone.Identifier", zoneIdentifier);
    const QByteArray hash = contentHash(gone);

    auto w = searched(tree.path());
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), 4);
    const int goneRow = rowOf(*w, gone);
    const int folderRow = rowOf(*w, folder + '/');
    select(*w, {goneRow, folderRow});

    ModalAnswers yes({Qt::Key_Return});
    w->iDeleteFileClick();
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(yes.texts.size(), 1);  // the question, and no notice
    QVERIFY(!QFileInfo::exists(gone) && !QFileInfo::exists(folder));
    QVERIFY(QFileInfo::exists(kept));

    // The row of the file that went with its folder leaves too.
    QCOMPARE(w->store()->Count(), 1);
    QCOMPARE(w->model()->rowCount(), 1);
    QCOMPARE(rowOf(*w, kept), 0);
    QCOMPARE(w->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien 1"));
    QVERIFY(selectedRows(*w).isEmpty());
    const std::vector<int32_t> deletedRows{std::min(goneRow, folderRow), std::max(goneRow, folderRow)};
    QCOMPARE(w->fileActions()->SelectedIndexes(), deletedRows);

    // In the trash, as the freedesktop trash keeps it, and restorable from there.
    const QString trash = dataHome_ + "/Trash";
    for (const QString& path : {gone, folder}) {
        const QString name = QFileInfo(path).fileName();
        QSettings info(trash + "/info/" + name + ".trashinfo", QSettings::IniFormat);
        QCOMPARE(QUrl::fromPercentEncoding(info.value("Trash Info/Path").toByteArray()), path);
        QVERIFY(QFile::rename(trash + "/files/" + name, path));
        QVERIFY(QFile::remove(trash + "/info/" + name + ".trashinfo"));
    }
    QCOMPARE(contentHash(gone), hash);
    QVERIFY(hasStream(gone, "user.Zone.Identifier"));
    QVERIFY(QFileInfo::exists(folder + "/inside.txt"));
}

void TestFileActions::stoppedDeletion()
{
    // Stopped at once, the move to the trash leaves many files (or all) where they are: their rows
    // stay and are marked, with no notice of a failure; the rows of those moved leave.
    QTemporaryDir tree;
    constexpr int Files = 2000;
    for (int i = 0; i < Files; ++i) {
        const QString file = tree.path() + QStringLiteral("/f%1").arg(i);
        writeFile(file, "x");
        setStream(file, "user.Zone.Identifier", zoneIdentifier);
    }
    auto w = searched(tree.path());
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), Files);
    w->resultList()->selectAll();
    ModalAnswers yes({Qt::Key_Return});
    w->iDeleteFileClick();
    QCOMPARE(yes.texts.size(), 1);
    w->fileActions()->cancel();
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(yes.texts.size(), 1);

    const int left = static_cast<int>(QDir(tree.path()).entryList(QDir::Files).size());
    QVERIFY2(left > 0, "all were moved");
    QCOMPARE(w->model()->rowCount(), left);
    QCOMPARE(selectedRows(*w).size(), left);
    for (int row = 0; row < left; ++row)
        QVERIFY(QFileInfo::exists(w->model()->index(row, 0).data().toString()));
}

void TestFileActions::incompleteDeletion()
{
    // Two files the user may delete and one in a folder that does not let anybody but root remove it.
    QTemporaryDir tree;
    QVERIFY(chmod(QFile::encodeName(tree.path()).constData(), 0777) == 0);
    const QString first = tree.path() + "/a first.txt";
    const QString locked = tree.path() + "/b locked/c.txt";
    const QString last = tree.path() + "/d last.txt";
    for (const QString& file : {first, locked, last}) {
        writeFile(file, "data");
        setStream(file, "user.Zone.Identifier", zoneIdentifier);
    }
    const QByteArray lockedFolder = QFile::encodeName(QFileInfo(locked).path());
    QVERIFY(chmod(lockedFolder.constData(), 0555) == 0);
    const auto unlock = qScopeGuard([&] { chmod(lockedFolder.constData(), 0755); });

    // A trash of its own that "nobody" may make.
    QTemporaryDir data;
    QVERIFY(chmod(QFile::encodeName(data.path()).constData(), 0777) == 0);
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto restoreHome = qScopeGuard([&] { qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_)); });

    auto w = searched(tree.path());
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), 3);
    QCOMPARE(w->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien 3"));
    w->fileActions()->markAll();

    ModalAnswers answers({Qt::Key_Return, Qt::Key_Return, Qt::Key_Return});
    {
        Unprivileged asNobody;  // the work's thread starts as this one is then
        w->iDeleteFileClick();
    }
    QVERIFY(workToTheEnd(*w));
    // The question, the failure in the system's words, then the program's own notice.
    QCOMPARE(answers.texts.size(), 3);
    QVERIFY2(answers.texts[1].contains(locked), qPrintable(answers.texts[1]));
    QVERIFY(answers.texts[2].contains("Die markierten Dateien konnten nicht gelöscht werden!"));
    QVERIFY(answers.texts[2].contains("Information"));

    QVERIFY(!QFileInfo::exists(first) && !QFileInfo::exists(last));
    QVERIFY(QFileInfo::exists(locked));
    QCOMPARE(w->store()->Count(), 1);
    QCOMPARE(w->model()->rowCount(), 1);
    QCOMPARE(rowOf(*w, locked), 0);
    QCOMPARE(selectedRows(*w), QList<int>{0});
    QCOMPARE(w->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien 1"));
    QVERIFY(w->fileActions()->SelectedIndexes().empty());
    QVERIFY(w->isEnabled());
}

void TestFileActions::neverThroughAFolderSwappedForALink()
{
    // After the search another user swaps their folder "h" in the searched tree for a link to the
    // user's home: removing the Zone.Identifier of the row found in "h", or deleting it, must not
    // reach the user's own file of that name.
    QTemporaryDir tree;
    const QString start = tree.path() + "/shared";
    const QString theirs = start + "/h/notes.txt";
    const QString victim = tree.path() + "/home/notes.txt";
    QVERIFY(QDir().mkpath(start + "/h") && QDir().mkpath(tree.path() + "/home"));
    for (const QString& file : {theirs, victim}) {
        writeFile(file, "data");
        setStream(file, "user.Zone.Identifier", zoneIdentifier);
    }
    auto w = searched(start);
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), 1);
    QVERIFY(QFile::rename(start + "/h", tree.path() + "/was h"));
    QVERIFY(QFile::link(tree.path() + "/home", start + "/h"));

    select(*w, {0});
    {
        ModalAnswers answers({Qt::Key_Return, Qt::Key_Return});
        w->iADSDelClick();
        QVERIFY(workToTheEnd(*w));
        QVERIFY(!answers.texts.isEmpty());
    }
    QVERIFY(hasStream(victim, "user.Zone.Identifier"));

    select(*w, {0});
    ModalAnswers answers({Qt::Key_Return, Qt::Key_Return, Qt::Key_Return});
    w->iDeleteFileClick();
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(answers.texts.size(), 3);
    QVERIFY2(answers.texts[1].contains("symbolische Verknüpfung"), qPrintable(answers.texts[1]));
    QVERIFY(QFileInfo::exists(victim));
    QVERIFY(hasStream(victim, "user.Zone.Identifier"));
    QVERIFY(!QFileInfo::exists(dataHome_ + "/Trash/files/notes.txt"));
}

void TestFileActions::popupEnablingAndHints()
{
    if (!haveMimeDatabase())
        QSKIP("no file type for a name, so no program for it (Debian package shared-mime-info)");
    QTemporaryDir tree;
    const QString text = tree.path() + "/notes.txt";
    const QString unknown = tree.path() + "/data.qenunknown";
    const QString folder = tree.path() + "/folder";
    writeFile(text, "t");
    writeFile(unknown, "u");
    QVERIFY(QDir().mkdir(folder));
    for (const QString& path : {text, unknown, folder})
        setStream(path, "user.Zone.Identifier", zoneIdentifier);
    auto w = searched(tree.path());
    QVERIFY(w);
    auto* menu = w->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    QVERIFY(menu);
    const auto item = [&](const char* name) { return w->findChild<QAction*>(QString::fromLatin1(name)); };
    QAction* iExplore = item("iExplore");
    QAction* iOPenStd = item("iOPenStd");
    QAction* iProp = item("iProp");
    QAction* iMarkAll = item("iMarkAll");
    QAction* iDeleteFile = item("iDeleteFile");
    QVERIFY(iExplore && iOPenStd && iProp && iMarkAll && iDeleteFile);
    const auto popup = [&] {
        menu->popup(w->resultList()->viewport()->mapToGlobal(QPoint(10, 10)));
        const bool shown = QTest::qWaitForWindowExposed(menu);
        menu->hide();
        return shown;
    };

    const struct {
        const char* name;
        QList<int> rows;
        bool open, prop, del;
        QString hint;
    } steps[] = {
        {"nothing selected: open keeps its start state", {}, true, false, false, QString()},
        {"a text file: its program", {rowOf(*w, text)}, true, true, true, QStringLiteral("Qen Test Viewer")},
        {"two rows: open keeps what it had", {0, 1, 2}, true, false, true, QStringLiteral("Qen Test Viewer")},
        {"a folder: no program, the hint stays",
         {rowOf(*w, folder + '/')},
         false,
         true,
         true,
         QStringLiteral("Qen Test Viewer")},
        {"a file of no known type",
         {rowOf(*w, unknown)},
         false,
         true,
         true,
         QStringLiteral("Qen Test Viewer")},
        {"the text file again", {rowOf(*w, text)}, true, true, true, QStringLiteral("Qen Test Viewer")},
    };
    for (const auto& step : steps) {
        select(*w, step.rows);
        QVERIFY2(popup(), step.name);
        QVERIFY(iExplore->isEnabled() && iMarkAll->isEnabled());
        QVERIFY2(iOPenStd->isEnabled() == step.open, step.name);
        QVERIFY2(iProp->isEnabled() == step.prop, step.name);
        QVERIFY2(iDeleteFile->isEnabled() == step.del, step.name);
        QCOMPARE(iOPenStd->statusTip(), step.hint);
    }

    // The item under the mouse shows its hint, the program's name, in the status bar.
    select(*w, {rowOf(*w, text)});
    menu->popup(w->resultList()->viewport()->mapToGlobal(QPoint(10, 10)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(iOPenStd);
    QCOMPARE(w->statusBar()->currentMessage(), QStringLiteral("Qen Test Viewer"));
    menu->hide();
    QCOMPARE(w->statusBar()->currentMessage(), QString());
    QCOMPARE(iExplore->shortcut(), QKeySequence(Qt::Key_F3));
}

void TestFileActions::keys()
{
    QTemporaryDir tree;
    for (const char* name : {"/a.txt", "/b.txt", "/c.txt"}) {
        writeFile(tree.path() + name, "x");
        setStream(tree.path() + name, "user.Zone.Identifier", zoneIdentifier);
    }
    auto w = searched(tree.path());
    QVERIFY(w);
    ResultView* list = w->resultList();
    QVERIFY(list->hasFocus());

    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(selectedRows(*w).isEmpty());
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(selectedRows(*w).isEmpty());
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(selectedRows(*w), (QList<int>{0, 1, 2}));
    QTest::keyClick(list, Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(selectedRows(*w).isEmpty());

    // Delete: nothing without a selection; with one, the deletion's question (declined here).
    ModalAnswers answers({Qt::Key_Escape});
    QTest::keyClick(list, Qt::Key_Delete);
    QTest::qWait(60);
    QVERIFY(answers.texts.isEmpty());
    select(*w, {1});
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY(answers.texts.front().contains("Sollen die Dateien wirklich gelöscht werden?"));
    QCOMPARE(w->store()->Count(), 3);

    // F3 on the list shows the file in the file manager (here: no file manager, so its folder
    // opens); elsewhere it does nothing.
    const QString opened = home_.path() + "/bin/folders.opened";
    QFile::remove(opened);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->folderTree()->setFocus();
    QTest::keyClick(w->folderTree(), Qt::Key_F3);
    QTest::qWait(100);
    QVERIFY(!QFileInfo::exists(opened));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F3);
    QTRY_COMPARE(readFile(opened), QFile::encodeName(tree.path()) + '\n');
}

void TestFileActions::openWithProgram()
{
    if (!haveMimeDatabase())
        QSKIP("no file type for a name, so no program for it (Debian package shared-mime-info)");
    QTemporaryDir tree;
    const QString text = tree.path() + "/a, b ü.txt";
    const QString unknown = tree.path() + "/data.qenunknown";
    const QString folder = tree.path() + "/folder.txt";  // a folder's name says nothing of a type
    writeFile(text, "t");
    writeFile(unknown, "u");
    QVERIFY(QDir().mkdir(folder));
    for (const QString& path : {text, unknown, folder})
        setStream(path, "user.Zone.Identifier", zoneIdentifier);
    auto w = searched(tree.path());
    QVERIFY(w);
    ResultView* list = w->resultList();

    // The program GIO names is the one that starts, with no helper on the PATH (xdg-open).
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(emptyPath.path()));
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    const QString opened = home_.path() + "/bin/viewer.opened";
    QFile::remove(opened);
    ModalAnswers answers;
    const auto doubleClick = [&](const QString& path) {
        const QRect cell = list->visualRect(w->model()->index(rowOf(*w, path), 0));
        // A double click is a click and then a second press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    };
    doubleClick(unknown);
    doubleClick(folder + '/');
    QTest::qWait(50);
    QVERIFY(!QFileInfo::exists(opened));
    doubleClick(text);
    QTRY_COMPARE(readFile(opened), QFile::encodeName(text) + '\n');
    QVERIFY(!QFileInfo::exists(home_.path() + "/bin/other.opened"));
    QVERIFY(answers.texts.isEmpty());

    // Only with exactly one row selected.
    select(*w, {0, 1, 2});
    w->iOPenStdClick();
    QTest::qWait(100);
    QCOMPARE(readFile(opened), QFile::encodeName(text) + '\n');
}

void TestFileActions::fileManagerCalls()
{
    if (qgetenv(PrivateBusMark) != "1")
        QSKIP("dbus-run-session is not installed (Debian package dbus-daemon): no private session bus");
    QTemporaryDir tree;
    const QString file = tree.path() + "/a, b ü.txt";
    writeFile(file, "t");
    setStream(file, "user.Zone.Identifier", zoneIdentifier);
    QVERIFY(QDir().mkdir(tree.path() + "/sub"));
    setStream(tree.path() + "/sub", "user.Zone.Identifier", zoneIdentifier);

    FakeFileManager fileManager;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "file-manager");
    QVERIFY(bus.isConnected());
    QVERIFY(
        bus.registerObject("/org/freedesktop/FileManager1", &fileManager, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
    const auto unregister = qScopeGuard([&] {
        bus.unregisterService("org.freedesktop.FileManager1");
        bus.unregisterObject("/org/freedesktop/FileManager1");
        QDBusConnection::disconnectFromBus("file-manager");
    });

    auto w = searched(tree.path());
    QVERIFY(w);
    const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    QVERIFY(uri.contains("a,%20b%20%C3%BC.txt"));
    ModalAnswers answers;
    select(*w, {rowOf(*w, file)});
    w->iPropClick();
    w->iExploreClick();
    QTRY_COMPARE(fileManager.calls.size(), 2);
    QCOMPARE(fileManager.calls[0], "ShowItemProperties " + uri + '|');
    QCOMPARE(fileManager.calls[1], "ShowItems " + uri + '|');

    // A folder is named without its trailing separator.
    select(*w, {rowOf(*w, tree.path() + "/sub/")});
    w->iExploreClick();
    QTRY_COMPARE(fileManager.calls.size(), 3);
    QCOMPARE(fileManager.calls[2], "ShowItems " + QUrl::fromLocalFile(tree.path() + "/sub").toString() + '|');

    // Not exactly one row: nothing is asked.
    select(*w, {0, 1});
    w->iPropClick();
    w->iExploreClick();
    QTest::qWait(100);
    QCOMPARE(fileManager.calls.size(), 3);
    QVERIFY(answers.texts.isEmpty());
}

void TestFileActions::withoutFileManager()
{
    QTemporaryDir tree;
    const QString file = tree.path() + "/sub/file.txt";
    writeFile(file, "t");
    setStream(file, "user.Zone.Identifier", zoneIdentifier);
    auto w = searched(tree.path());
    QVERIFY(w);
    select(*w, {0});

    // Nobody answers on the bus: for the properties and for Explorer alike the file's folder
    // opens, with the program for folders that GIO names (no helper on the PATH), and nothing
    // needs to be said.
    QTemporaryDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(emptyPath.path()));
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    const QString opened = home_.path() + "/bin/folders.opened";
    QFile::remove(opened);
    const QByteArray folder = QFile::encodeName(tree.path()) + "/sub\n";
    ModalAnswers answers;
    w->iPropClick();
    QTRY_COMPARE(readFile(opened), folder);
    w->iExploreClick();
    QTRY_COMPARE(readFile(opened), folder + folder);
    QTest::qWait(100);
    QVERIFY(answers.texts.isEmpty());
}

// Runs the tests on a private session bus: the program must talk to the test's own file manager,
// never to one of the desktop the tests happen to run on.
int main(int argc, char** argv)
{
    runOnPrivateSessionBus(argc, argv, QEN_PRIVATE_BUS_CONFIG);
    QApplication app(argc, argv);
    TestFileActions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_fileactions.moc"
