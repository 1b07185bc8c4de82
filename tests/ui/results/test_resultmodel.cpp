// The result list's model over a store filled by hand: row texts and their lazy parts, the one rule
// by which rows stay or leave after an action (with the selection and the current row kept on
// their entries), the sort direction rules, finding by typed prefix, and a store of a million
// entries (sorted with a selection that stays on its entries).
#include <QtTest>

#include <QAbstractItemModelTester>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

#include "engine/TextCompare.h"
#include "engine/mfsADS.h"
#include "ui/Unit1.h"
#include "ui/results/ResultModel.h"

namespace {

TStreamRecord stream(const std::string& name, int64_t size)
{
    TStreamRecord rec;
    rec.StreamId = BackupAlternateData;
    rec.Size = size;
    rec.RawName = ":" + name + ":$DATA";
    rec.Name = name;
    rec.TypeName = StreamTypeName(BackupAlternateData);
    return rec;
}

std::unique_ptr<TFileObject> entry(const std::string& name, int64_t size = 0, bool folder = false,
                                   std::vector<TStreamRecord> streams = {stream("Zone.Identifier", 26)})
{
    auto e =
        std::make_unique<TFileObject>("01.02.2024 10:20", 45323.43, size, name, folder, folder ? 0x10 : 0x20);
    e->Streams = std::move(streams);
    return e;
}

QStringList names(const Tmfs& store)
{
    QStringList list;
    for (int i = 0; i < store.Count(); ++i)
        list << QString::fromStdString(store[i].FileName);
    return list;
}

}  // namespace

class TestResultModel : public QObject {
    Q_OBJECT
private slots:
    void rowTexts();
    void rowsAfterAnAction_data();
    void rowsAfterAnAction();
    void hitsAppendedAndCleared();
    void sortDirectionRules();
    void findByPrefix_data();
    void findByPrefix();
    void millionEntries();
};

void TestResultModel::rowTexts()
{
    auto owned = std::make_unique<Tmfs>();
    Tmfs& store = *owned;
    store.Add(entry("/data/report.pdf", 1234567));
    store.Add(entry("/data/folder/", 0, true, {stream("A", 1), stream("B", 0)}));
    ResultModel model;
    QPixmap folderImage(16, 16);
    folderImage.fill(Qt::yellow);
    model.setFolderIcon(QIcon(folderImage));
    model.setStore(std::move(owned));
    QCOMPARE(model.rowCount(), 2);

    // Size and attribute texts are made when a row is first shown, and kept.
    QVERIFY(store[0].SizeText.empty());
    QVERIFY(store[0].AttrText.empty());
    const auto text = [&](int row, int column) { return model.index(row, column).data().toString(); };
    QCOMPARE(text(0, ResultModel::ColName), QStringLiteral("/data/report.pdf"));
    QCOMPARE(text(0, ResultModel::ColDate), QStringLiteral("01.02.2024 10:20"));
    QCOMPARE(text(0, ResultModel::ColSize), QStringLiteral("1.234.567"));
    QCOMPARE(text(0, ResultModel::ColAttributes), QStringLiteral("a-----  "));
    QCOMPARE(text(0, ResultModel::ColStreams), QStringLiteral("Zone.Identifier (26)"));
    QCOMPARE(store[0].SizeText.str(), std::string("1.234.567"));
    QVERIFY(store[1].SizeText.empty());

    QCOMPARE(text(1, ResultModel::ColStreams), QStringLiteral("A (1) B (0)"));
    QCOMPARE(text(1, ResultModel::ColSize), QStringLiteral("0"));
    QVERIFY(!model.index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(model.index(0, 0).data(Qt::DecorationRole).isNull());
    QVERIFY(!model.index(2, 0).data().isValid());

    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Größe"));

    // Detached from the store, the model shows nothing and reads nothing.
    model.setStore(nullptr);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).data().isValid());
}

