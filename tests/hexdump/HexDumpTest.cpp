// THexDump as a widget: the layout it takes from its font and viewport, what it paints where,
// scrolling, the keyboard row, clicks and loading (files, named streams, devices, huge input).
#include "hexdump/HexDump.h"

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/xattr.h>
#endif

#include <memory>

#include "platform/FileSystem.h"

namespace {

// The stream names as the platform lists them, and one that names no stream there.
#ifdef _WIN32
const char* const ZoneStream = ":Zone.Identifier:$DATA";
const char* const MissingStream = ":Nothing:$DATA";
// The other platform's spelling of the zone stream; loading it here must fail.
const char* const ForeignName = "user.Zone.Identifier";
#else
// Outside Windows, named streams are extended attributes in the user namespace.
const char* const ZoneStream = "user.Zone.Identifier";
const char* const MissingStream = "user.Nothing";
const char* const ForeignName = ":Zone.Identifier:$DATA";
#endif

// Gives `object` the Zone.Identifier stream; false where its file system keeps no named streams.
bool writeZoneStream(const std::string& object, const QByteArray& bytes)
{
    // Checked first so that callers can skip the stream cases on volumes without named streams.
    if (!platform::supportsNamedStreams(object))
        return false;
#ifdef _WIN32
    // Appending the stream name to the path opens the named stream itself; CREATE_ALWAYS replaces
    // any earlier content.
    const std::wstring path = QString::fromStdString(object + ZoneStream).toStdWString();
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as a failure.
    const bool ok = WriteFile(file, bytes.constData(), DWORD(bytes.size()), &written, nullptr)
                    && written == DWORD(bytes.size());
    CloseHandle(file);
    return ok;
#else
    // Flags 0 create the attribute or replace an existing one.
    return setxattr(object.c_str(), ZoneStream, bytes.constData(), bytes.size(), 0) == 0;
#endif
}

// Three distinct pen colours, so each column's pixels can be told apart in a grab.
const QColor addressRed(200, 0, 0);
const QColor hexGreen(0, 150, 0);
const QColor charBlue(0, 0, 220);
const QRgb white = qRgb(255, 255, 255);

// A monospace face drawn without antialiasing, so every inked pixel has exactly the pen colour.
QFont testFont(int pixels = 13)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(pixels);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QByteArray sampleBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Letters cycle from A to Z, so every byte is printable; byte 27 is 'B'.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('A' + i % 26);
    return bytes;
}

void loadBytes(THexDump& dump, const QByteArray& bytes)
{
    // The buffer is destroyed on return, so the tests rely on LoadFromStream having taken the data
    // by then.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    dump.LoadFromStream(&buffer);
}

// A shown widget whose viewport is `cells` character cells wide and `rows` rows plus a few
// pixels high, so the last drawn row is cut and `rows` rows are fully visible.
std::unique_ptr<THexDump> shownDump(int cells, int rows)
{
    auto dump = std::make_unique<THexDump>();
    dump->setFont(testFont());
    const int barWidth = dump->verticalScrollBar()->sizeHint().width();
    // The scroll bar's hinted width is added so the viewport gets the full cells. The extra 5
    // pixels show the top of one more row, which is why 10 rows yield 11 visible rows.
    dump->resize(cells * dump->CellWidth() + barWidth, rows * dump->CellHeight() + 5);
    dump->show();
    // Null when the window never appeared; every caller checks the result with QVERIFY.
    if (!QTest::qWaitForWindowExposed(dump.get()))
        return nullptr;
    return dump;
}

