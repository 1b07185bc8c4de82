// The stream list's pop-up menu, in the window, on real named streams (user. attributes):
// "Stream speichern unter …" writes the exact bytes of the selected stream (the file and its other
// streams untouched, an existing file replaced only after the question, never the stream's own
// file, which is refused before any question), and "Stream löschen" removes that one stream
// after a confirmation that names it, a read-only file's mode restored, its row following what is
// left or leaving the list.
#include <QtTest>

#include <QCryptographicHash>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QTableView>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "engine/mfsADS.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/SearchedWindow.h"
#include "ui/ShellTree.h"
#include "ui/Unit1.h"
#include "ui/results/ResultModel.h"
#include "ui/streams/StreamMenu.h"

namespace {

// Bytes no text reader would pass on unchanged: a NUL, CR LF, a lone CR, high bytes.
const QByteArray zoneBytes = QByteArray("[ZoneTransfer]\r\nZoneId=3\r\n\0\xFF\xFE\r\x80 end", 34);

// The attribute's value, or null when the file has no such attribute.
QByteArray streamValue(const QString& path, const char* name)
{
    char buffer[65536];
    const ssize_t size = getxattr(QFile::encodeName(path).constData(), name, buffer, sizeof buffer);
    return size < 0 ? QByteArray() : QByteArray(buffer, size).append('\0').chopped(1);
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

class TestStreamMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void menuOffersItsItemsForASelectedLine();
    void savesTheExactBytes();
    void replacesOnlyAfterTheQuestion();
    void neverOverTheStreamsOwnFile();
    void deletesOneStreamAndTheRowFollows();
    void lastStreamTakesTheRowOutOfTheList();
    void declinedOrFailedDeletion();
    void neverThroughAFolderSwappedForALink();

private:
    static int rowOf(TfrmQuarvent& w, const QString& path);
    // Selects the row of `path` and the line of its stream `name`; false when there is none.
    static bool selectLine(TfrmQuarvent& w, const QString& path, const QString& name);
    // Opens the pop-up menu on the selected line, as the mouse's right button does, and chooses
    // `item` in it by keyboard.
    static void choose(TfrmQuarvent& w, QAction* item);
    static QAction* saveItem(TfrmQuarvent& w) { return w.findChild<QAction*>(QStringLiteral("iSaveStream")); }
    static QAction* deleteItem(TfrmQuarvent& w)
    {
        return w.findChild<QAction*>(QStringLiteral("iDelStream"));
    }

    QTemporaryDir config_;
};

void TestStreamMenu::initTestCase()
{
    QVERIFY(config_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    QApplication::setQuitOnLastWindowClosed(false);
    SetCountdownTickForTesting(200);
    QTemporaryDir probe;
    writeFile(probe.filePath("probe"), "x");
    if (!trySetStream(probe.filePath("probe"), "user.probe", "1"))
        QSKIP("this file system keeps no user. attributes");
}

int TestStreamMenu::rowOf(TfrmQuarvent& w, const QString& path)
{
    for (int row = 0; row < w.model()->rowCount(); ++row)
        if (QFile::decodeName(QByteArray::fromStdString((*w.store())[row].FileName)) == path)
            return row;
    return -1;
}

bool TestStreamMenu::selectLine(TfrmQuarvent& w, const QString& path, const QString& name)
{
    const int row = rowOf(w, path);
    if (row < 0)
        return false;
    w.resultList()->selectRow(row);
    QListWidget* lines = w.streamList();
    for (int i = 0; i < lines->count(); ++i) {
        if (lines->item(i)->text().endsWith(path + ':' + name + ":$DATA")) {
            QTest::mouseClick(lines->viewport(), Qt::LeftButton, {},
                              lines->visualItemRect(lines->item(i)).center());
            return lines->item(i)->isSelected();
        }
    }
    return false;
}

void TestStreamMenu::choose(TfrmQuarvent& w, QAction* item)
{
    QListWidget* lines = w.streamList();
    const QPoint at = lines->visualItemRect(lines->selectedItems().front()).center();
    QContextMenuEvent open(QContextMenuEvent::Mouse, at, lines->viewport()->mapToGlobal(at));
    QApplication::sendEvent(lines->viewport(), &open);
    auto* menu = w.findChild<QMenu*>(QStringLiteral("PopupMenu2"));
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(item->isEnabled());
    menu->setActiveAction(item);
    QTest::keyClick(menu, Qt::Key_Return);
}

void TestStreamMenu::menuOffersItsItemsForASelectedLine()
{
    QTemporaryDir tree;
    const QString file = tree.filePath("file.txt");
    writeFile(file, "data");
    setStream(file, "user.Zone.Identifier", zoneBytes);
    auto w = searchedWindow(tree.path());
    QVERIFY(w);
    StreamMenu* menu = w->streamMenu();
    QAction* save = saveItem(*w);
    QAction* remove = deleteItem(*w);
    QVERIFY(save && remove);
    QCOMPARE(save->text(), QStringLiteral("Stream speichern unter \u2026"));
    QCOMPARE(remove->text(), QStringLiteral("Stream löschen"));

    w->resultList()->selectRow(0);  // the lines are there, none of them selected
    menu->updateMenu();
    QVERIFY(!save->isEnabled() && !remove->isEnabled());
    QVERIFY(selectLine(*w, file, "Zone.Identifier"));
    menu->updateMenu();
    QVERIFY(save->isEnabled() && remove->isEnabled());
}

void TestStreamMenu::savesTheExactBytes()
{
    QTemporaryDir tree, out;
    const QString file = tree.filePath("setup (1).exe");
    writeFile(file, "MZ the program");
    setStream(file, "user.Zone.Identifier", zoneBytes);
    setStream(file, "user.other", "other stream");
    QVERIFY(chmod(QFile::encodeName(file).constData(), 0400) == 0);
    auto w = searchedWindow(tree.path());
    QVERIFY(w);
    QVERIFY(selectLine(*w, file, "Zone.Identifier"));

    const QString target = out.filePath("saved.bin");
    ModalAnswers answers({}, {{target, {}}});
    choose(*w, saveItem(*w));
    QTRY_COMPARE(answers.texts, QStringList{"Stream speichern unter"});
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(answers.texts, QStringList{"Stream speichern unter"});  // the dialog, and no notice
    QCOMPARE(readFile(target), zoneBytes);
    QCOMPARE(out.path(), QFileInfo(target).path());
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"saved.bin"});
    QCOMPARE(modeOf(target), mode_t(0600));  // a private file's stream stays private

