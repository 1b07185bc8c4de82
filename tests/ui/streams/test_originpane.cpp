// The origin of a download beside the hex dump: a Zone.Identifier as Windows writes it (UTF-16
// with a byte-order mark, CR LF), the xdg marks that curl, wget and Chromium set on Linux, and a
// stream that is neither. The text is selectable and never a link; the pane keeps its hex dump
// usable at the window's default size and with a small lower pane.
#include <QtTest>

#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>

#include "hexdump/HexDump.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/SearchedWindow.h"
#include "ui/ShellTree.h"
#include "ui/Unit1.h"
#include "ui/results/ResultModel.h"
#include "ui/streams/OriginView.h"
#include "ui/streams/StreamPaneLayout.h"

namespace {

QByteArray utf16WithBom(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Whether any part of the document is a link.
bool hasAnchor(const QTextDocument* document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                return true;
    return false;
}

}  // namespace

class TestOriginPane : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void originOfEachKindOfStream_data();
    void originOfEachKindOfStream();
    void layoutAtDesignedSizeAndSmallPane();

private:
    // A window on a folder holding one file with the given streams, its row selected.
    std::unique_ptr<TfrmQuarvent> windowOn(const QList<QPair<const char*, QByteArray>>& streams);

    QTemporaryDir config_;
    QTemporaryDir tree_;
};

void TestOriginPane::initTestCase()
{
    QVERIFY(config_.isValid() && tree_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    const QString probe = tree_.filePath("probe");
    writeFile(probe, "x");
    if (!trySetStream(probe, "user.probe", "1"))
        QSKIP("this file system keeps no user. attributes");
    QVERIFY(QFile::remove(probe));
}

std::unique_ptr<TfrmQuarvent> TestOriginPane::windowOn(const QList<QPair<const char*, QByteArray>>& streams)
{
    static int count = 0;
    const QString folder = tree_.filePath(QString::number(++count));
    QDir().mkpath(folder);
    const QString file = folder + "/setup (1).exe";
    writeFile(file, "MZ the program");
    for (const auto& [name, value] : streams)
        if (!trySetStream(file, name, value))
            return nullptr;
    auto w = searchedWindow(folder);
    if (!w || w->model()->rowCount() != 1)
        return nullptr;
    w->resultList()->selectRow(0);
    if (!paneRead(*w))
        return nullptr;
    return w;
}

void TestOriginPane::originOfEachKindOfStream_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("shown");  // empty: no origin, the hex dump alone

    const QString windows = QStringLiteral("[ZoneTransfer]\r\nZoneId=3\r\n"
                                           "ReferrerUrl=https://www.example.org/downloads/\r\n"
                                           "HostUrl=https://cdn.example.org/files/setup%20(1).exe\r\n");
    QTest::newRow("Zone.Identifier, UTF-16") << QByteArray("user.Zone.Identifier") << utf16WithBom(windows)
                                             << QStringList{"Herkunft der Datei",
                                                            "Zone",
                                                            "3 \u2013 Internet",
                                                            "Heruntergeladen von",
                                                            "https://cdn.example.org/files/setup%20(1).exe",
                                                            "Verweisende Seite",
                                                            "https://www.example.org/downloads/"};
    // Another app's mark, a zone without a name and markup that must stay text.
    QTest::newRow("Zone.Identifier, unusual")
        << QByteArray("user.Zone.Identifier")
        << QByteArray("[ZoneTransfer]\nZoneId=7\nHostUrl=<a href=\"https://evil.example\">click</a>\n"
                      "AppZoneId=4\n")
        << QStringList{"Herkunft der Datei",
                       "Zone",
                       "7",
                       "Heruntergeladen von",
                       "<a href=\"https://evil.example\">click</a>",
                       "Verweisende Seite",
                       "nicht angegeben",
                       "AppZoneId",
                       "4"};
    QTest::newRow("xdg origin mark") << QByteArray("user.xdg.origin.url")
                                     << QByteArray("http://127.0.0.1:8000/archive.tar.gz")
                                     << QStringList{"Herkunft der Datei", "Heruntergeladen von",
                                                    "http://127.0.0.1:8000/archive.tar.gz"};
    QTest::newRow("xdg referrer mark")
        << QByteArray("user.xdg.referrer.url") << QByteArray("https://www.example.org/")
        << QStringList{"Herkunft der Datei", "Verweisende Seite", "https://www.example.org/"};
    QTest::newRow("neither") << QByteArray("user.thumbnail") << QByteArray("[ZoneTransfer]\r\nZoneId=3\r\n")
                             << QStringList{};
    QTest::newRow("Zone.Identifier that is none")
        << QByteArray("user.Zone.Identifier") << QByteArray("\x00\x01garbage", 9) << QStringList{};
}

