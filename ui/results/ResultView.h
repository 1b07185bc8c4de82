// The result list: a table over the result model whose typing-to-find searches the store's paths
// (prefix, a to z compared without case) instead of Qt's search over every row's display text,
// and whose rows show the whole path and stream list as their tooltip where a cell's text is cut.
#pragma once

#include <QElapsedTimer>
#include <QTableView>

class ResultView : public QTableView {
    Q_OBJECT
public:
    explicit ResultView(QWidget* parent = nullptr);
    void keyboardSearch(const QString& search) override;

private:
    QString typed_;
    QElapsedTimer typedTimer_;
};