    QCOMPARE(readFile(file), QByteArray("MZ the program"));
    QCOMPARE(streamValue(file, "user.Zone.Identifier"), zoneBytes);
    QCOMPARE(streamValue(file, "user.other"), QByteArray("other stream"));
    QCOMPARE(modeOf(file), mode_t(0400));
    QVERIFY(w->isEnabled());
    QVERIFY(!QApplication::overrideCursor());

    // The dialog offers a name beside the file that says where the bytes came from.
    QFileDialog* offered = nullptr;
    QTimer::singleShot(0, [&] {
        offered = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (offered) {
            QCOMPARE(offered->selectedFiles().value(0), tree.filePath("setup (1).exe_Zone.Identifier"));
            offered->reject();
        }
    });
    w->streamMenu()->saveStream();
    QVERIFY(offered);
}

void TestStreamMenu::replacesOnlyAfterTheQuestion()
{
    QTemporaryDir tree, out;
    const QString file = tree.filePath("file.txt");
    writeFile(file, "data");
    setStream(file, "user.Zone.Identifier", zoneBytes);
    const QString target = out.filePath("there.txt");
    writeFile(target, "the user's own file");
    auto w = searchedWindow(tree.path());
    QVERIFY(w);
    QVERIFY(selectLine(*w, file, "Zone.Identifier"));

    {
        // No goes back to the dialog, which is then cancelled: the file stays as it was.
        ModalAnswers no({Qt::Key_Escape}, {{target, {}}});
        w->streamMenu()->saveStream();
        QCOMPARE(no.texts.size(), 3);
        QVERIFY2(no.texts[1].contains("gibt es schon.\n\nSoll sie ersetzt werden?"), qPrintable(no.texts[1]));
        QVERIFY(no.texts[1].contains(target));
        QCOMPARE(no.texts[2], QStringLiteral("Stream speichern unter"));
        QCOMPARE(readFile(target), QByteArray("the user's own file"));
    }
    ModalAnswers yes({Qt::Key_Return}, {{target, {}}});
    w->streamMenu()->saveStream();
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(yes.texts.size(), 2);
    QCOMPARE(readFile(target), zoneBytes);
}

