// "Ergebnisse exportieren …" in the window, on real named streams: the file read back by Python's
// csv module and a strict JSON reader is the list as shown, row by row in its sorted order, with
// each entry's origin; the format follows the file type of the save dialog; an existing file is
// replaced only after the question; a long export leaves the window usable and stops, leaving no
// file, from its progress window or when the window is closed meanwhile.
#include <QtTest>

#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTableView>

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "engine/mfsADS.h"
#include "tests/support/MiniJson.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/SearchedWindow.h"
#include "ui/ShellTree.h"
#include "ui/Unit1.h"
#include "ui/WorkProgress.h"
#include "ui/results/ResultModel.h"

namespace {

const QString CsvFilter = QStringLiteral("CSV für Tabellenkalkulationen (*.csv)");
const QString JsonFilter = QStringLiteral("JSON Lines (*.jsonl)");

// The CSV file's records as Python's csv module reads them (UTF-8 with its byte-order mark).
std::optional<minijson::Value> csvRecords(const QString& path)
{
    QProcess python;
    python.start("python3", {"-c",
                             "import csv, json, sys\n"
                             "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                             "    print(json.dumps(list(csv.reader(f))))\n",
                             path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return std::nullopt;
    return minijson::parse(python.readAllStandardOutput().toStdString());
}

QAction* menuItem(QMainWindow& w, const QString& text)
{
    for (QAction* menu : w.menuBar()->actions())
        for (QAction* item : menu->menu()->actions())
            if (item->text() == text)
                return item;
    return nullptr;
}

}  // namespace

class TestExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void nothingToExportWithoutRows();
    void writesTheListAsShown_data();
    void writesTheListAsShown();
    void replacesOnlyAfterTheQuestion();
    void longExportStaysAliveAndStops();
    void aFileSizeLimitIsAFailureLikeAnyOther();

private:
    QTemporaryDir config_, tree_;
    QString zoneFile_, curlFile_, folder_, oddName_;
};

void TestExport::initTestCase()
{
    QVERIFY(config_.isValid() && tree_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    QApplication::setQuitOnLastWindowClosed(false);
    if (QProcess::execute("python3", {"-c", "import csv, json"}) != 0)
        QSKIP("python3 with its csv and json modules is needed to read the files back (Debian package "
              "python3)");

    zoneFile_ = tree_.filePath("setup.exe");
    curlFile_ = tree_.filePath("archive.tar.gz");
    folder_ = tree_.filePath("folder");
    oddName_ = tree_.filePath("Ümlaut, \"quoted\" =1+1.txt");
    writeFile(zoneFile_, QByteArray(3000, 'x'));
    if (!trySetStream(zoneFile_, "user.Zone.Identifier",
                      "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.org/setup.exe\r\n"))
        QSKIP("this file system keeps no user. attributes");
    setStream(zoneFile_, "user.other", "12345");
    writeFile(curlFile_, QByteArray(100, 'y'));
    setStream(curlFile_, "user.xdg.origin.url", "http://127.0.0.1:8000/archive.tar.gz");
    QVERIFY(QDir().mkdir(folder_));
    setStream(folder_, "user.note", "n");
    writeFile(oddName_, "z");
    setStream(oddName_, "user.kommentar", "Grüße");
}

void TestExport::nothingToExportWithoutRows()
{
    TfrmQuarvent w(QStringList{tree_.path()});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAction* item = menuItem(w, QStringLiteral("Ergebnisse exportieren \u2026"));
    QVERIFY(item);
    QMenu* menu = qobject_cast<QMenu*>(item->parent());
    QVERIFY(menu);
    emit menu->aboutToShow();
    QVERIFY(!item->isEnabled());
    ModalAnswers answers;
    w.iExportClick();
    QTest::qWait(60);
    QVERIFY(answers.texts.isEmpty());

    QVERIFY(searchToTheEnd(w));
    emit menu->aboutToShow();
    QVERIFY(item->isEnabled());
}

void TestExport::writesTheListAsShown_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("nameFilter");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("json");
    QTest::newRow("CSV") << "results.csv" << CsvFilter << "results.csv" << false;
    QTest::newRow("CSV, extension from the type") << "results" << CsvFilter << "results.csv" << false;
    QTest::newRow("JSON Lines, extension from the type")
        << "results" << JsonFilter << "results.jsonl" << true;
    QTest::newRow("the typed extension wins") << "results.jsonl" << CsvFilter << "results.jsonl" << true;
}

void TestExport::writesTheListAsShown()
{
    QFETCH(QString, typed);
    QFETCH(QString, nameFilter);
    QFETCH(QString, written);
    QFETCH(bool, json);
    QTemporaryDir out;
    auto w = searchedWindow(tree_.path());
    QVERIFY(w);
    ResultModel* model = w->model();
    QCOMPARE(model->rowCount(), 4);
    w->lv1ColumnClick(ResultModel::ColSize);  // as shown: by size, then descending
    w->lv1ColumnClick(ResultModel::ColSize);

    QAction* item = menuItem(*w, QStringLiteral("Ergebnisse exportieren \u2026"));
    QVERIFY(item);
    ModalAnswers answers({}, {{out.filePath(typed), nameFilter}});
    item->trigger();
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(answers.texts, QStringList{"Ergebnisse exportieren"});  // the dialog, and no notice
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{written});
    const QString file = out.filePath(written);