QImage viewportImage(THexDump& dump)
{
    // Converted to RGB32 so that each pixel compares as a plain QRgb.
    return dump.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QSet<QRgb> colorsIn(const QImage& image, const QRect& area)
{
    QSet<QRgb> colors;
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            colors.insert(image.pixel(x, y) | 0xFF000000u);
    return colors;
}

// Without antialiasing, an inked area holds exactly the background and the pen colour, with
// nothing in between.
QSet<QRgb> inkOf(const QColor& color) { return {white, color.rgb()}; }

// Records the areas the viewport paints.
class PaintRecorder : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Paint regions accumulate until a test resets painted, and the event still goes on to the
        // viewport.
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

// Delivers data without end, as a pipe or a device file can.
class EndlessDevice : public QIODevice {
public:
    // Opened at construction, so it can be read right away.
    EndlessDevice() { open(QIODevice::ReadOnly); }
    // Sequential with no end, so only a load limit can stop a reader.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Every read fills the whole request and never reports the end of data.
        std::memset(data, 0x7E, static_cast<size_t>(maxSize));
        return maxSize;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

}  // namespace

// Each private slot is a test function that QTest runs in turn under the QApplication that
// QTEST_MAIN creates.
class HexDumpTest : public QObject {
    Q_OBJECT

private slots:
    void layoutFollowsFontAndViewport();
    void columnChangesLayOutAgain();
    // Supplies the rows; paintsColumnsInTheirColours runs once for each.
    void paintsColumnsInTheirColours_data();
    void paintsColumnsInTheirColours();
    void paintsOneByteAndShortLastRow();
    void scrollBarActions();
    void thumbAddressesRowsBeyond16Bits();
    void oneRowScrollRepaintsOnlyTheBand();
    void sizeChangeKeepsTopRowUntilScrolled();
    void keysMoveKeyboardRow();
    void keysWithoutDataDoNothing();
    void clicksSetKeyboardRowAndFocus();
    void loadsFilesAndNamedStreams();
    void clearAfterMovingKeyboardRow();
    void hugeInputShowsItsFirstPart();
    void createHexDumpFillsParent();
    void rendersSamplePicture();
};

void HexDumpTest::layoutFollowsFontAndViewport()
{
    auto dump = shownDump(60, 10);
    QVERIFY(dump);
    const QFontMetrics metrics(testFont());
    // The cell width is the advance of 'D' plus one pixel, and the cell height is the line height
    // plus two.
    QCOMPARE(dump->CellWidth(), metrics.horizontalAdvance(QLatin1Char('D')) + 1);
    QCOMPARE(dump->CellHeight(), metrics.height() + 2);

    loadBytes(*dump, sampleBytes(1000));
    // Recomputed on each call from the current cell and viewport, so after the font change it
    // gives the new layout.
    auto expected = [&] {
        return hexdump::CalcLayout({dump->CellWidth(), dump->CellHeight(), dump->viewport()->width(),
                                    dump->viewport()->height(), true, true, dump->DataSize()});
    };
    // 4 cells per byte (two hex digits, a gap and the character): 50 / 4 = 12.
    QCOMPARE(dump->BytesPerRow(), 12);  // 60 cells, 50 after the address
    // 10 full rows plus the partly shown eleventh.
    QCOMPARE(dump->VisibleRows(), 11);
    QCOMPARE(dump->RowCount(), expected().rowCount);
    QCOMPARE(dump->verticalScrollBar()->maximum(), dump->RowCount() - 1);
    // A page step is one row less than the visible rows.
    QCOMPARE(dump->verticalScrollBar()->pageStep(), 10);

    // A larger font: new cell, new layout and range, the same top row.
    dump->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // From row 0 a page step lands on row 10; the font change below must keep that top row.
    QCOMPARE(dump->TopRow(), 10);
    dump->setFont(testFont(20));
    QCOMPARE(dump->CellWidth(), QFontMetrics(testFont(20)).horizontalAdvance(QLatin1Char('D')) + 1);
    QVERIFY(dump->BytesPerRow() < 12);
    QCOMPARE(dump->BytesPerRow(), expected().bytesPerRow);
    QCOMPARE(dump->RowCount(), expected().rowCount);
    QCOMPARE(dump->VisibleRows(), expected().visibleRows);
    QCOMPARE(dump->verticalScrollBar()->maximum(), dump->RowCount() - 1);
    QCOMPARE(dump->TopRow(), 10);
}

void HexDumpTest::columnChangesLayOutAgain()
{
    auto dump = shownDump(40, 5);
    QVERIFY(dump);
    loadBytes(*dump, sampleBytes(100));
    QCOMPARE(dump->BytesPerRow(), 7);  // (40 - 10) / 4
    dump->SetShowAddress(false);
    QCOMPARE(dump->BytesPerRow(), 10);  // 40 / 4
    dump->SetShowCharacters(false);
    QCOMPARE(dump->BytesPerRow(), 13);  // 40 / 3
    // 100 bytes at 13 per row make 7 full rows and one of 9.
    QCOMPARE(dump->RowCount(), 8);
}

void HexDumpTest::paintsColumnsInTheirColours_data()
{
    QTest::addColumn<bool>("showAddress");
    QTest::newRow("with address") << true;
    QTest::newRow("without address") << false;
}

void HexDumpTest::paintsColumnsInTheirColours()
{
    QFETCH(bool, showAddress);
    auto dump = shownDump(70, 6);
    QVERIFY(dump);
    dump->SetAddressColor(addressRed);
    dump->SetHexDataColor(hexGreen);
    dump->SetAnsiCharColor(charBlue);
    dump->SetShowAddress(showAddress);
    loadBytes(*dump, sampleBytes(40));

    const int cw = dump->CellWidth();
    const int ch = dump->CellHeight();
    const int n = dump->BytesPerRow();
    const int hexX = hexdump::hexLeft(cw, showAddress);
    const int charX = hexdump::charLeft(cw, showAddress, n);
    QCOMPARE(hexX, showAddress ? 1 + 10 * cw : 1);
    const QImage image = viewportImage(*dump);

    // At 4 cells per byte, 70 cells hold at most 17 bytes a row, so 40 bytes fill the first two
    // rows.
    for (int row = 0; row < 2; ++row) {
        const int top = row * ch;
        if (showAddress)
            QCOMPARE(colorsIn(image, QRect(0, top, 10 * cw, ch)), inkOf(addressRed));
        // The hex area runs from hexX up to the start of the character column.
        QCOMPARE(colorsIn(image, QRect(hexX, top, charX - hexX, ch)), inkOf(hexGreen));
        QCOMPARE(colorsIn(image, QRect(charX, top, n * cw, ch)), inkOf(charBlue));
        // Pair k fills its first two cells of the grid of three; the third stays blank.
        for (int k = 0; k < n; ++k) {
            const int x = hexX + 3 * k * cw;
            // Widths stop one pixel short of the next cell, so a neighbour's ink is never sampled.
            QCOMPARE(colorsIn(image, QRect(x, top, 2 * cw - 1, ch)), inkOf(hexGreen));
            QCOMPARE(colorsIn(image, QRect(x + 2 * cw, top, cw - 1, ch)), QSet<QRgb>{white});
        }
    }
    if (!showAddress)
        QVERIFY(!colorsIn(image, image.rect()).contains(addressRed.rgb()));
    // Right of the character column and below the data there is only background.
    QCOMPARE(colorsIn(image, QRect(charX + n * cw, 0, image.width(), image.height())), QSet<QRgb>{white});
    const int rows = static_cast<int>(dump->RowCount());
    QCOMPARE(colorsIn(image, QRect(0, rows * ch, image.width(), image.height())), QSet<QRgb>{white});
}

void HexDumpTest::paintsOneByteAndShortLastRow()
{
    auto dump = shownDump(80, 4);
    QVERIFY(dump);
    dump->SetHexDataColor(hexGreen);
    dump->SetAnsiCharColor(charBlue);
    const int cw = dump->CellWidth();
    const int ch = dump->CellHeight();
    QCOMPARE(dump->BytesPerRow(), 16);

    // Sizes 1 and 17 both leave one byte in the last row: row 0 for 1 byte, and row 1 for 17 since
    // (17 - 1) / 16 = 1.
    for (const int size : {1, 17}) {
        loadBytes(*dump, sampleBytes(size));
        const QImage image = viewportImage(*dump);
        const int lastTop = (size - 1) / 16 * ch;
        const int hexX = hexdump::hexLeft(cw, true);
        const int charX = hexdump::charLeft(cw, true, 16);
        // The last row holds one byte: one pair, one character, nothing after them.
        QCOMPARE(colorsIn(image, QRect(hexX, lastTop, 2 * cw, ch)), inkOf(hexGreen));
        // Nothing is drawn from the end of that pair to the character column.
        QCOMPARE(colorsIn(image, QRect(hexX + 2 * cw, lastTop, charX - hexX - 2 * cw, ch)),
                 QSet<QRgb>{white});
        QCOMPARE(colorsIn(image, QRect(charX, lastTop, cw, ch)), inkOf(charBlue));
        QCOMPARE(colorsIn(image, QRect(charX + cw, lastTop, image.width(), ch)), QSet<QRgb>{white});
        QCOMPARE(dump->RowCount(), size == 1 ? 1 : 2);
    }
}

void HexDumpTest::scrollBarActions()
{
    auto dump = shownDump(60, 10);
    QVERIFY(dump);
    loadBytes(*dump, sampleBytes(12 * 100));
    QCOMPARE(dump->RowCount(), 100);
    QScrollBar* bar = dump->verticalScrollBar();

    // sliderTo is read only for SliderMove; top is the expected top row after each step.
    struct Step {
        QAbstractSlider::SliderAction action;
        int sliderTo;  // for SliderMove
        qint64 top;
    };
    const Step steps[] = {
        {QAbstractSlider::SliderSingleStepAdd, 0, 1},
        {QAbstractSlider::SliderPageStepAdd, 0, 11},  // a page is the visible rows minus one
        {QAbstractSlider::SliderSingleStepSub, 0, 10},
        {QAbstractSlider::SliderToMaximum, 0, 10},  // these three change nothing
        {QAbstractSlider::SliderToMinimum, 0, 10},
        {QAbstractSlider::SliderNoAction, 0, 10},
        {QAbstractSlider::SliderPageStepSub, 0, 0},
        {QAbstractSlider::SliderPageStepSub, 0, 0},  // clamped at the first row
        {QAbstractSlider::SliderSingleStepSub, 0, 0},
        {QAbstractSlider::SliderMove, 95, 95},
        {QAbstractSlider::SliderPageStepAdd, 0, 99},  // the last row may become the top row
        {QAbstractSlider::SliderSingleStepAdd, 0, 99},
    };
    for (const Step& step : steps) {
        if (step.action == QAbstractSlider::SliderMove)
            bar->setSliderPosition(step.sliderTo);  // as a dragged thumb does
        else
            bar->triggerAction(step.action);
        QCOMPARE(dump->TopRow(), step.top);
        // The scroll bar value and the top row must stay equal after every step.
        QCOMPARE(bar->value(), step.top);
    }

    // The wheel goes through the same rows: three per notch.
    bar->setSliderPosition(50);
    // An angleDelta of (0, -120) is one notch towards the end; the event goes straight to the
    // viewport.
    QWheelEvent down(QPointF(10, 10), dump->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                     QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(dump->viewport(), &down);
    QCOMPARE(dump->TopRow(), 50 + QApplication::wheelScrollLines());
    QCOMPARE(bar->value(), dump->TopRow());
}

// 50000 rows pass the signed 16-bit limit of 32767, and a thumb at 40000 must still reach row
// 40000.
void HexDumpTest::thumbAddressesRowsBeyond16Bits()
{
    auto dump = shownDump(80, 10);
    QVERIFY(dump);
    loadBytes(*dump, sampleBytes(16 * 50000));
    QCOMPARE(dump->RowCount(), 50000);
    QCOMPARE(dump->verticalScrollBar()->maximum(), 49999);
    dump->verticalScrollBar()->setSliderPosition(40000);
    QCOMPARE(dump->TopRow(), 40000);
}

void HexDumpTest::oneRowScrollRepaintsOnlyTheBand()
{
    auto dump = shownDump(60, 10);
    QVERIFY(dump);
    loadBytes(*dump, sampleBytes(12 * 100));
    // Pending paints from the load are flushed first, so the recorder sees only the paints caused
    // by scrolling.
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    dump->viewport()->installEventFilter(&recorder);
    const int ch = dump->CellHeight();
    const QRect view = dump->viewport()->rect();
    QScrollBar* bar = dump->verticalScrollBar();

    // Clears the record, performs one action, lets the paints run and returns their bounding
    // rectangle.
    auto paintedBy = [&](QAbstractSlider::SliderAction action) {
        recorder.painted = {};
        bar->triggerAction(action);
        QCoreApplication::processEvents();
        return recorder.painted.boundingRect();
    };
    // Only the incoming row's band is drawn anew; the rest is moved.
    QCOMPARE(paintedBy(QAbstractSlider::SliderSingleStepAdd), QRect(0, view.height() - ch, view.width(), ch));
    QCOMPARE(paintedBy(QAbstractSlider::SliderSingleStepSub), QRect(0, 0, view.width(), ch));
    // Paging repaints the whole viewport rather than one band.
    QCOMPARE(paintedBy(QAbstractSlider::SliderPageStepAdd), view);
}

void HexDumpTest::sizeChangeKeepsTopRowUntilScrolled()
{
    auto dump = shownDump(40, 5);  // 7 bytes per row
    QVERIFY(dump);
    loadBytes(*dump, sampleBytes(70));
    QCOMPARE(dump->RowCount(), 10);
    dump->verticalScrollBar()->setSliderPosition(9);
    QCOMPARE(dump->TopRow(), 9);

    dump->resize(dump->width() + 40 * dump->CellWidth(), dump->height());  // 16 per row
    // 70 bytes at 16 per row make 5 rows, yet the top row stays 9, past the data, so the viewport
    // shows only background.
    QCOMPARE(dump->RowCount(), 5);
    QCOMPARE(dump->TopRow(), 9);
    QCOMPARE(colorsIn(viewportImage(*dump), dump->viewport()->rect()), QSet<QRgb>{white});

    // One step up from 9 ends at 4, the last row, not at 8.
    dump->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(dump->TopRow(), 4);
}

void HexDumpTest::keysMoveKeyboardRow()
{
    auto dump = shownDump(60, 10);  // 11 rows drawn, 10 fully visible
    QVERIFY(dump);
    loadBytes(*dump, sampleBytes(12 * 100));

    struct Press {
        Qt::Key key;
        int times;
        qint64 current;
        qint64 top;
    };
    const Press presses[] = {
        {Qt::Key_Down, 9, 9, 0},  // down to the last fully visible row: no scroll
        {Qt::Key_Down, 1, 10, 1},  // one more scrolls by a row
        {Qt::Key_End, 1, 99, 90},  // the last row at the bottom of the fully visible rows
        {Qt::Key_PageUp, 1, 88, 88},  // a keyboard page is all drawn rows
        {Qt::Key_Up, 1, 87, 87},       {Qt::Key_PageDown, 1, 98, 89},
        {Qt::Key_PageDown, 1, 99, 90},  // clamped at the last row
        {Qt::Key_Home, 1, 0, 0},       {Qt::Key_Up, 1, 0, 0},
        {Qt::Key_Left, 1, 0, 0},  // everything else does nothing
        {Qt::Key_Right, 1, 0, 0},      {Qt::Key_Space, 1, 0, 0},
    };
    // The presses run in sequence, each starting where the last left off. PageUp from 99 moves 11
    // rows to 88. PageDown from 87 reaches 98 and puts the top at 89, making 98 the tenth fully
    // visible row.
    for (const Press& press : presses) {
        for (int i = 0; i < press.times; ++i)
            QTest::keyClick(dump.get(), press.key);
        QCOMPARE(dump->CurrentRow(), press.current);
        QCOMPARE(dump->TopRow(), press.top);
        QCOMPARE(dump->verticalScrollBar()->value(), press.top);
    }

    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(dump.get(), &left);
    QVERIFY(!left.isAccepted());  // left to the parent
}

void HexDumpTest::keysWithoutDataDoNothing()
{
    auto dump = shownDump(60, 10);
    QVERIFY(dump);
    // With no data these keys are not accepted, and the current row stays 0.
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(dump.get(), &press);
        QVERIFY(!press.isAccepted());
        QCOMPARE(dump->CurrentRow(), 0);
    }
}

void HexDumpTest::clicksSetKeyboardRowAndFocus()
{
    // Beside a line edit that holds the focus, as in a window with other controls.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit;
    auto* dump = new THexDump;
    dump->setFont(testFont());
    layout->addWidget(edit);
    layout->addWidget(dump);
    window.resize(600, 10 * dump->CellHeight() + 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The edit takes the focus first, so the click has to move it.
    edit->setFocus();
    QVERIFY(edit->hasFocus());
    const int ch = dump->CellHeight();

    // Without data a click only takes the focus.
    QTest::mouseClick(dump->viewport(), Qt::LeftButton, {}, QPoint(20, 3 * ch + 2));
    QVERIFY(dump->hasFocus());
    QCOMPARE(dump->CurrentRow(), 0);

    loadBytes(*dump, sampleBytes(1000));
    QVERIFY(dump->RowCount() > 60);
    // y = 3 × ch + 2 lies inside row 3.
    QTest::mouseClick(dump->viewport(), Qt::LeftButton, {}, QPoint(20, 3 * ch + 2));
    QCOMPARE(dump->CurrentRow(), 3);
    dump->verticalScrollBar()->setSliderPosition(50);
    // With the top at 50, y = 2 × ch is the first pixel of row 2, which is row 52.
    QTest::mouseClick(dump->viewport(), Qt::LeftButton, {}, QPoint(20, 2 * ch));
    QCOMPARE(dump->CurrentRow(), 52);
    // A right click leaves the keyboard row where it is.
    QTest::mouseClick(dump->viewport(), Qt::RightButton, {}, QPoint(20, 7 * ch));
    QCOMPARE(dump->CurrentRow(), 52);

    // Below the last row: the keyboard row becomes the last row.
    loadBytes(*dump, sampleBytes(3 * dump->BytesPerRow()));
    // Loading resets the top to 0, and y = 8 × ch + 1 lies below the three data rows.
    QTest::mouseClick(dump->viewport(), Qt::LeftButton, {}, QPoint(20, 8 * ch + 1));
    QCOMPARE(dump->CurrentRow(), 2);
    QCOMPARE(dump->TopRow(), 0);
}

void HexDumpTest::loadsFilesAndNamedStreams()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    };
    write("plain.bin", sampleBytes(37));
    write("empty.bin", {});
    write("carrier.txt", "main data");
    // encodeName gives the path in the local 8-bit encoding that the std::string interface takes.
    const std::string plain = QFile::encodeName(dir.filePath("plain.bin")).toStdString();
    const std::string empty = QFile::encodeName(dir.filePath("empty.bin")).toStdString();
    const std::string carrier = QFile::encodeName(dir.filePath("carrier.txt")).toStdString();
    const QByteArray zone = "[ZoneTransfer]\r\nZoneId=3\r\n";
    // False where the volume keeps no named streams; the stream cases then drop out, and the test
    // skips at its end.
    const bool haveStream = writeZoneStream(carrier, zone);

    auto dump = shownDump(60, 10);
    QVERIFY(dump);
    dump->LoadFromFile(plain);
    QCOMPARE(dump->DataSize(), 37);
    // 37 bytes at 12 per row make 3 full rows and one of 1.
    QCOMPARE(dump->RowCount(), 4);  // 12 bytes per row

    if (haveStream) {
        dump->LoadFromFile(carrier, ZoneStream);
        QCOMPARE(dump->DataSize(), zone.size());
        // The zone text is 26 bytes, which makes 3 rows at 12 per row.
        QCOMPARE(dump->RowCount(), 3);
    }

    // Bytes handed in directly are shown from the top, as a load shows them.
    dump->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    std::vector<unsigned char> handed(100, 0x41);
    dump->SetData(std::move(handed));
    QCOMPARE(dump->DataSize(), 100);
    // 100 bytes at 12 per row round up to 9 rows.
    QCOMPARE(dump->RowCount(), 9);
    // The one-row scroll made before SetData is undone, leaving the top at row 0.
    QCOMPARE(dump->TopRow(), 0);

    // Every failure leaves the widget empty, whatever it showed before.
    struct Failure {
        const char* what;
        std::function<void()> load;
    };
    const Failure failures[] = {
        {"missing file", [&] { dump->LoadFromFile(plain + ".missing"); }},
        {"empty file", [&] { dump->LoadFromFile(empty); }},
        {"folder", [&] { dump->LoadFromFile(QFile::encodeName(dir.path()).toStdString()); }},
        {"missing stream", [&] { dump->LoadFromFile(carrier, MissingStream); }},
        {"another platform's name", [&] { dump->LoadFromFile(carrier, ForeignName); }},
        {"no stream named", [&] { dump->LoadFromFile(carrier, ""); }},
        {"missing object", [&] { dump->LoadFromFile(plain + ".missing", ZoneStream); }},
        {"no device", [&] { dump->LoadFromStream(nullptr); }},
        {"closed device",
         [&] {
             QBuffer closed;
             dump->LoadFromStream(&closed);
         }},
    };
    for (const Failure& failure : failures) {
        // Reloaded before each case, so the emptiness comes from that case's failure alone.
        dump->LoadFromFile(plain);
        QCOMPARE(dump->DataSize(), 37);
        failure.load();
        QVERIFY2(dump->DataSize() == 0, failure.what);
        QCOMPARE(dump->RowCount(), 0);
        // With no rows, the scroll range collapses to 0..0.
        QCOMPARE(dump->verticalScrollBar()->maximum(), 0);
    }

    // A device is read from its beginning, wherever it stood.
    QBuffer buffer;
    buffer.setData(sampleBytes(30));
    buffer.open(QIODevice::ReadOnly);
    // Although the buffer was left at byte 20, it is still loaded from 0: all 30 bytes.
    buffer.seek(20);
    dump->LoadFromStream(&buffer);
    QCOMPARE(dump->DataSize(), 30);

    // Skipped only after everything else ran, so files and devices are checked on any volume.
    if (!haveStream)
        QSKIP("this file system keeps no named streams: only files and devices were loaded");
}

