// The status bar's note of the folders a search could not read: "Nicht lesbare Ordner: N", their
// paths as its hint, and on a click the whole list to read and copy. Without it a user would take
// a folder tree for clean of which parts were never looked at.
#pragma once

#include <QLabel>
#include <QStringList>

#include <string>
#include <vector>

class FailedFoldersNote : public QLabel {
    Q_OBJECT
public:
    explicit FailedFoldersNote(QWidget* parent);

    // After a search: `count` folders could not be read, of which `paths` are known. Nothing
    // shows for none.
    void setFolders(int count, const std::vector<std::string>& paths);
    void clear();
    // The list of the paths in a dialog of its own.
    void showList();

private:
    QString moreText(int shown) const;

    int count_ = 0;
    QStringList paths_;
};