    const auto zoneOf = [&](int row) -> QString {
        const std::string& name = (*w->store())[row].FileName;
        return QFile::decodeName(QByteArray::fromStdString(name)) == zoneFile_ ? "3" : "";
    };
    if (json) {
        const QList<QByteArray> lines = readFile(file).split('\n');
        QCOMPARE(lines.size(), model->rowCount() + 1);
        QVERIFY(lines.back().isEmpty());
        for (int row = 0; row < model->rowCount(); ++row) {
            const TFileObject& entry = (*w->store())[row];
            const std::optional<minijson::Value> object = minijson::parse(lines[row].toStdString());
            QVERIFY2(object, lines[row].constData());
            QCOMPARE((*object)["path"].text, entry.FileName);
            QCOMPARE((*object)["size"].integer(), entry.Size);
            QCOMPARE((*object)["streams"].items.size(), entry.Streams.size());
            QCOMPARE((*object)["streams"].items[0]["platformName"].text, entry.Streams[0].PlatformName);
            const bool hasOrigin = (*object).members.count("origin") > 0;
            QCOMPARE(hasOrigin,
                     QFile::decodeName(QByteArray::fromStdString(entry.FileName)) == zoneFile_
                         || QFile::decodeName(QByteArray::fromStdString(entry.FileName)) == curlFile_);
            if (!zoneOf(row).isEmpty())
                QCOMPARE((*object)["origin"]["hostUrl"].text, std::string("https://example.org/setup.exe"));
        }
        return;
    }
    QVERIFY(readFile(file).startsWith("\xEF\xBB\xBF"));
    const std::optional<minijson::Value> records = csvRecords(file);
    QVERIFY(records);
    QCOMPARE(records->items.size(), size_t(1 + 5));  // the header and one record per stream
    QCOMPARE(records->items[0].items[0].text, std::string("Pfad"));
    size_t record = 1;
    for (int row = 0; row < model->rowCount(); ++row) {
        const TFileObject& entry = (*w->store())[row];
        for (const TStreamRecord& stream : entry.Streams) {
            const minijson::Value& cells = records->items[record++];
            QCOMPARE(cells.items.size(), size_t(7));
            QString path = QString::fromStdString(cells.items[0].text);
            if (path.startsWith('\''))  // kept from being read as a formula
                path.remove(0, 1);
            QCOMPARE(path, model->index(row, ResultModel::ColName).data().toString());
            QCOMPARE(QString::fromStdString(cells.items[2].text), QString::number(entry.Size));
            QCOMPARE(cells.items[4].text, stream.Name);
            QCOMPARE(QString::fromStdString(cells.items[5].text), QString::number(stream.Size));
            QCOMPARE(QString::fromStdString(cells.items[6].text), zoneOf(row));
        }
    }
}

void TestExport::replacesOnlyAfterTheQuestion()
{
    QTemporaryDir out;
    const QString target = out.filePath("results.csv");
    writeFile(target, "the user's own file");
    auto w = searchedWindow(tree_.path());
    QVERIFY(w);
    {
        ModalAnswers no({Qt::Key_Escape}, {{target, CsvFilter}});
        w->iExportClick();
        QCOMPARE(no.texts.size(), 3);  // the dialog, the question, the dialog again (cancelled)
        QVERIFY(no.texts[1].contains("Soll sie ersetzt werden?"));
        QCOMPARE(readFile(target), QByteArray("the user's own file"));
    }
    {
        ModalAnswers yes({Qt::Key_Return}, {{target, CsvFilter}});
        w->iExportClick();
        QVERIFY(workToTheEnd(*w));
        QCOMPARE(yes.texts.size(), 2);
        QVERIFY(readFile(target).startsWith("\xEF\xBB\xBFPfad,"));
    }

    // A folder that takes no file: the reason, in a notice that waits.
    ModalAnswers failed({Qt::Key_Return}, {{out.filePath("missing/results.csv"), CsvFilter}});
    w->iExportClick();
    QVERIFY(workToTheEnd(*w));
    QCOMPARE(failed.texts.size(), 2);
    QVERIFY2(failed.texts[1].contains("Die Ergebnisse konnten nicht exportiert werden:"),
             qPrintable(failed.texts[1]));
}