void TestStreamMenu::neverOverTheStreamsOwnFile()
{
    QTemporaryDir tree;
    const QString file = tree.filePath("file.txt");
    writeFile(file, "the file's own data");
    setStream(file, "user.Zone.Identifier", zoneBytes);
    auto w = searchedWindow(tree.path());
    QVERIFY(w);
    QVERIFY(selectLine(*w, file, "Zone.Identifier"));
    const QString otherName = tree.filePath("same file.txt");
    QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(otherName).constData()) == 0);

    // Under its own name or another: a notice that waits says why not, before any question
    // whether to replace it, and the dialog comes back (cancelled here).
    for (const QString& target : {file, otherName}) {
        ModalAnswers answers({Qt::Key_Return}, {{target, {}}});
        w->streamMenu()->saveStream();
        QCOMPARE(answers.texts.size(), 3);
        QVERIFY2(answers.texts[1].contains("Dorthin kann nicht gespeichert werden:\n" + target
                                           + "\nDas Ziel ist die Datei, aus der kopiert wird"),
                 qPrintable(answers.texts[1]));
        QCOMPARE(answers.texts[2], QStringLiteral("Stream speichern unter"));
        QCOMPARE(readFile(file), QByteArray("the file's own data"));
        QCOMPARE(streamValue(file, "user.Zone.Identifier"), zoneBytes);
    }
}

