/*
 * Type-to-find for the result table: keys typed within the application's keyboard input interval
 * of each other build one search text, the model's prefix search picks the row, and that row
 * becomes the current, selected and visible one. Key presses reach the window's OnKeyDown handler
 * before the table's own handling.
 */
#include "ui/ResultView.h"

#include <QApplication>
#include <QKeyEvent>

#include "ui/ResultModel.h"

void ResultView::keyboardSearch(const QString& search)
{
    auto* results = qobject_cast<ResultModel*>(model());
    if (!results || search.isEmpty())
        return;
    const bool fresh =
        !typedTimer_.isValid() || typedTimer_.restart() > QApplication::keyboardInputInterval();
    if (!typedTimer_.isValid())
        typedTimer_.start();
    typed_ = fresh ? search : typed_ + search;

    // A new search, or the same key typed again and again, moves on past the current row.
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    bool skipCurrent = fresh && current >= 0;
    QString text = typed_;
    // A run of one repeated key, such as "aaa", searches just "a" from the row after the current
    // one, moving on to the next match.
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

void ResultView::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown && OnKeyDown(event))
        return;
    QTableView::keyPressEvent(event);
}