void HexDumpTest::clearAfterMovingKeyboardRow()
{
    auto dump = shownDump(60, 10);
    QVERIFY(dump);
    loadBytes(*dump, sampleBytes(12 * 100));
    // End on 100 rows puts the top at 90, with the last row at the bottom of the ten fully visible
    // rows.
    QTest::keyClick(dump.get(), Qt::Key_End);
    QCOMPARE(dump->TopRow(), 90);

    dump->Clear();
    QCOMPARE(dump->DataSize(), 0);
    QCOMPARE(dump->RowCount(), 0);
    QCOMPARE(dump->TopRow(), 0);
    QCOMPARE(dump->CurrentRow(), 0);
    QCOMPARE(dump->verticalScrollBar()->value(), 0);
    // Once cleared, the viewport is plain background.
    QCOMPARE(colorsIn(viewportImage(*dump), dump->viewport()->rect()), QSet<QRgb>{white});

    loadBytes(*dump, sampleBytes(12 * 50));
    QCOMPARE(dump->TopRow(), 0);
    QCOMPARE(dump->verticalScrollBar()->value(), 0);
    QTest::keyClick(dump.get(), Qt::Key_Down);
    // The keyboard row restarted at 0, so one Down gives 1.
    QCOMPARE(dump->CurrentRow(), 1);
}

