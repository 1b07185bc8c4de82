/*
 * Places the first item, the hex dump, across the whole pane unless a second, non-empty item
 * follows it. In that case the dump takes the widest of maxBytesPerRow or 8 bytes a row that still
 * leaves OriginMinWidth to its right, and the second item fills the rest. Size hints come from the
 * dump alone.
 */
#include "ui/streams/StreamPaneLayout.h"

#include <QScrollBar>

#include "hexdump/HexDump.h"

StreamPaneLayout::~StreamPaneLayout()
{
    // takeAt returns null once items_ is empty, which ends the loop; the layout deletes each item
    // it holds.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void StreamPaneLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* StreamPaneLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem* StreamPaneLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize StreamPaneLayout::sizeHint() const { return items_.isEmpty() ? QSize() : items_.front()->sizeHint(); }

// The origin may be squeezed: the pane is as small as the dump lets it be.
QSize StreamPaneLayout::minimumSize() const
{
    return items_.isEmpty() ? QSize() : items_.front()->minimumSize();
}

int StreamPaneLayout::dumpWidthFor(int bytesPerRow) const
{
    // Needs a first item; setGeometry checks this before calling.
    const auto* dump = qobject_cast<const THexDump*>(items_.front()->widget());
    if (!dump)
        return 0;
    const int cells = hexdump::addressCells + 4 * bytesPerRow;
    return cells * dump->CellWidth() + 1 + 2 * dump->frameWidth()
           + dump->verticalScrollBar()->sizeHint().width();
}

void StreamPaneLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    if (items_.isEmpty())
        return;
    QLayoutItem* dump = items_.front();
    QLayoutItem* origin = items_.size() > 1 ? items_[1] : nullptr;
    if (!origin || origin->isEmpty()) {  // a hidden widget's item is empty
        dump->setGeometry(rect);
        return;
    }
    // Used when neither row width leaves the origin OriginMinWidth: a 300-pixel pane gives the
    // dump 180 and the origin 120.
    int dumpWidth = rect.width() * 3 / 5;
    // The wider row is tried first, so 8 bytes a row is chosen only when the full row does not
    // fit.
    for (const int bytesPerRow : {hexdump::maxBytesPerRow, 8}) {
        if (rect.width() - dumpWidthFor(bytesPerRow) >= OriginMinWidth) {
            dumpWidth = dumpWidthFor(bytesPerRow);
            break;
        }
    }
    dump->setGeometry(QRect(rect.topLeft(), QSize(dumpWidth, rect.height())));
    origin->setGeometry(QRect(rect.left() + dumpWidth, rect.top(), rect.width() - dumpWidth, rect.height()));
}
