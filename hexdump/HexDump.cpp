#include "hexdump/HexDump.h"

#include "hexdump/DumpSource.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QIODevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <new>

namespace {

constexpr qint64 readChunk = 64 * 1024;

}  // namespace

THexDump::THexDump(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SetColor(Qt::white);
    resize(300, 200);

    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, 0);
    bar->setSingleStep(1);
    connect(bar, &QScrollBar::actionTriggered, this, &THexDump::scrollBarAction);

    measureCell();
    CalcLayout();
}

// --- loading ---------------------------------------------------------------------------------

void THexDump::LoadFromFile(const std::string& path) { load(path, {}); }

void THexDump::LoadFromFile(const std::string& objectPath, const std::string& platformName)
{
    if (platformName.empty())  // no stream: never the object's content in its place
        Clear();
    else
        load(objectPath, platformName);
}

void THexDump::load(const std::string& path, const std::string& streamPlatformName)
{
    Clear();
    std::vector<unsigned char> data;
    const platform::ReadResult result = hexdump::readDumpBytes(path, streamPlatformName, data, loadLimit);
    if (platform::readSucceeded(result))
        SetData(std::move(data));
}

void THexDump::LoadFromStream(QIODevice* source)
{
    Clear();
    if (!source || !source->isReadable())
        return;
    if (!source->isSequential() && !source->seek(0))
        return;
    std::vector<unsigned char> data;
    try {
        if (!source->isSequential())
            data.reserve(
                static_cast<size_t>(std::clamp<qint64>(source->size(), 0, static_cast<qint64>(loadLimit))));
        while (data.size() < loadLimit) {
            const size_t had = data.size();
            const qint64 want = std::min<qint64>(readChunk, static_cast<qint64>(loadLimit - had));
            data.resize(had + static_cast<size_t>(want));
            const qint64 got = source->read(reinterpret_cast<char*>(data.data() + had), want);
            if (got < 0)
                return;  // a read error shows nothing rather than a part
            data.resize(had + static_cast<size_t>(got));
            if (got == 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    SetData(std::move(data));
}

void THexDump::Clear()
{
    FTopRow = 0;
    FCurrentRow = 0;
    std::vector<unsigned char>().swap(FBuffer);
    FNotice.clear();
    relayout();
    setBarValue(0);
    viewport()->update();
}

qint64 THexDump::DataSize() const { return static_cast<qint64>(FBuffer.size()); }

void THexDump::SetNotice(const QString& text)
{
    Clear();
    FNotice = text;
}

void THexDump::SetData(std::vector<unsigned char> data)
{
    Clear();
    FBuffer = std::move(data);
    relayout();
    viewport()->update();
}

// --- properties ------------------------------------------------------------------------------

QColor THexDump::AddressColor() const { return FColors[addressColor]; }
void THexDump::SetAddressColor(const QColor& color) { setColor(addressColor, color); }
QColor THexDump::HexDataColor() const { return FColors[hexDataColor]; }
void THexDump::SetHexDataColor(const QColor& color) { setColor(hexDataColor, color); }
QColor THexDump::AnsiCharColor() const { return FColors[ansiCharColor]; }
void THexDump::SetAnsiCharColor(const QColor& color) { setColor(ansiCharColor, color); }

void THexDump::setColor(ColorIndex index, const QColor& color)
{
    if (FColors[index] == color)
        return;
    FColors[index] = color;
    viewport()->update();
}

QColor THexDump::Color() const { return palette().color(QPalette::Base); }

void THexDump::SetColor(const QColor& color)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Base, color);  // every colour group: disabled looks like enabled
    setPalette(colors);
}

bool THexDump::ShowAddress() const { return FShowAddress; }
bool THexDump::ShowCharacters() const { return FShowCharacters; }

// Either column changes the room left for the bytes, so the layout follows at once; a row
// laid out for the other setting would be cut off or leave half the width unused.
void THexDump::SetShowAddress(bool show)
{
    if (FShowAddress == show)
        return;
    FShowAddress = show;
    relayout();
    viewport()->update();
}

void THexDump::SetShowCharacters(bool show)
{
    if (FShowCharacters == show)
        return;
    FShowCharacters = show;
    relayout();
    viewport()->update();
}

bool THexDump::Border() const { return frameShape() != QFrame::NoFrame; }

void THexDump::SetBorder(bool border)
{
    if (Border() == border)
        return;
    setFrameStyle(border ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

// --- layout ----------------------------------------------------------------------------------

void THexDump::measureCell()
{
    const QFontMetrics metrics(font());
    FCellHeight = metrics.height() + 2;
    FCellWidth = metrics.horizontalAdvance(QLatin1Char('D')) + 1;
    FAscent = metrics.ascent();
}

void THexDump::CalcLayout()
{
    FLayout = hexdump::CalcLayout({.cellWidth = FCellWidth,
                                   .cellHeight = FCellHeight,
                                   .clientWidth = viewport()->width(),
                                   .clientHeight = viewport()->height(),
                                   .showAddress = FShowAddress,
                                   .showCharacters = FShowCharacters,
                                   .dataSize = DataSize()},
                                  FLayout);
}

// The range counts rows and ends at the last row, so that row can be scrolled to the top. Showing
// or hiding the bar resizes the viewport, which lays out again from inside here; that settles
// because a narrower view only ever needs more rows.
void THexDump::UpdateScrollRange()
{
    const QScopedValueRollback syncing(FSyncingBar, true);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(pageRows());
    bar->setRange(0, static_cast<int>(std::clamp<qint64>(FLayout.rowCount - 1, 0, INT_MAX)));
}

void THexDump::relayout()
{
    CalcLayout();
    UpdateScrollRange();
}

void THexDump::setBarValue(qint64 row)
{
    const QScopedValueRollback syncing(FSyncingBar, true);
    verticalScrollBar()->setValue(static_cast<int>(std::min<qint64>(row, INT_MAX)));
}

void THexDump::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measureCell();
        relayout();
        viewport()->update();
    }
}

// A size change keeps the top and the keyboard row even where the rows no longer reach them:
// the view is then blank below the data until the next scroll brings the top row back in range.
void THexDump::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// --- scrolling -------------------------------------------------------------------------------

qint64 THexDump::clampRow(qint64 row) const
{
    return std::clamp<qint64>(row, 0, std::max<qint64>(FLayout.rowCount - 1, 0));
}

// A page leaves the last row of the old view on screen; a view of a single row still moves.
int THexDump::pageRows() const { return std::max(FLayout.visibleRows - 1, 1); }

void THexDump::SetTopRow(qint64 row)
{
    if (row == FTopRow)
        return;
    row = clampRow(row);
    const qint64 moved = FTopRow - row;
    if (moved == 0)
        return;
    FTopRow = row;
    setBarValue(row);
    if (moved == 1 || moved == -1)
        viewport()->scroll(0, static_cast<int>(moved) * FCellHeight);
    else
        viewport()->update();
}

// Runs before the bar takes its new position, so the position the action proposes is replaced
// by the row this widget shows.
void THexDump::scrollBarAction(int action)
{
    QScrollBar* bar = verticalScrollBar();
    qint64 row = FTopRow;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            row += 1;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            row -= 1;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            row += pageRows();
            break;
        case QAbstractSlider::SliderPageStepSub:
            row -= pageRows();
            break;
        case QAbstractSlider::SliderMove:
            row = bar->sliderPosition();
            break;  // thumb and wheel
        default:
            break;  // to the top or bottom, or no action: nothing moves
    }
    row = clampRow(row);
    {
        const QScopedValueRollback syncing(FSyncingBar, true);
        bar->setSliderPosition(static_cast<int>(std::min<qint64>(row, INT_MAX)));
    }
    SetTopRow(row);
}

