// Places the hex dump and, while it is shown, the origin of a download beside it. The dump gets
// the width of 16 bytes a row, or of 8, as long as the origin keeps a readable width next to it;
// in a narrower pane the two share the width. A hidden origin leaves the dump the whole pane.
#pragma once

#include <QLayout>
#include <QList>

class StreamPaneLayout : public QLayout {
public:
    // The least width at which the origin's words stay readable.
    static constexpr int OriginMinWidth = 180;

    explicit StreamPaneLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~StreamPaneLayout() override;

    // The first item added is the hex dump (a THexDump), the second the origin.
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The dump's width for `bytesPerRow` bytes a row, with its frame and a scroll bar.
    int dumpWidthFor(int bytesPerRow) const;

    QList<QLayoutItem*> items_;
};
