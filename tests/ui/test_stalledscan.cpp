// The window while one system call of its scan hangs, as on a stalled network share: the
// progress window paints, the hits found so far show, Cancel ends the search for the window at
// once, a new search waits for the hanging scan (the results stay meanwhile), and closing the
// window does not wait for it.
// The hanging call comes from a FUSE file system of the test's own (stalling_fs).
#include <QtTest>

#include <QPushButton>

#include "engine/mfsADS.h"
#include "tests/support/ModalAnswers.h"
#include "tests/ui/StalledVolume.h"
#include "ui/SearchRun.h"
#include "ui/ShellTree.h"
#include "ui/Unit1.h"
#include "ui/progress.h"
#include "ui/results/ResultModel.h"

namespace {

constexpr int HitsBeforeStall = 10;  // as stalling_fs lists them
constexpr int AllHits = HitsBeforeStall + 1 + 40;

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace

class TestStalledScan : public QObject {
    Q_OBJECT
private slots:
    void cancelWhileTheScanHangs_data();
    void cancelWhileTheScanHangs();
    void closingWhileTheScanHangs();

private:
    // The window on the volume's root with its search hanging in the stalled call.
    static std::unique_ptr<TfrmQuarvent> stalledSearch(StalledVolume& volume);
};

std::unique_ptr<TfrmQuarvent> TestStalledScan::stalledSearch(StalledVolume& volume)
{
    auto w = std::make_unique<TfrmQuarvent>(QStringList{volume.root()});
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get())
        || !QTest::qWaitFor([&] { return w->folderTree()->SelectedFolder() == volume.root(); }))
        return nullptr;
    w->Button1Click();
    if (!w->Searching() || !QTest::qWaitFor([&] { return volume.stalled(); }, 10000))
        return nullptr;
    return w;
}

void TestStalledScan::cancelWhileTheScanHangs_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Abbrechen") << false;
    QTest::newRow("close box") << true;
}

void TestStalledScan::cancelWhileTheScanHangs()
{
    QFETCH(bool, closeBox);
    StalledVolume volume;
    if (!volume.whyNot().isEmpty())
        QSKIP(qPrintable(volume.whyNot()));
    ModalAnswers answers;
    auto w = stalledSearch(volume);
    QVERIFY(w);
    QSignalSpy finished(w.get(), &TfrmQuarvent::searchFinished);

    // The hits before the stall are listed while the scan hangs; the progress window paints.
    QTRY_COMPARE(w->model()->rowCount(), HitsBeforeStall);
    TFormProgress* progress = w->SearchProgress();
    QVERIFY(progress && progress->isVisible() && !w->isEnabled());
    PaintCounter painted(progress);
    progress->update();
    QTRY_VERIFY(painted.paints > 0);

    auto* button = progress->findChild<QPushButton*>();
    if (closeBox) {
        progress->close();
        QVERIFY(progress->isVisible());
    } else {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QVERIFY(progress->Cancelled);
    QCOMPARE(button->isEnabled(), closeBox);

    // The window is usable again while the call still hangs, with what was found.
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(volume.stalled());
    QVERIFY(!w->Searching() && !w->SearchProgress() && w->isEnabled());
    QCOMPARE(w->model()->rowCount(), HitsBeforeStall);
    QCOMPARE(w->store()->Count(), HitsBeforeStall);
    QVERIFY(answers.texts.isEmpty());

    // A new search waits for the hanging scan, and the results stay listed meanwhile; once its
    // call returns, it runs to the end.
    w->Button1Click();
    QVERIFY(!w->Searching());
    QTRY_COMPARE(answers.texts.size(), 1);
    QVERIFY2(answers.texts.front().contains("wartet noch"), qPrintable(answers.texts.front()));
    QCOMPARE(w->model()->rowCount(), HitsBeforeStall);
    QCOMPARE(w->store()->Count(), HitsBeforeStall);
    volume.release();
    QTRY_VERIFY(w->findChild<SearchRun*>()->busyProblem().isEmpty());
    w->Button1Click();
    QVERIFY(w->Searching());
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(w->model()->rowCount(), AllHits);
    QCOMPARE(w->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien %1").arg(AllHits));
}

void TestStalledScan::closingWhileTheScanHangs()
{
    StalledVolume volume;
    if (!volume.whyNot().isEmpty())
        QSKIP(qPrintable(volume.whyNot()));
    auto w = stalledSearch(volume);
    QVERIFY(w);
    w->close();
    QVERIFY(w->isVisible());  // not before the search has ended
    QTRY_VERIFY(!w->isVisible());
    QVERIFY(!w->store());
    QVERIFY(volume.stalled());
    w.reset();  // the scan's thread is left to end by itself, when the volume lets it go
}

QTEST_MAIN(TestStalledScan)
#include "test_stalledscan.moc"
