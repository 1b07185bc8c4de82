// The result list: a table over the result model whose typing-to-find searches the store's paths
// (prefix, a to z compared without case) instead of Qt's search over every row's display text.
#pragma once

#include <QElapsedTimer>
#include <QTableView>

class ResultView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;
    void keyboardSearch(const QString& search) override;

private:
    QString typed_;
    QElapsedTimer typedTimer_;
};
