// The pop-up menu of the stream list and its two actions on the stream of the selected line:
// saving its exact bytes to a file the user chooses, and removing it from its file or folder.
// After a removal the entry's streams are read again: its row shows what is left, or leaves the
// list when nothing is.
#pragma once

#include <QObject>

#include <optional>
#include <string>

#include "ui/streams/StreamLine.h"

class QAction;
class QListWidget;
class QMenu;
class QWidget;
class ResultModel;

class StreamMenu : public QObject {
    Q_OBJECT
public:
    StreamMenu(QWidget* window, QListWidget* streamList, ResultModel* model);

    QMenu* PopupMenu2 = nullptr;
    QAction* iSaveStream = nullptr;  // "Stream speichern unter …"
    QAction* iDelStream = nullptr;  // "Stream löschen"

    // Enables the items when a line is selected.
    void updateMenu();
    // Asks for a file and writes the stream's bytes into it, whole or not at all.
    void saveStream();
    // After a confirmation that names the stream: removes it, nothing else of the file.
    void deleteStream();

signals:
    // The streams of the entry at `row` were read again, and some are left.
    void streamsReread(int row);

private:
    std::optional<StreamLine> selectedLine() const;
    // The row of the entry the line was made from; -1 when it is no longer in the list.
    int rowOf(const StreamLine& line) const;

    QWidget* window_;
    QListWidget* streamList_;
    ResultModel* model_;
};