void TestStreamMenu::deletesOneStreamAndTheRowFollows()
{
    QTemporaryDir tree;
    const QString first = tree.filePath("a.txt");
    const QString file = tree.filePath("b read only.txt");
    writeFile(first, "a");
    setStream(first, "user.Zone.Identifier", zoneBytes);
    writeFile(file, "the file's own data");
    setStream(file, "user.Zone.Identifier", zoneBytes);
    setStream(file, "user.other", "other stream");
    QVERIFY(chmod(QFile::encodeName(file).constData(), 0444) == 0);
    auto w = searchedWindow(tree.path());
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), 2);
    // Sorted after the pane was filled: the stream is still found on its own file.
    QVERIFY(selectLine(*w, file, "Zone.Identifier"));
    w->lv1ColumnClick(ResultModel::ColName);  // descending: the rows change places
    const int row = rowOf(*w, file);

    ModalAnswers answers({Qt::Key_Return});
    choose(*w, deleteItem(*w));
    QTRY_COMPARE(answers.texts.size(), 1);
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(answers.texts.size(), 1);
    const QString question = answers.texts.front();
    QVERIFY2(question.contains("Der Stream „Zone.Identifier“ von\n" + file + "\nwird gelöscht."),
             qPrintable(question));
    QVERIFY(question.contains("Soll der Stream wirklich gelöscht werden?"));
    QVERIFY(question.contains("Bitte bestätigen Sie"));

    QVERIFY(streamValue(file, "user.Zone.Identifier").isNull());
    QCOMPARE(streamValue(file, "user.other"), QByteArray("other stream"));
    QCOMPARE(readFile(file), QByteArray("the file's own data"));
    QCOMPARE(modeOf(file), mode_t(0444));
    QCOMPARE(streamValue(first, "user.Zone.Identifier"), zoneBytes);

    // The row shows what is left, and so does the pane.
    QCOMPARE(w->model()->rowCount(), 2);
    QCOMPARE(rowOf(*w, file), row);
    QCOMPARE(w->model()->index(row, ResultModel::ColStreams).data().toString(), QStringLiteral("other (12)"));
    QCOMPARE(w->streamList()->count(), 1);
    QVERIFY(w->streamList()->item(0)->text().endsWith(file + ":other:$DATA"));
    QCOMPARE(w->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien 2"));
    QVERIFY(w->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestStreamMenu::lastStreamTakesTheRowOutOfTheList()
{
    QTemporaryDir tree;
    const QString a = tree.filePath("a.txt"), b = tree.filePath("b.txt"), c = tree.filePath("c.txt");
    for (const QString& file : {a, b, c}) {
        writeFile(file, "data");
        setStream(file, "user.Zone.Identifier", zoneBytes);
    }
    auto w = searchedWindow(tree.path());
    QVERIFY(w);
    w->lv1ColumnClick(ResultModel::ColDate);  // any order; then by name, ascending
    w->lv1ColumnClick(ResultModel::ColName);
    if (rowOf(*w, a) != 0)
        w->lv1ColumnClick(ResultModel::ColName);
    QCOMPARE(rowOf(*w, a), 0);
    QCOMPARE(rowOf(*w, c), 2);

    // a and c selected, c last: its pane; its only stream goes, and so does its row.
    QItemSelectionModel* selection = w->resultList()->selectionModel();
    selection->select(w->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(w->model()->index(2, 0),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->streamList()->setCurrentRow(0);
    ModalAnswers answers({Qt::Key_Return});
    choose(*w, deleteItem(*w));
    QTRY_COMPARE(answers.texts.size(), 1);
    QVERIFY(workToTheEnd(*w));

    QVERIFY(streamValue(c, "user.Zone.Identifier").isNull());
    QCOMPARE(w->store()->Count(), 2);
    QCOMPARE(w->model()->rowCount(), 2);
    QCOMPARE(rowOf(*w, c), -1);
    QCOMPARE(w->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien 2"));
    QList<int> selected;
    for (const QModelIndex& index : selection->selectedRows())
        selected << index.row();
    QCOMPARE(selected, QList<int>{rowOf(*w, a)});  // the other selected row stays selected
    QCOMPARE(w->streamList()->count(), 0);  // the pane showed the row that went
    QCOMPARE(w->model()->index(1, ResultModel::ColName).data().toString(), b);
}

void TestStreamMenu::declinedOrFailedDeletion()
{
    QTemporaryDir tree;
    const QString file = tree.filePath("file.txt");
    writeFile(file, "data");
    setStream(file, "user.Zone.Identifier", zoneBytes);
    setStream(file, "user.other", "other");
    auto w = searchedWindow(tree.path());
    QVERIFY(w);
    QVERIFY(selectLine(*w, file, "Zone.Identifier"));
    {
        ModalAnswers no({Qt::Key_Escape});
        w->streamMenu()->deleteStream();
        QCOMPARE(no.texts.size(), 1);
        QCOMPARE(streamValue(file, "user.Zone.Identifier"), zoneBytes);
        QCOMPARE(w->streamList()->count(), 2);
    }

    // Gone behind the program's back: the failure is told, and the row shows what is there.
    QCOMPARE(removexattr(QFile::encodeName(file).constData(), "user.Zone.Identifier"), 0);
    ModalAnswers answers({Qt::Key_Return, Qt::Key_Return});
    w->streamMenu()->deleteStream();
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(answers.texts.size(), 2);
    QVERIFY2(answers.texts[1].contains("konnte nicht gelöscht werden"), qPrintable(answers.texts[1]));
    QVERIFY(answers.texts[1].contains(file + ":Zone.Identifier:$DATA"));
    QCOMPARE(w->model()->index(0, ResultModel::ColStreams).data().toString(), QStringLiteral("other (5)"));
    QCOMPARE(streamValue(file, "user.other"), QByteArray("other"));
}

void TestStreamMenu::neverThroughAFolderSwappedForALink()
{
    // After the search another user swaps their folder "h" in the searched tree for a link to the
    // user's home: saving or deleting the stream of the line found in "h" must not reach the
    // stream of the user's own file of that name.
    QTemporaryDir tree, out;
    const QString start = tree.filePath("shared");
    const QString theirs = start + "/h/notes.txt";
    const QString victim = tree.filePath("home/notes.txt");
    QVERIFY(QDir().mkpath(start + "/h") && QDir().mkpath(tree.filePath("home")));
    writeFile(theirs, "another user's");
    setStream(theirs, "user.Zone.Identifier", zoneBytes);
    writeFile(victim, "the user's own");
    setStream(victim, "user.Zone.Identifier", "the user's own origin");
    auto w = searchedWindow(start);
    QVERIFY(w);
    QVERIFY(selectLine(*w, theirs, "Zone.Identifier"));
    QVERIFY(QFile::rename(start + "/h", tree.filePath("was h")));
    QVERIFY(QFile::link(tree.filePath("home"), start + "/h"));

    {
        ModalAnswers answers({Qt::Key_Return}, {{out.filePath("saved.bin"), {}}});
        choose(*w, saveItem(*w));
        QTRY_VERIFY(!answers.texts.isEmpty());
        QVERIFY(workToTheEnd(*w));
        QCOMPARE(answers.texts.size(), 2);
        QVERIFY2(answers.texts[1].contains("konnte nicht gespeichert werden"), qPrintable(answers.texts[1]));
        QVERIFY2(answers.texts[1].contains("symbolische Verknüpfung"), qPrintable(answers.texts[1]));
        QVERIFY(QDir(out.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
    ModalAnswers answers({Qt::Key_Return, Qt::Key_Return});
    w->streamMenu()->deleteStream();
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(answers.texts.size(), 2);
    QVERIFY2(answers.texts[1].contains("konnte nicht gelöscht werden"), qPrintable(answers.texts[1]));
    QVERIFY2(answers.texts[1].contains("symbolische Verknüpfung"), qPrintable(answers.texts[1]));
    QCOMPARE(streamValue(victim, "user.Zone.Identifier"), QByteArray("the user's own origin"));
}

QTEST_MAIN(TestStreamMenu)
#include "test_streammenu.moc"
