// The main window: the folder tree on the left, the tool bar, the result list over the result
// store, and below it the stream pane (the selected entry's streams and a hex dump of one of
// them). The search runs here on the user-interface thread; the window stays alive by processing
// events from the scan's progress callback while it is disabled.
#pragma once

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <string>

#include "ui/ResultView.h"
#include "ui/SearchRun.h"

class QAction;
class QItemSelection;
class QListWidget;
class QSplitter;
class QStatusBar;
class QToolBar;
class ResultModel;
class ShellTree;
class TFormProgress;
class THexDump;
class Tmfs;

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

    bool Searching() const { return search_.Searching(); }
    TFormProgress* SearchProgress() const { return search_.SearchProgress(); }
    Tmfs* store() const { return mfs1.get(); }
    ResultModel* model() const { return model_; }
    ResultView* resultList() const { return lv1; }
    QListWidget* streamList() const { return ListBox1; }
    THexDump* hexDump() const { return HexDump1; }
    ShellTree* folderTree() const { return JamShellTree1; }
    QWidget* folderPanel() const { return pnl1; }
    QWidget* lowerPane() const { return pnl2; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildLayout();
    QToolBar* buildToolBar(QWidget* parent);
    void FormCreate(const QStringList& arguments);
    void saveSettings();
    void setHint(QWidget* widget, const QString& hint);

    void lv1SelectItem(const QItemSelection& selected);
    void ListBox1Click();
    void showStream(const std::string& objectPath, const std::string& rawName);

    void iExpandClick();
    void iShowFilesClick();
    void iShowExplClick();

    std::unique_ptr<Tmfs> mfs1;
    ResultModel* model_ = nullptr;

    QStatusBar* sb1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* pnl1 = nullptr;
    ShellTree* JamShellTree1 = nullptr;
    QWidget* Panel1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QAction* ToolButton2 = nullptr;  // "Suche starten"
    QAction* ToolButton1 = nullptr;  // "Ergebnisse löschen"
    ResultView* lv1 = nullptr;
    QSplitter* Splitter2 = nullptr;
    QWidget* pnl2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QWidget* pnl3 = nullptr;
    THexDump* HexDump1 = nullptr;

    QAction* iExpand = nullptr;
    QAction* iShowFiles = nullptr;
    QAction* iClose = nullptr;
    QAction* iShowExpl = nullptr;
    QAction* iShowHint = nullptr;

    SearchRun search_{this};
    bool closeAfterSearch_ = false;
    bool closed_ = false;
};
