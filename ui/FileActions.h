// The actions on the selected rows of the result list: removing their Zone.Identifier streams,
// deleting their files to the trash, opening a file with its program, showing its properties or
// its place in the file manager, and marking every row. The unit makes every action of these:
// the tool bar's "Zone Identifier entfernen", the list's pop-up menu, its double click and its
// keys (Delete, Ctrl+A, Esc and F3 while the list has the focus); the window's handlers of the
// same commands call in here.
//
// Removing streams and moving files to the trash run on jobs of their own (WorkRun), on copies of
// the entries taken when the action starts: the window stays usable meanwhile, and a call that
// hangs can be left behind. What the disk holds afterwards goes to the model, which decides by
// its one rule which rows stay. While one of the two still runs, starting it again is refused
// with a notice.
#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "engine/ZoneIdentifier.h"
#include "engine/mfsADS.h"
#include "ui/WorkProgress.h"
#include "ui/WorkRun.h"

class QAction;
class QMenu;
class QWidget;
class ResultModel;
class ResultView;

class FileActions : public QObject {
    Q_OBJECT
public:
    // The desktop is shared with the work that moves files to the trash, which may outlive the window.
    FileActions(QWidget* window, ResultView* list, ResultModel* model, std::shared_ptr<Desktop> desktop);

    // "Zone Identifier entfernen", for the tool bar.
    QAction* zoneIdentifierAction() const { return ToolButton3; }

    // After a confirmation: removes the Zone.Identifier stream of every selected entry (in each
    // spelling it carries), lifting a read-only state for the moment. The rows it touched show
    // the streams left (or leave the list, by the model's rule); the status bar counts the entries
    // whose stream went and those whose stream stayed, and one notice names the latter with the
    // reason. Where no selected entry carries the stream, a notice says so and nothing is asked.
    void removeZoneIdentifiers();
    // After a confirmation: moves the selected files and folders to the trash. Rows of what is
    // gone (inside a moved folder too) leave the list, and the caption counts the rows left;
    // rows of what is left are selected, with a notice.
    void deleteFiles();
    // The captions of the selected rows, top to bottom; their row numbers go to SelectedIndexes.
    std::vector<std::string> GetSelectedFileList();
    const std::vector<int32_t>& SelectedIndexes() const { return SelectedIndexes_; }

    // These act on exactly one selected row and do nothing otherwise.
    void openWithProgram();
    void showProperties();
    void reveal();

    void markAll();
    // Enables the pop-up items for the selection; the hint of iOPenStd names the program.
    void updateMenu();

    // Whether removing streams or moving files to the trash still runs for the window.
    bool working() const;
    // Asks what runs to stop; workEnded follows.
    void cancel();

signals:
    // What an action did, for the status bar.
    void statusMessage(const QString& text);
    // Removing streams or moving files to the trash has ended for the window.
    void workEnded();

private:
    // What removing the Zone.Identifier of one entry came to.
    struct ZoneResult {
        size_t target = 0;  // in zoneTargets_
        ZoneRemoval removal = ZoneRemoval::NotPresent;
        std::string error;
        std::vector<TStreamRecord> streams;  // read again afterwards
        bool streamsIncomplete = false;
    };
    // What moving the files to the trash came to.
    struct TrashOutcome {
        Desktop::TrashResult result;
        std::vector<bool> gone;  // for each of trashAffected_
    };

    void makeKeys(ResultView* list);
    std::vector<int> selectedRows() const;
    // The entry of the one selected row, or null.
    const TFileObject* singleSelected() const;
    // Whether one of `rows` was read from a volume directly, where nothing may be changed: the
    // user is told so.
    bool refusedAsReadOnly(const std::vector<int>& rows) const;
    // The entry of the one selected row when it has a path that programs can open, or null; an
    // entry that lives only inside an image or device read directly is refused with a notice.
    const TFileObject* singleSelectedOnDisk() const;
    QString associatedProgram(const TFileObject& entry) const;
    // The rows of the entries that are the deleted paths or lie inside the deleted folders.
    std::vector<int> rowsBelow(const std::vector<std::string>& deletedPaths) const;
    void zoneRemovalEnded(const WorkRun<ZoneResult>::End& end);
    void trashEnded(const WorkRun<TrashOutcome>::End& end);
    // The files not moved yet stay where they are.
    void stopTrashing();

    QWidget* window_;
    ResultView* list_;
    ResultModel* model_;
    std::shared_ptr<Desktop> desktop_;
    std::vector<int32_t> SelectedIndexes_;

    // The tool bar's button and the list's pop-up menu with its items.
    QAction* ToolButton3 = nullptr;  // "Zone Identifier entfernen"
    QMenu* PopupMenu1 = nullptr;
    QAction* iExplore = nullptr;
    QAction* iOPenStd = nullptr;
    QAction* iProp = nullptr;
    QAction* iMarkAll = nullptr;
    QAction* iDeleteFile = nullptr;

    WorkRun<ZoneResult> zoneRun_{this};
    std::vector<std::shared_ptr<const TFileObject>> zoneTargets_;  // the entries it works on
    std::vector<ZoneResult> zoneResults_;  // what came so far
    QPointer<WorkProgress> zoneProgress_;
    WorkRun<TrashOutcome> trashRun_{this};
    std::vector<std::shared_ptr<const TFileObject>> trashAffected_;  // may go with the deleted paths
    std::vector<std::shared_ptr<const TFileObject>> trashSelected_;  // the rows to delete
    std::optional<TrashOutcome> trashOutcome_;
    bool trashStopped_ = false;  // asked to stop
    QPointer<WorkProgress> trashProgress_;
};
