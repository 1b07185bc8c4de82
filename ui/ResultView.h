// The result list: a table over the result model whose typing-to-find searches the store's paths
// (prefix, a to z compared without case) instead of Qt's search over every row's display text,
// and whose keys go to the window first.
#pragma once

#include <QElapsedTimer>
#include <QTableView>

#include <functional>

class ResultView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    void keyboardSearch(const QString& search) override;

    // Sees every key first; true when it handled the key.
    std::function<bool(QKeyEvent*)> OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString typed_;
    QElapsedTimer typedTimer_;
};