// What an action found one entry to be, by the entry's name: gone, or with these streams.
struct Found {
    std::string name;
    bool gone = false;
    std::vector<TStreamRecord> streams;
    bool incomplete = false;
};
Q_DECLARE_METATYPE(std::vector<Found>)

Found gone(const char* name) { return {name, true, {}, false}; }

void TestResultModel::rowsAfterAnAction_data()
{
    // Five entries /a … /e, each with a Zone.Identifier and an Other stream; /c's list could not
    // be read whole. /b and /d are selected, /d is the current row.
    QTest::addColumn<std::vector<Found>>("found");
    QTest::addColumn<QStringList>("rows");  // afterwards, with their streams column
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("current");
    const std::vector<TStreamRecord> other{stream("Other", 4)};
    const QStringList all{"/a Other (4) Zone.Identifier (26)", "/b Other (4) Zone.Identifier (26)",
                          "/c Other (4) Zone.Identifier (26)", "/d Other (4) Zone.Identifier (26)",
                          "/e Other (4) Zone.Identifier (26)"};
    const auto without = [&](const QStringList& gone) {
        QStringList rows;
        for (const QString& row : all)
            if (!gone.contains(row.section(' ', 0, 0)))
                rows << row;
        return rows;
    };
    QTest::newRow("Zone.Identifier removed, another stream left: the row stays and shows it")
        << std::vector<Found>{{"/b", false, other}}
        << QStringList{all[0], "/b Other (4)", all[2], all[3], all[4]} << QStringList{"/b", "/d"} << "/d";
    QTest::newRow("a removal that failed: the row stays as the disk has it")
        << std::vector<Found>{{"/a", false, {stream("Other", 4), stream("Zone.Identifier", 26)}}} << all
        << QStringList{"/b", "/d"} << "/d";
    QTest::newRow("last stream removed: the row leaves, the selection stays on the others")
        << std::vector<Found>{{"/b", false, {}}} << without({"/b"}) << QStringList{"/d"} << "/d";
    QTest::newRow("last stream removed of a list not read whole: the row stays, empty")
        << std::vector<Found>{{"/c", false, {}, true}} << QStringList{all[0], all[1], "/c ", all[3], all[4]}
        << QStringList{"/b", "/d"} << "/d";
    QTest::newRow("moved to the trash: the row leaves, whatever streams were listed")
        << std::vector<Found>{{"/c", true, other, true}} << without({"/c"}) << QStringList{"/b", "/d"}
        << "/d";
    QTest::newRow("rows apart leave at once; the others keep their selection and current row")
        << std::vector<Found>{gone("/a"), {"/c", false, {}, false}, gone("/e"), {"/b", false, other}}
        << QStringList{"/b Other (4)", all[3]} << QStringList{"/b", "/d"} << "/d";
    QTest::newRow("the current row leaves with its neighbour")
        << std::vector<Found>{gone("/d"), gone("/e")} << without({"/d", "/e"}) << QStringList{"/b"} << "";
    QTest::newRow("every row leaves")
        << std::vector<Found>{gone("/a"), gone("/b"), gone("/c"), gone("/d"), gone("/e")} << QStringList{}
        << QStringList{} << "";
}