void TestOriginPane::originOfEachKindOfStream()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(QStringList, shown);
    auto w = windowOn({{name.constData(), value}});
    QVERIFY(w);
    QCOMPARE(w->hexDump()->DataSize(), value.size());  // the hex dump as always
    OriginView* origin = w->originView();
    QCOMPARE(origin->isVisible(), !shown.isEmpty());
    if (shown.isEmpty())
        return;
    QCOMPARE(origin->toPlainText().split(QChar::ParagraphSeparator).join('\n').split('\n'), shown);
    QVERIFY(!hasAnchor(origin->document()));
    QVERIFY(origin->isReadOnly());
    QVERIFY(origin->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(!(origin->textInteractionFlags() & Qt::LinksAccessibleByMouse));

    // Clicking the line again shows the same; taking the row's selection off empties the pane.
    QListWidget* lines = w->streamList();
    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(lines->item(0)).center());
    QVERIFY(paneRead(*w));
    QVERIFY(origin->isVisible());
    w->resultList()->clearSelection();
    QVERIFY(!origin->isVisible());
    QVERIFY(origin->toPlainText().isEmpty());
}

void TestOriginPane::layoutAtDesignedSizeAndSmallPane()
{
    const QByteArray zone =
        "[ZoneTransfer]\r\nZoneId=3\r\n"
        "ReferrerUrl=https://www.example.org/a/rather/long/page/that/leads/to/it.html\r\n"
        "HostUrl=https://downloads.example.org/releases/2024/setup-with-a-long-name.exe\r\n";
    auto w = windowOn({{"user.other", "first"}, {"user.Zone.Identifier", zone}});
    QVERIFY(w);
    // The line of the Zone.Identifier, whichever place the file system lists it at.
    QListWidget* lines = w->streamList();
    QListWidgetItem* zoneLine = nullptr;
    for (int i = 0; i < lines->count(); ++i)
        if (lines->item(i)->text().endsWith(":Zone.Identifier:$DATA"))
            zoneLine = lines->item(i);
    QVERIFY(zoneLine);
    lines->setCurrentItem(zoneLine);
    QVERIFY(paneRead(*w));
    OriginView* origin = w->originView();
    THexDump* dump = w->hexDump();
    QVERIFY(origin->isVisible());

    w->resize(745, 440);
    QTest::qWait(50);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Both share the pane: the dump keeps whole rows of 8 bytes or more, the origin a readable width.
    QVERIFY2(dump->BytesPerRow() >= 8, qPrintable(QString::number(dump->BytesPerRow())));
    QVERIFY(origin->width() >= StreamPaneLayout::OriginMinWidth);
    QVERIFY(!dump->geometry().intersects(origin->geometry()));
    QVERIFY(w->grab().save(QStringLiteral(QEN_TEST_OUTPUT_DIR "/originpane.png")));

    // A small lower pane: the text scrolls instead of being cut off.
    auto* splitter = qobject_cast<QSplitter*>(w->lowerPane()->parentWidget());
    QVERIFY(splitter);
    splitter->setSizes({400, 90});
    QTest::qWait(50);
    QVERIFY(origin->height() > 0);
    QVERIFY(origin->verticalScrollBar()->maximum() > 0);
    QVERIFY(w->grab().save(QStringLiteral(QEN_TEST_OUTPUT_DIR "/originpane_small.png")));
}

QTEST_MAIN(TestOriginPane)
#include "test_originpane.moc"
