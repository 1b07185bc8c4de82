// The pop-up menu of the stream list and its two actions on the stream of the selected line:
// saving its exact bytes to a file the user chooses, and removing it from its file or folder.
// Both run on a job of their own, on what the line names: a call that hangs leaves the window
// usable, and starting the same action again is refused with a notice until it has returned.
// After a removal the entry's streams are read again and go to the model, whose rule decides
// whether its row stays.
#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/WorkRun.h"
#include "ui/streams/StreamLine.h"

class QAction;
class QListWidget;
class QMenu;
class QPoint;
class QWidget;
class ResultModel;

class StreamMenu : public QObject {
    Q_OBJECT
public:
    StreamMenu(QWidget* window, QListWidget* streamList, ResultModel* model);

    // Shows the menu at `at` (global).
    void popup(const QPoint& at);
    // Enables the items when a line is selected.
    void updateMenu();
    // Asks for a file and writes the stream's bytes into it, whole or not at all.
    void saveStream();
    // After a confirmation that names the stream: removes it, nothing else of the file.
    void deleteStream();

    // Whether a save or a removal still runs for the window.
    bool working() const { return saving_.active() || deleting_.active(); }
    // Asks what runs to stop waiting for it; workEnded follows.
    void cancel();

signals:
    // A save or a removal has ended for the window (after its notice).
    void workEnded();

private:
    // What a save or a removal came to; a removal also brings the streams read again.
    struct Outcome {
        bool done = false;
        std::string error;
        std::vector<TStreamRecord> streams;
        bool streamsIncomplete = false;
    };

    std::optional<StreamLine> selectedLine() const;
    // The row of the entry the line was made from; -1 when it is no longer in the list.
    int rowOf(const StreamLine& line) const;
    void saveEnded(const StreamLine& line, const WorkRun<Outcome>::End& end);
    void deleteEnded(const StreamLine& line, const WorkRun<Outcome>::End& end);

    QWidget* window_;
    QListWidget* streamList_;
    ResultModel* model_;

    QMenu* PopupMenu2 = nullptr;
    QAction* iSaveStream = nullptr;  // "Stream speichern unter …"
    QAction* iDelStream = nullptr;  // "Stream löschen"

    WorkRun<Outcome> saving_{this};
    Outcome saved_;
    WorkRun<Outcome> deleting_{this};
    Outcome deleted_;
    std::shared_ptr<const TFileObject> deletedEntry_;  // whose stream is being removed
};
