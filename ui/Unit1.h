// The main window: the folder tree on the left, the tool bar, the result list over the result
// store, and below it the stream pane (StreamPane). Its handlers carry the commands; the search
// run (SearchRun), the actions on the selected rows (FileActions), the stream pane, the export
// (ResultExport), the desktop's services (Desktop) and the About box have units of their own.
// The class is spread over files by concern: Unit1.cpp (lifetime, the commands and how the
// units are wired), Unit1Layout.cpp (building the window's widgets) and Unit1Settings.cpp (the
// settings file). Long work runs on jobs of the units (WorkRun): the window only starts it and,
// when asked to close, waits for it to stop or to be left behind.
#pragma once

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <string>

#include "ui/SearchRun.h"
#include "ui/results/ResultExport.h"
#include "ui/results/ResultModel.h"
#include "ui/results/ResultView.h"
#include "ui/streams/StreamPane.h"

class Desktop;
class FileActions;
class OriginView;
class QAction;
class QItemSelection;
class QListWidget;
class QMenu;
class QSplitter;
class QStatusBar;
class QToolBar;
class ShellTree;
class StreamMenu;
class TFormProgress;
class THexDump;
class Tmfs;
class ToolTipSwitch;
class UnreadPathsNote;

class TfrmQuarvent : public QMainWindow {
    Q_OBJECT
public:
    // `arguments` without the program name; the first, when given, is a folder to select.
    explicit TfrmQuarvent(const QStringList& arguments, QWidget* parent = nullptr);
    ~TfrmQuarvent() override;

    // The commands, also reachable for tests and the program entry.
    void Button1Click();
    void ToolButton1Click();
    void lv1ColumnClick(int column);

    // The actions on the selected rows, from the tool bar, the pop-up menu and the keys.
    void iADSDelClick();
    void iDeleteFileClick();
    void iOPenStdClick();
    void iPropClick();
    void iExploreClick();
    void iMarkAllClick();
    void suitempsuiPopupMenu1Popup();
    // "Ergebnisse exportieren …": the list as shown into a CSV or JSON Lines file.
    void iExportClick();
    // "NTFS-Abbild oder Partition durchsuchen …": asks for an image file or a device and searches it.
    void iOpenImageClick();
    // Searches the NTFS volumes of an image file or device read directly ("IMAGE", "IMAGE@OFFSET"
    // or "IMAGE@OFFSET//FOLDER-INSIDE"); its hits are listed with such paths and are read-only.
    void searchImage(const QString& image);
    // The folder-menu entry ("In Explorer Menü einbinden") and the About box.
    void iExplorerClick();
    void iInfoClick();
    // The program that the folder-menu entry starts: this program's own file unless set
    // otherwise (tests set a file of theirs). Sets the item's check mark anew.
    void setFolderMenuProgram(const std::string& programPath);

    // A folder that a later start of the program hands over (its command-line folder): shown in
    // the tree, ready to search there, as after a start with that folder; the results of an
    // earlier search go, unless work on them still runs. Anything but an existing folder is
    // reported and changes nothing.
    void openFolder(const QString& folder);

    bool Searching() const { return search_.Searching(); }
    TFormProgress* SearchProgress() const { return search_.SearchProgress(); }
    // Whether work the window waits for still runs: the search, an export, or an action on the
    // rows or on a stream.
    bool working() const;
    // The result store `mfs1`, to read; the model owns it and alone changes it.
    const Tmfs* store() const;
    ResultModel* model() const { return model_; }
    ResultView* resultList() const { return lv1; }
    QListWidget* streamList() const { return pnl2->streamList(); }
    THexDump* hexDump() const { return pnl2->hexDump(); }
    OriginView* originView() const { return pnl2->originView(); }
    ShellTree* folderTree() const { return JamShellTree1; }
    QAction* sidecarsOption() const { return iSidecars; }
    QWidget* folderPanel() const { return pnl1; }
    QWidget* lowerPane() const { return pnl2; }
    FileActions* fileActions() const { return actions_; }
    StreamMenu* streamMenu() const { return pnl2->streamMenu(); }
    UnreadPathsNote* failedFolders() const { return failedFolders_; }
    UnreadPathsNote* incompleteLists() const { return incompleteLists_; }

signals:
    // A search started by Button1Click has ended and its results are listed (after its notice).
    void searchFinished();
    // The window is closing for good (its settings are saved): a later start of the program is
    // to open its own window rather than hand over to this one.
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void buildLayout();
    QToolBar* buildToolBar(QWidget* parent);
    // The menu's and the tool bar's commands, the list's header and selection.
    void wireCommands();
    // The units' signals to the window and to each other.
    void wireUnits();
    void FormCreate(const QStringList& arguments);
    // Whether a search may start now, the results cleared for it; tells the user why not.
    bool readyToSearch();
    // The rest of the search command, when the scan has ended.
    void searchEnded(const QString& error);
    // Work has ended: a close that waited for it goes on.
    void workEnded();
    void saveSettings();
    // Whether the folder-menu entry may start folderMenuProgram_: yes unless other users could
    // replace it, and then the user's answer.
    bool folderMenuProgramAccepted();
    void setHint(QWidget* widget, const QString& hint);

    // Shows the streams of the row selected last in the stream pane.
    void lv1SelectItem(const QItemSelection& selected);
    void iProgrammPopup();

    void iExpandClick();
    void iShowFilesClick();
    void iShowExplClick();

    ResultModel* model_ = new ResultModel(this);
    // Shared with work that may outlive the window (a move to the trash that hangs).
    std::shared_ptr<Desktop> desktop_;
    FileActions* actions_ = nullptr;
    ToolTipSwitch* toolTips_ = nullptr;

    QStatusBar* sb1 = nullptr;
    UnreadPathsNote* failedFolders_ = nullptr;
    UnreadPathsNote* incompleteLists_ = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* pnl1 = nullptr;
    ShellTree* JamShellTree1 = nullptr;
    QWidget* Panel1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QAction* ToolButton2 = nullptr;  // "Suche starten"
    QAction* ToolButton1 = nullptr;  // "Ergebnisse löschen"
    ResultView* lv1 = nullptr;
    QSplitter* Splitter2 = nullptr;
    StreamPane* pnl2 = nullptr;

    QMenu* iProgramm = nullptr;
    QAction* iExport = nullptr;
    QAction* iOpenImage = nullptr;
    QAction* iExplorer = nullptr;
    QAction* iExpand = nullptr;
    QAction* iShowFiles = nullptr;
    QAction* iSidecars = nullptr;  // "Begleitdateien einbeziehen"
    QAction* iClose = nullptr;
    QAction* iShowExpl = nullptr;
    QAction* iShowHint = nullptr;
    QAction* iInfo = nullptr;

    std::string folderMenuProgram_;

    SearchRun search_{this, model_};
    ResultExport export_{this};
    bool closeAfterWork_ = false;  // asked to close while work ran
    bool closed_ = false;
};