void TestResultModel::rowsAfterAnAction()
{
    QFETCH(std::vector<Found>, found);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, selected);
    QFETCH(QString, current);
    auto owned = std::make_unique<Tmfs>();
    for (const char* name : {"/a", "/b", "/c", "/d", "/e"})
        owned->Add(entry(name, 0, false, {stream("Other", 4), stream("Zone.Identifier", 26)}));
    (*owned)[2].StreamsIncomplete = true;
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setStore(std::move(owned));
    model.showEntryCount();
    QItemSelectionModel selection(&model);
    selection.select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.setCurrentIndex(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const auto nameAt = [&](const QModelIndex& index) {
        return index.isValid() ? index.siblingAtColumn(ResultModel::ColName).data().toString() : QString();
    };
    // A share taken before, as the action's work takes it: it stays as it was.
    const std::shared_ptr<const TFileObject> shared = model.share(1);

    std::vector<ResultModel::EntryRefresh> refreshed;
    for (const Found& f : found) {
        const int row = static_cast<int>(f.name[1] - 'a');
        refreshed.push_back({&(*model.store())[row], f.gone, f.streams, f.incomplete});
    }
    model.refreshEntries(refreshed);

    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << (nameAt(model.index(row, 0)) + ' '
                  + model.index(row, ResultModel::ColStreams).data().toString());
    QCOMPARE(shown, rows);
    QStringList selectedNow;
    for (const QModelIndex& index : selection.selectedRows())
        selectedNow << nameAt(index);
    selectedNow.sort();
    QCOMPARE(selectedNow, selected);
    if (!current.isEmpty())
        QCOMPARE(nameAt(selection.currentIndex()), current);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateien %1").arg(rows.size()));
    QCOMPARE(shared->Streams.size(), size_t(2));
    QCOMPARE(shared->FileName, std::string("/b"));

    // Told again about entries that have left, the model passes them over.
    model.refreshEntries(refreshed);
    QCOMPARE(model.rowCount(), rows.size());
}

void TestResultModel::hitsAppendedAndCleared()
{
    ResultModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.clear();
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    std::vector<std::unique_ptr<TFileObject>> hits;
    hits.push_back(entry("/x"));
    hits.push_back(entry("/y"));
    model.appendEntries(std::move(hits));
    hits.push_back(entry("/z"));
    model.appendEntries(std::move(hits));
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("/z"));

    // A search's counts come with its end; clearing takes them with the rows.
    QSignalSpy counted(&model, &ResultModel::scanCountsChanged);
    Tmfs walked;
    walked.FailedFolders = 2;
    walked.FailedFolderPaths = {"/locked", "/other"};
    model.takeScanCounts(walked);
    QCOMPARE(counted.count(), 1);
    QCOMPARE(model.store()->FailedFolderPaths, (std::vector<std::string>{"/locked", "/other"}));
    model.clear();
    QCOMPARE(counted.count(), 2);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.store()->FailedFolders, 0);
}

void TestResultModel::sortDirectionRules()
{
    auto owned = std::make_unique<Tmfs>();
    Tmfs& store = *owned;
    store.Add(entry("/b", 30));
    store.Add(entry("/a", 10));
    store.Add(entry("/c", 20));
    ResultModel model;
    model.setStore(std::move(owned));

    // The start state counts as an ascending sort by name: the first click on it descends.
    model.sortByColumn(ResultModel::ColName);
    QCOMPARE(names(store), (QStringList{"/c", "/b", "/a"}));
    model.sortByColumn(ResultModel::ColName);
    QCOMPARE(names(store), (QStringList{"/a", "/b", "/c"}));
    model.sortByColumn(ResultModel::ColSize);
    QCOMPARE(names(store), (QStringList{"/a", "/c", "/b"}));
    QVERIFY(model.SortAscending());
    model.sortByColumn(ResultModel::ColSize);
    QCOMPARE(names(store), (QStringList{"/b", "/c", "/a"}));
    QCOMPARE(model.LastSortColumn(), int(ResultModel::ColSize));
    QCOMPARE(model.rowCount(), 3);
}

void TestResultModel::findByPrefix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");
    // rows: 0 /data/Alpha, 1 /data/beta, 2 /data/ALPHABET, 3 /data/äpfel
    QTest::newRow("case of a-z ignored") << "/DATA/BETA" << 0 << 1;
    QTest::newRow("from the start row on") << "/data/alpha" << 1 << 2;
    QTest::newRow("start row itself") << "/data/alpha" << 2 << 2;
    QTest::newRow("wraps to row 0") << "/data/alpha" << 3 << 0;
    QTest::newRow("start past the end") << "/data/be" << 9 << 1;
    QTest::newRow("only a-z upper-cased") << "/data/Äpfel" << 0 << -1;
    QTest::newRow("same non-ASCII text") << "/data/äp" << 0 << 3;
    QTest::newRow("no match") << "/other" << 0 << -1;
    QTest::newRow("longer than every name") << "/data/alphabetical" << 0 << -1;
}