// Reached when the bar's value changes; whatever did not go through an action (the bar's
// "Scroll here") is taken as a new top row too.
void THexDump::scrollContentsBy(int, int)
{
    if (!FSyncingBar)
        SetTopRow(verticalScrollBar()->value());
}

void THexDump::SetCurrentRow(qint64 row)
{
    if (row == FCurrentRow)
        return;
    FCurrentRow = clampRow(row);
    ScrollToCurrentRow();
}

// The rows above the last drawn one count as fully visible.
void THexDump::ScrollToCurrentRow()
{
    const qint64 fullRows = pageRows();
    if (FCurrentRow < FTopRow)
        SetTopRow(FCurrentRow);
    else if (FCurrentRow >= FTopRow + fullRows)
        SetTopRow(FCurrentRow - (fullRows - 1));
}

// --- input -----------------------------------------------------------------------------------

void THexDump::keyPressEvent(QKeyEvent* event)
{
    if (FBuffer.empty()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
        case Qt::Key_PageUp:
            SetCurrentRow(FCurrentRow - FLayout.visibleRows);
            break;
        case Qt::Key_PageDown:
            SetCurrentRow(FCurrentRow + FLayout.visibleRows);
            break;
        case Qt::Key_End:
            SetCurrentRow(FLayout.rowCount - 1);
            break;
        case Qt::Key_Home:
            SetCurrentRow(0);
            break;
        case Qt::Key_Up:
            SetCurrentRow(FCurrentRow - 1);
            break;
        case Qt::Key_Down:
            SetCurrentRow(FCurrentRow + 1);
            break;
        default:
            event->ignore();
            return;
    }
    event->accept();
}

