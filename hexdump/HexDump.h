// THexDump: a read-only hex viewer widget. It keeps its own copy of the bytes it shows and draws
// them row by row as address, hex and character columns on a grid of character cells; the bytes
// per row (1 to 16) follow from the widget's width. Its vertical scroll bar moves by whole rows.
//
// Loading: every load starts empty and scrolled to the top. The loaders read through
// hexdump::readDumpBytes and hand the bytes to SetData; the widget itself only paints. A file or
// stream that cannot be read (missing, unreadable, no such stream, a failed allocation) leaves
// the widget empty and reports nothing; the caller may say why with SetNotice. At most the first
// 256 MiB (`loadLimit`) are loaded, so a huge file or stream shows its first part instead of
// exhausting memory.
//
// Scrolling: the scroll bar counts rows (0 .. row count - 1, so the last row can become the top
// row); its arrows move one row, a page is the visible rows minus one, the thumb and the mouse
// wheel (Qt's usual three rows) set the top row directly, "scroll to top/bottom" does nothing.
// The keyboard row (`CurrentRow`) is not drawn; Page Up/Down, Home, End, Up and Down move it and
// scroll so that it stays fully visible; a left click sets it to the clicked row. A size change
// keeps the top row even where fewer rows remain; the next scroll brings it back in range.
#pragma once

#include "hexdump/HexLayout.h"

#include <QAbstractScrollArea>
#include <QColor>

#include <cstddef>
#include <string>
#include <vector>

class QIODevice;
class QPainter;

class THexDump : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr size_t loadLimit = size_t{256} << 20;

    explicit THexDump(QWidget* parent = nullptr);

    void LoadFromFile(const std::string& path);
    // A named stream of a file or folder by the name the platform listed it under
    // (TStreamRecord::PlatformName), such as (objectPath, "user.Zone.Identifier") on Linux.
    void LoadFromFile(const std::string& objectPath, const std::string& platformName);
    // Reads `source` from its beginning up to its end or `loadLimit`; a sequential device (a
    // pipe, a socket) from where it stands, as far as it has data at hand, without waiting.
    // nullptr, a device that is not open for reading or a read error leave the widget empty.
    void LoadFromStream(QIODevice* source);
    // Shows `data` (the widget keeps it) from its first row.
    void SetData(std::vector<unsigned char> data);
    void Clear();
    qint64 DataSize() const;
    // A text shown in place of the bytes, such as why a stream cannot be shown; until the next
    // load, SetData or Clear.
    void SetNotice(const QString& text);
    QString Notice() const { return FNotice; }

    QColor AddressColor() const;
    void SetAddressColor(const QColor& color);
    QColor HexDataColor() const;
    void SetHexDataColor(const QColor& color);
    QColor AnsiCharColor() const;
    void SetAnsiCharColor(const QColor& color);
    // The background (the palette's Base role), white by default.
    QColor Color() const;
    void SetColor(const QColor& color);

    bool ShowAddress() const;
    void SetShowAddress(bool show);
    bool ShowCharacters() const;
    void SetShowCharacters(bool show);
    // A single sunken frame, or none (the default).
    bool Border() const;
    void SetBorder(bool border);

    // The layout as it stands, read-only.
    int CellWidth() const { return FCellWidth; }
    int CellHeight() const { return FCellHeight; }
    int VisibleRows() const { return FLayout.visibleRows; }
    int BytesPerRow() const { return FLayout.bytesPerRow; }
    qint64 RowCount() const { return FLayout.rowCount; }
    qint64 TopRow() const { return FTopRow; }
    qint64 CurrentRow() const { return FCurrentRow; }

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum ColorIndex { addressColor, hexDataColor, ansiCharColor };

    void load(const std::string& path, const std::string& streamPlatformName);
    void measureCell();
    void CalcLayout();
    void UpdateScrollRange();
    void relayout();
    qint64 clampRow(qint64 row) const;
    int pageRows() const;
    void SetTopRow(qint64 row);
    void SetCurrentRow(qint64 row);
    void ScrollToCurrentRow();
    void scrollBarAction(int action);
    void setColor(ColorIndex index, const QColor& color);
    void setBarValue(qint64 row);
    void paintRow(QPainter& painter, qint64 row, int top);

    std::vector<unsigned char> FBuffer;
    QString FNotice;
    hexdump::HexLayout FLayout;
    qint64 FTopRow = 0;
    qint64 FCurrentRow = 0;
    int FCellWidth = 0;
    int FCellHeight = 0;
    int FAscent = 0;
    QColor FColors[3] = {Qt::black, Qt::black, Qt::black};
    bool FShowAddress = true;
    bool FShowCharacters = true;
    bool FSyncingBar = false;  // the bar is being set from here, not moved by the user
};

// Places a new THexDump in `parent`, filling it (a layout is set on the parent when it has none),
// with the "FixedSys" face where it exists and the system's fixed font otherwise.
THexDump* CreateHexDump(QWidget* parent);
