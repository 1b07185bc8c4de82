// The status bar's notes of what a search could not read whole: the folders it could not list
// ("Nicht lesbare Ordner: N") and the entries whose streams it could not all list (far more
// attributes than the system lists). Their paths are the hint, and a click shows the whole list to
// read and copy. Without them a user would take a folder tree for clean of which parts were never
// looked at.
#pragma once

#include <QLabel>
#include <QStringList>

#include <string>
#include <vector>

class UnreadPathsNote : public QLabel {
    Q_OBJECT
public:
    enum Kind { Folders, StreamLists };

    UnreadPathsNote(Kind kind, QWidget* parent);

    // After a search: `count` paths could not be read whole, of which `paths` are known. Nothing
    // shows for none.
    void setPaths(int count, const std::vector<std::string>& paths);
    void clear();
    // The list of the paths in a dialog of its own.
    void showList();

private:
    QString moreText(int shown) const;

    const Kind kind_;
    int count_ = 0;
    QStringList paths_;
};