void TestExport::longExportStaysAliveAndStops()
{
    // A million rows, made for the model: no file is there, so each entry's origin mark is looked
    // for in vain, which makes the export take a while.
    auto w = searchedWindow(tree_.path());
    QVERIFY(w);
    std::vector<std::unique_ptr<TFileObject>> many;
    for (int i = 0; i < 1'000'000; ++i) {
        auto entry = std::make_unique<TFileObject>("01.01.2024 12:00", 45292.5, i,
                                                   "/nowhere/file" + std::to_string(i), false, 32);
        entry->Streams.push_back(
            {4, 26, ":Zone.Identifier:$DATA", "user.Zone.Identifier", "Zone.Identifier", "alternate data"});
        many.push_back(std::move(entry));
    }
    w->model()->appendEntries(std::move(many));
    QTemporaryDir out;
    const QString target = out.filePath("big.jsonl");
    const auto progressWindow = [&] {
        const QList<WorkProgress*> shown = w->findChildren<WorkProgress*>();
        return shown.size() == 1 && shown.front()->isVisible() ? shown.front() : nullptr;
    };

    // The progress window comes up; meanwhile the window takes clicks and sorts; a second export
    // is refused; Esc on the progress window stops it: no file, the window usable.
    {
        ModalAnswers answers({Qt::Key_Return}, {{target, JsonFilter}});
        w->iExportClick();
        QCOMPARE(answers.texts, QStringList{"Ergebnisse exportieren"});
        QVERIFY(w->isEnabled() && w->working());
        QTRY_VERIFY(progressWindow());
        w->resultList()->selectRow(3);
        QCOMPARE(w->resultList()->selectionModel()->selectedRows().size(), 1);
        w->lv1ColumnClick(ResultModel::ColSize);
        w->iExportClick();
        QCOMPARE(answers.texts.size(), 2);
        QVERIFY2(answers.texts[1].contains("„Ergebnisse exportieren“ ist noch nicht beendet"),
                 qPrintable(answers.texts[1]));
        QTest::keyClick(progressWindow(), Qt::Key_Escape);
        QVERIFY(workToTheEnd(*w));
        QVERIFY(w->isEnabled() && w->isVisible());
        QCOMPARE(answers.texts.size(), 2);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
        QVERIFY(!QApplication::overrideCursor());
    }

    // Closing the window stops it, and then the window closes.
    ModalAnswers answers({}, {{target, JsonFilter}});
    w->iExportClick();
    QVERIFY(w->working());
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());  // not before the export has ended
    QTRY_VERIFY(!w->isVisible());
    QVERIFY(!w->working());
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

void TestExport::aFileSizeLimitIsAFailureLikeAnyOther()
{
    // Beyond the user's file-size limit (ulimit -f) the window is not ended by the signal: the
    // export fails with the reason and leaves no file.
    QTemporaryDir out;
    auto w = searchedWindow(tree_.path());
    QVERIFY(w);
    rlimit before{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    const rlimit low{200, before.rlim_max};
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &low), 0);
    ModalAnswers answers({Qt::Key_Return}, {{out.filePath("results.csv"), CsvFilter}});
    w->iExportClick();
    const bool ended = workToTheEnd(*w);  // the limit is the process's, for the export's thread too
    setrlimit(RLIMIT_FSIZE, &before);
    QVERIFY(ended);
    QCOMPARE(answers.texts.size(), 2);
    QVERIFY2(answers.texts[1].contains("Die Ergebnisse konnten nicht exportiert werden:"),
             qPrintable(answers.texts[1]));
    QVERIFY2(answers.texts[1].contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
             qPrintable(answers.texts[1]));
    QVERIFY(QDir(out.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

QTEST_MAIN(TestExport)
#include "test_export.moc"