void TestResultModel::findByPrefix()
{
    QFETCH(QString, typed);
    QFETCH(int, start);
    QFETCH(int, expected);
    auto owned = std::make_unique<Tmfs>();
    Tmfs& store = *owned;
    for (const char* name : {"/data/Alpha", "/data/beta", "/data/ALPHABET", "/data/äpfel"})
        store.Add(entry(name));
    ResultModel model;
    model.setStore(std::move(owned));
    QCOMPARE(model.findRowByPrefix(typed, start), expected);
}

void TestResultModel::millionEntries()
{
    constexpr int count = 1'000'000;
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    auto owned = std::make_unique<Tmfs>();
    Tmfs& store = *owned;
    for (int n : order) {
        char name[40];
        std::snprintf(name, sizeof name, "/data/dir%03d/file%07d.bin", n % 1000, n);
        store.Add(entry(name, n));
    }
    ResultModel model;
    model.setStore(std::move(owned));
    QCOMPARE(model.rowCount(), count);

    // A selection and a current row among a million follow their entries through the sort.
    QItemSelectionModel selection(&model);
    std::vector<std::string> chosen;
    for (const int row : {0, 4711, count / 2, count - 1}) {
        selection.select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        chosen.push_back(store[row].FileName);
    }
    selection.setCurrentIndex(model.index(12345, 0), QItemSelectionModel::NoUpdate);
    const std::string current = store[12345].FileName;

    model.sortByColumn(ResultModel::ColName);  // descending
    std::vector<std::string> selectedNow;
    for (const QModelIndex& index : selection.selectedRows())
        selectedNow.push_back(store[index.row()].FileName);
    std::sort(chosen.begin(), chosen.end());
    std::sort(selectedNow.begin(), selectedNow.end());
    QVERIFY(selectedNow == chosen);
    QCOMPARE(store[selection.currentIndex().row()].FileName, current);
    for (int i = 1; i < count; ++i)
        QVERIFY2(CompareTextIgnoreCase(store[i - 1].FileName, store[i].FileName) >= 0,
                 store[i].FileName.c_str());
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("/data/dir999/file0999999.bin"));
    QCOMPARE(model.index(count - 1, ResultModel::ColSize).data().toString(), QStringLiteral("0"));
    QCOMPARE(model.index(0, ResultModel::ColSize).data().toString(), QStringLiteral("999.999"));
    QVERIFY(store[count / 2].SizeText.empty());  // rows never shown cost no texts

    QCOMPARE(model.findRowByPrefix(QStringLiteral("/DATA/DIR000/FILE0000000"), 0), count - 1);
    QCOMPARE(model.findRowByPrefix(QStringLiteral("/nowhere"), 0), -1);

    // In the result list: the last rows show, typing finds the last row, and the rows in
    // between were never asked for their texts.
    ResultView view;
    view.setModel(&model);
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.scrollToBottom();
    QTest::qWait(20);
    QVERIFY(!store[count - 1].SizeText.empty());
    view.setCurrentIndex(model.index(0, 0));
    // Each key searches a million rows; on a busy machine that may take longer than the pause
    // after which typing starts a new search, which is not what this looks at.
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(60000);
    QTest::keyClicks(&view, QStringLiteral("/DATA/DIR000/FILE0000000"));
    QApplication::setKeyboardInputInterval(interval);
    QCOMPARE(view.currentIndex().row(), count - 1);
    QVERIFY(store[count / 2].SizeText.empty());
}

QTEST_MAIN(TestResultModel)
#include "test_resultmodel.moc"