void HexDumpTest::hugeInputShowsItsFirstPart()
{
    auto dump = shownDump(80, 10);
    QVERIFY(dump);
    // loadLimit caps how much any load takes in.
    const auto limit = static_cast<qint64>(THexDump::loadLimit);

    EndlessDevice endless;
    dump->LoadFromStream(&endless);
    QCOMPARE(dump->DataSize(), limit);
    // At 16 bytes per row, the capped data fills limit / 16 rows.
    QCOMPARE(dump->RowCount(), limit / 16);
    QCOMPARE(dump->verticalScrollBar()->maximum(), limit / 16 - 1);
    QTest::keyClick(dump.get(), Qt::Key_End);
    // End leaves the last row at the bottom of the ten fully visible rows: top = rows − 10.
    QCOMPARE(dump->TopRow(), limit / 16 - 10);
    dump->Clear();

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile sparse(dir.filePath("huge.bin"));
    QVERIFY(sparse.open(QIODevice::WriteOnly));
    // A file 4096 bytes over the limit is cut to the limit as well.
    QVERIFY(sparse.resize(limit + 4096));
    sparse.close();
    dump->LoadFromFile(QFile::encodeName(sparse.fileName()).toStdString());
    QCOMPARE(dump->DataSize(), limit);
}

void HexDumpTest::createHexDumpFillsParent()
{
    QWidget parent;
    parent.resize(500, 300);
    // A parent without a layout of its own gets one holding the dump, which then fills it.
    THexDump* dump = CreateHexDump(&parent);
    QVERIFY(parent.layout());
    QCOMPARE(parent.layout()->indexOf(dump), 0);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QCOMPARE(dump->geometry(), parent.rect());
    QVERIFY(dump->ShowCharacters());
    // FixedSys when it is installed, otherwise the system's fixed-pitch font.
    const QString family = QFontDatabase::hasFamily(QStringLiteral("FixedSys"))
                               ? QStringLiteral("FixedSys")
                               : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    QCOMPARE(dump->font().family(), family);
    QCOMPARE(dump->CellWidth(), QFontMetrics(dump->font()).horizontalAdvance(QLatin1Char('D')) + 1);

    // A parent with a layout of its own keeps it.
    QWidget framed;
    // An existing layout is kept, and the dump is added to it as its first item.
    auto* layout = new QVBoxLayout(&framed);
    THexDump* second = CreateHexDump(&framed);
    QCOMPARE(framed.layout(), layout);
    QCOMPARE(layout->indexOf(second), 0);

    // Border is off by default; turning it on shrinks the viewport by the frame width on both
    // sides.
    QVERIFY(!dump->Border());
    const int plainWidth = dump->viewport()->width();
    dump->SetBorder(true);
    QVERIFY(dump->Border());
    QVERIFY(dump->frameWidth() > 0);
    QCOMPARE(dump->viewport()->width(), plainWidth - 2 * dump->frameWidth());
}

void HexDumpTest::rendersSamplePicture()
{
    QWidget parent;
    parent.resize(700, 260);
    THexDump* dump = CreateHexDump(&parent);
    dump->SetBorder(true);
    dump->SetAddressColor(QColor(0x60, 0x60, 0x90));
    dump->SetHexDataColor(Qt::black);
    dump->SetAnsiCharColor(QColor(0x00, 0x70, 0x30));
    // Zone text containing a non-ASCII byte, followed by every byte value from 0 to 255 in order.
    QByteArray sample = "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://example.org/\r\n"
                        "HostUrl=https://example.org/f\xE4hre.zip\r\n";
    for (int b = 0; b < 256; ++b)
        sample += static_cast<char>(b);
    QBuffer buffer(&sample);
    buffer.open(QIODevice::ReadOnly);
    dump->LoadFromStream(&buffer);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // The picture is saved to HEXDUMP_PICTURE; only that the save succeeds is checked.
    QVERIFY(parent.grab().save(QStringLiteral(HEXDUMP_PICTURE)));
}

QTEST_MAIN(HexDumpTest)
#include "HexDumpTest.moc"
