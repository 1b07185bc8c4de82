#include "ui/results/ResultView.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "ui/PlainToolTip.h"
#include "ui/results/ResultModel.h"

namespace {

// Draws as usual; its tooltip is the row's whole path and stream list, shown only where the
// hovered cell cannot show its whole text.
class CutTextTips : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        if (!isCut(option, index)) {
            QToolTip::hideText();
            return true;
        }
        const QString tip = index.siblingAtColumn(ResultModel::ColName).data().toString() + QLatin1Char('\n')
                            + index.siblingAtColumn(ResultModel::ColStreams).data().toString();
        QToolTip::showText(event->globalPos(), plainToolTip(tip), view->viewport(), option.rect);
        return true;
    }

private:
    bool isCut(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* widget = cell.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // Where the style puts the text, less the margins it keeps inside that place.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const int room =
            style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).width() - 2 * margin;
        return cell.fontMetrics.horizontalAdvance(cell.text) > room;
    }
};

}  // namespace

ResultView::ResultView(QWidget* parent) : QTableView(parent) { setItemDelegate(new CutTextTips(this)); }

void ResultView::keyboardSearch(const QString& search)
{
    auto* results = qobject_cast<ResultModel*>(model());
    if (!results || search.isEmpty())
        return;
    const bool fresh =
        !typedTimer_.isValid() || typedTimer_.elapsed() > QApplication::keyboardInputInterval();
    // The pause before a new search counts from the end of this one: searching a million rows
    // may take longer than the pause itself.
    const auto restartPause = qScopeGuard([this] { typedTimer_.start(); });
    typed_ = fresh ? search : typed_ + search;

    // A new search, or the same key typed again and again, moves on past the current row.
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    bool skipCurrent = fresh && current >= 0;
    QString text = typed_;
    if (typed_.size() > 1 && typed_.count(typed_.back()) == typed_.size()) {
        skipCurrent = true;
        text = typed_.back();
    }
    const int start = current < 0 ? 0 : current + (skipCurrent ? 1 : 0);
    const int row = results->findRowByPrefix(text, start);
    if (row < 0)
        return;
    const QModelIndex found = results->index(row, 0);
    selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(found);
}
