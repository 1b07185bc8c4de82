// The window while a call of its work on the results hangs, as on a stalled network share: the
// export reading an origin, "Zone Identifier entfernen" removing a stream, the stream pane
// reading a stream for its dump. Meanwhile a click selects another row and shows its streams, and
// the list's menu opens; "Abbrechen" ends the work for the window with what came before the
// hanging call, nothing half-written left; a new start of the same work is refused with a notice
// until the call has returned, and runs once it has.
// The hanging call comes from a FUSE file system of the test's own (stalling_fs).
#include <QtTest>

#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include "engine/Job.h"
#include "hexdump/HexDump.h"
#include "tests/support/ModalAnswers.h"
#include "tests/ui/SearchedWindow.h"
#include "tests/ui/StalledVolume.h"
#include "ui/Unit1.h"
#include "ui/WorkProgress.h"
#include "ui/results/ResultModel.h"

namespace {

constexpr int HitsBeforeStall = 10;  // a0 … a9, before "stall" in the walk's name order
constexpr int AllHits = HitsBeforeStall + 1 + 40;

int rowOf(const TfrmQuarvent& w, const QString& path)
{
    const ResultModel& model = *w.model();
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, ResultModel::ColName).data().toString() == path)
            return row;
    return -1;
}

void clickRow(TfrmQuarvent& w, int row)
{
    ResultView* list = w.resultList();
    list->scrollTo(w.model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(w.model()->index(row, 0)).center());
}

bool menuOpens(QMenu* menu, QWidget* at)
{
    menu->popup(at->mapToGlobal(QPoint(10, 10)));
    const bool shown = QTest::qWaitForWindowExposed(menu);
    menu->hide();
    return shown;
}

}  // namespace

class TestStalledWork : public QObject {
    Q_OBJECT
private slots:
    void windowAnswersWhileACallHangs_data();
    void windowAnswersWhileACallHangs();
};

void TestStalledWork::windowAnswersWhileACallHangs_data()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("call");  // of stalling_fs
    QTest::newRow("export") << "export"
                            << "reading";
    QTest::newRow("Zone Identifier entfernen") << "zone"
                                               << "removing";
    QTest::newRow("stream pane") << "pane"
                                 << "reading";
}

void TestStalledWork::windowAnswersWhileACallHangs()
{
    QFETCH(QString, work);
    QFETCH(QString, call);
    StalledVolume volume(call);
    if (!volume.whyNot().isEmpty())
        QSKIP(qPrintable(volume.whyNot()));
    QTemporaryDir targets;
    const QString target = targets.path() + "/results.csv";
    ModalAnswers answers(QList<Qt::Key>(8, Qt::Key_Return), {{target, {}}, {target, {}}});
    auto w = searchedWindow(volume.root());
    QVERIFY(w);
    QCOMPARE(w->model()->rowCount(), AllHits);
    const QString stall = volume.root() + "/stall";
    const QString folder = volume.root() + "/d0/";
    constexpr int NoteSize = 4;  // "note"

    // The work starts and hangs in the call.
    const auto start = [&] {
        if (work == "export")
            w->iExportClick();
        else if (work == "zone")
            w->iADSDelClick();
    };
    if (work == "pane") {
        clickRow(*w, rowOf(*w, stall));
    } else {
        if (work == "zone")  // the files with a Zone.Identifier
            for (const QString& name :
                 {QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3"),
                  QStringLiteral("a4"), QStringLiteral("a5"), QStringLiteral("a6"), QStringLiteral("a7"),
                  QStringLiteral("a8"), QStringLiteral("a9"), QStringLiteral("stall")})
                w->resultList()->selectionModel()->select(
                    w->model()->index(rowOf(*w, volume.root() + '/' + name), 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        start();
    }
    QTRY_VERIFY(volume.stalled());
    const qsizetype asked = answers.texts.size();

    // The window answers: a click selects another row and shows its streams; the menus open.
    clickRow(*w, rowOf(*w, folder));
    QCOMPARE(w->resultList()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(w->streamList()->count(), 1);
    QVERIFY2(w->streamList()->item(0)->text().contains(":Note:$DATA"),
             qPrintable(w->streamList()->item(0)->text()));
    QVERIFY(menuOpens(w->findChild<QMenu*>(QStringLiteral("PopupMenu1")), w->resultList()->viewport()));
    QVERIFY(menuOpens(w->findChild<QMenu*>(QStringLiteral("PopupMenu2")), w->streamList()->viewport()));
    if (work == "pane") {
        // The next stream shown lets the hanging read go.
        QVERIFY(paneRead(*w));
        QCOMPARE(w->hexDump()->DataSize(), NoteSize);
        QVERIFY(volume.stalled());
        volume.release();
        QTRY_VERIFY(!JobWorkersRun());
        QCOMPARE(w->streamList()->count(), 1);  // its late bytes went nowhere
        QCOMPARE(w->hexDump()->DataSize(), NoteSize);
        QVERIFY(answers.texts.size() == asked);
        return;
    }

    // A new start is refused with a notice while the work runs ...
    const auto refused = [&] {
        const qsizetype before = answers.texts.size();
        start();
        return answers.texts.size() == before + 1 && answers.texts.back().contains("ist noch nicht beendet");
    };
    QVERIFY2(refused(), qPrintable(answers.texts.join('|')));
    QVERIFY(w->working());

    // ... "Abbrechen" ends it for the window while the call still hangs ...
    WorkProgress* progress = w->findChild<WorkProgress*>();
    QVERIFY(progress);
    QTRY_VERIFY(progress->isVisible());
    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    QTRY_VERIFY(!w->working());
    QVERIFY(volume.stalled());
    QVERIFY(w->findChildren<WorkProgress*>().isEmpty());
    QVERIFY(w->isEnabled());
    if (work == "zone") {
        // What was done before the call that hangs is in the list: a0 … a9 had no other stream.
        QCOMPARE(w->model()->rowCount(), AllHits - HitsBeforeStall);
        QVERIFY(rowOf(*w, stall) >= 0);
        QCOMPARE(w->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Dateien %1").arg(AllHits - HitsBeforeStall));
        clickRow(*w, rowOf(*w, stall));
    }

    // ... and a new start is refused until the call has returned.
    QVERIFY2(refused(), qPrintable(answers.texts.join('|')));
    volume.release();
    QTRY_VERIFY(!JobWorkersRun());
    if (work == "export") {
        // Nothing half-written is left behind.
        QCOMPARE(QDir(targets.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
    const qsizetype before = answers.texts.size();
    start();
    QVERIFY(workToTheEnd(*w));
    QVERIFY(answers.texts.size() > before);
    QVERIFY2(!answers.texts[before].contains("ist noch nicht beendet"), qPrintable(answers.texts[before]));
    if (work == "export") {
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains(QFile::encodeName(stall)));
    }
}

QTEST_MAIN(TestStalledWork)
#include "test_stalledwork.moc"
