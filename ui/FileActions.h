// The actions on the selected rows of the result list: removing their Zone.Identifier streams,
// deleting their files to the trash, opening a file with its program, showing its properties or
// its place in the file manager, and marking every row. The unit makes the list's pop-up menu
// that offers them and wires it, the list's double click and its own keys to them; the window's
// handlers of the same commands (tool bar, Delete key, tests) call in here.
#pragma once

#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

class Desktop;
class QAction;
class QKeyEvent;
class QMenu;
class QWidget;
class ResultModel;
class ResultView;
class TFileObject;

class FileActions : public QObject {
    Q_OBJECT
public:
    FileActions(QWidget* window, ResultView* list, ResultModel* model, Desktop& desktop);

    // The pop-up menu of the result list and its items.
    QMenu* PopupMenu1 = nullptr;
    QAction* iExplore = nullptr;
    QAction* iOPenStd = nullptr;
    QAction* iProp = nullptr;
    QAction* iMarkAll = nullptr;
    QAction* iDeleteFile = nullptr;

    // After a confirmation: removes the Zone.Identifier stream of every selected entry (in each
    // spelling it carries), lifting a read-only state for the moment. The rows it touched show
    // the streams left (a row without any leaves the list); the status bar counts the entries
    // whose stream went and those whose stream stayed, and one notice names the latter with the
    // reason. Where no selected entry carries the stream, a notice says so and nothing is asked.
    void removeZoneIdentifiers();
    // After a confirmation: moves the selected files and folders to the trash. Rows of what is
    // gone (inside a moved folder too) leave the list, and the caption counts the rows left;
    // rows of what is left stay selected, with a notice.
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
    // The list's own keys: Ctrl+A (Ctrl alone) marks all rows, Esc none. True when handled.
    bool lv1KeyDown(QKeyEvent* event);

signals:
    // Entries' streams were read again after a removal: the stream pane shows them anew.
    void streamsReread();
    // What an action did, for the status bar.
    void statusMessage(const QString& text);

private:
    std::vector<int> selectedRows() const;
    // The entry of the one selected row, or null.
    const TFileObject* singleSelected() const;
    QString associatedProgram(const TFileObject& entry) const;
    // Of the deleted paths and the rows of entries inside the deleted folders, the rows whose
    // entry is gone.
    std::vector<int32_t> rowsOfGoneEntries(const std::vector<std::string>& deletedPaths) const;

    QWidget* window_;
    ResultView* list_;
    ResultModel* model_;
    Desktop& desktop_;
    std::vector<int32_t> SelectedIndexes_;
};