void THexDump::mousePressEvent(QMouseEvent* event)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton && !FBuffer.empty())
        SetCurrentRow(static_cast<qint64>(event->position().y()) / FCellHeight + FTopRow);
    event->accept();
}

// --- painting --------------------------------------------------------------------------------

// Only the rows the dirty area touches are drawn; a one-row scroll thus draws one or two rows.
void THexDump::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QRect dirty = event->rect();
    painter.fillRect(dirty, Color());
    if (!FNotice.isEmpty()) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(viewport()->rect().adjusted(FCellWidth, FCellHeight / 2, -FCellWidth, 0),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FNotice);
        return;
    }
    if (FCellHeight < 1)
        return;
    const int first = std::max(dirty.top(), 0) / FCellHeight;
    const int last = std::min(dirty.bottom() / FCellHeight, FLayout.visibleRows - 1);
    for (int i = first; i <= last; ++i) {
        const qint64 row = FTopRow + i;
        if (row < FLayout.rowCount)
            paintRow(painter, row, i * FCellHeight);
    }
}

// Every piece sits on the cell grid, not on the font's own advances, so the columns line up
// whatever glyph a fallback font brings.
void THexDump::paintRow(QPainter& painter, qint64 row, int top)
{
    const int bytesPerRow = FLayout.bytesPerRow;
    const int count = hexdump::bytesInRow(DataSize(), bytesPerRow, row);
    const std::span<const unsigned char> bytes(FBuffer.data() + row * bytesPerRow,
                                               static_cast<size_t>(count));
    const int baseline = top + 1 + FAscent;

    if (FShowAddress) {
        painter.setPen(FColors[addressColor]);
        painter.drawText(1, baseline, QString::fromStdString(hexdump::AddressText(row, bytesPerRow)));
    }

    painter.setPen(FColors[hexDataColor]);
    const std::string hex = hexdump::HexText(bytes);
    const int hexX = hexdump::hexLeft(FCellWidth, FShowAddress);
    for (int k = 0; k < count; ++k)
        painter.drawText(hexX + 3 * k * FCellWidth, baseline, QString::fromLatin1(hex.data() + 3 * k, 2));

    if (FShowCharacters) {
        painter.setPen(FColors[ansiCharColor]);
        const std::u32string chars = hexdump::CharText(bytes);
        const int charX = hexdump::charLeft(FCellWidth, FShowAddress, bytesPerRow);
        for (int k = 0; k < count; ++k)
            painter.drawText(charX + k * FCellWidth, baseline,
                             QString(QChar(static_cast<char16_t>(chars[k]))));
    }
}

// --- placing ---------------------------------------------------------------------------------

THexDump* CreateHexDump(QWidget* parent)
{
    auto* hexDump = new THexDump(parent);
    QFont face = hexDump->font();  // size and style as the parent hands them down
    if (QFontDatabase::hasFamily(QStringLiteral("FixedSys")))
        face.setFamily(QStringLiteral("FixedSys"));
    else
        face.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    face.setFixedPitch(true);
    hexDump->setFont(face);
    hexDump->SetShowCharacters(true);
    if (parent) {
        if (!parent->layout()) {
            auto* fill = new QVBoxLayout(parent);
            fill->setContentsMargins(0, 0, 0, 0);
            fill->setSpacing(0);
        }
        parent->layout()->addWidget(hexDump);
    }
    return hexDump;
}
