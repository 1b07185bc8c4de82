// The main window's lifetime, its application-wide event filter and keys, and its commands:
// search, clearing, sorting, and the handlers that hand the actions on to their units.
#include "ui/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QScopeGuard>

#include "desktop/Desktop.h"
#include "dialogs/About.h"
#include "dialogs/Dialog.h"
#include "engine/mfsADS.h"
#include "platform/ProgramInfo.h"
#include "tools/EngineText.h"
#include "tools/qenTools.h"
#include "ui/FileActions.h"
#include "ui/ShellTree.h"
#include "ui/results/ResultModel.h"
#include "ui/results/UnreadPathsNote.h"
#include "ui/settings/WindowSettings.h"

// The images live in this static library; nothing else would pull them into the program.
static void initResources() { Q_INIT_RESOURCE(resources); }

TfrmQuarvent::TfrmQuarvent(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), desktop_(makeDesktop()), folderMenuProgram_(platform::programFilePath())
{
    initResources();
    setWindowTitle(tr("qen ADS  Version  %1  –  Alternate Data Streams finden")
                       .arg(QString::fromStdString(GetFileVersionText(2))));
    setGeometry(433, 304, 745, 440);
    setMinimumSize(150, 29);

    model_ = new ResultModel(this);
    model_->setFolderIcon(QIcon(QStringLiteral(":/icons/folder.png")));
    model_->setStore(std::make_unique<Tmfs>());
    connect(&search_, &SearchRun::hitsAdded, this, [this] { model_->setRowCount(store()->Count()); });
    connect(&search_, &SearchRun::finished, this, &TfrmQuarvent::searchEnded);

    buildMenu();
    buildLayout();
    qApp->installEventFilter(this);
    FormCreate(arguments);
    lv1->setFocus();
}

TfrmQuarvent::~TfrmQuarvent() { qApp->removeEventFilter(this); }

Tmfs* TfrmQuarvent::store() const { return model_->store(); }

void TfrmQuarvent::closeEvent(QCloseEvent* event)
{
    if (search_.Searching() || export_.Exporting()) {
        // The scan still fills the store, or the export still reads it: stop it first; the
        // window closes when it has ended.
        event->ignore();
        closeAfterWork_ = true;
        search_.cancel();
        export_.cancel();
        return;
    }
    if (!closed_) {
        closed_ = true;
        saveSettings();
        // Before the store goes, which can take a while: a start meanwhile opens a window of its own.
        emit closing();
        model_->setStore(nullptr);
    }
    event->accept();
}

bool TfrmQuarvent::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == lv1 && FormShortCut(static_cast<QKeyEvent*>(event)))
        return true;
    // "Hinweise am Mauszeiger" switches the tooltips of this window's controls; the status bar
    // shows the hints regardless.
    if (event->type() == QEvent::ToolTip && !iShowHint->isChecked()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmQuarvent::Button1Click()
{
    if (search_.Searching() || !store())
        return;
    // A search that cannot start yet leaves the results the user still has.
    if (const QString busy = search_.busyProblem(); !busy.isEmpty()) {
        ShowCountdownMessage(busy, 10);
        return;
    }
    ToolButton1Click();

    const std::string folder = JamShellTree1->SelectedFolderBytes();
    if (const QString problem = SearchRun::folderProblem(folder); !problem.isEmpty()) {
        ShowCountdownMessage(problem, 10);
        return;
    }

    model_->setStore(std::make_unique<Tmfs>());
    search_.start(*store(), folder, iSidecars->isChecked());
}

void TfrmQuarvent::searchEnded(const QString& error)
{
    const auto announce = qScopeGuard([this] { emit searchFinished(); });
    if (closeAfterWork_) {
        close();
        return;
    }
    if (!error.isEmpty()) {
        model_->setRowCount(0);  // the hits listed while it ran go with the failed search
        ShowMessageDlg(tr("Die Suche wurde durch einen Fehler beendet:\n") + error, mkError, Buttons({dbOK}));
        return;
    }
    const Tmfs& found = *store();
    model_->setRowCount(found.Count());
    model_->showEntryCount();
    failedFolders_->setPaths(found.FailedFolders, found.FailedFolderPaths);
    incompleteLists_->setPaths(found.IncompleteLists, found.IncompleteListPaths);
    if (model_->rowCount() == 0)
        ShowCountdownMessage(tr("Keine Treffer"), 10);
}

void TfrmQuarvent::ToolButton1Click()
{
    if (search_.Searching())  // the running scan still fills the store
        return;
    pnl2->clear();
    failedFolders_->clear();
    incompleteLists_->clear();
    model_->setRowCount(0);
    model_->setFileColumnCaption(tr("Dateien und Ordner"));
    // New results come in the walk's order until a header is clicked again.
    lv1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    if (store())
        store()->Clear();
}

void TfrmQuarvent::lv1ColumnClick(int column)
{
    model_->sortByColumn(column);
    lv1->horizontalHeader()->setSortIndicator(column, model_->SortAscending() ? Qt::AscendingOrder
                                                                              : Qt::DescendingOrder);
    // The selection moved with its entries; the row with the focus stays in sight.
    if (const QModelIndex current = lv1->currentIndex(); current.isValid())
        lv1->scrollTo(current);
}

void TfrmQuarvent::lv1SelectItem(const QItemSelection& selected)
{
    pnl2->clear();
    if (selected.isEmpty() || !store())
        return;

    // The row selected last: the current one when it is among the new ones.
    const QModelIndex current = lv1->selectionModel()->currentIndex();
    int row = -1;
    if (current.isValid() && selected.contains(current))
        row = current.row();
    else
        for (const QItemSelectionRange& range : selected)
            row = std::max(row, range.bottom());
    if (row >= 0 && row < model_->rowCount())
        pnl2->showEntryStreams(row);
}

void TfrmQuarvent::iExpandClick() { JamShellTree1->SetExpandOnSelected(iExpand->isChecked()); }

void TfrmQuarvent::iShowFilesClick() { JamShellTree1->SetShowFiles(iShowFiles->isChecked()); }

void TfrmQuarvent::iShowExplClick() { pnl1->setHidden(!pnl1->isHidden()); }

bool TfrmQuarvent::FormShortCut(QKeyEvent* event)
{
    // Delete on the list, with any modifiers, deletes the selected files and goes no further.
    if (event->key() != Qt::Key_Delete || !lv1->hasFocus())
        return false;
    if (lv1->selectionModel()->hasSelection())
        iDeleteFileClick();
    return true;
}

void TfrmQuarvent::iADSDelClick() { actions_->removeZoneIdentifiers(); }

void TfrmQuarvent::iDeleteFileClick() { actions_->deleteFiles(); }

void TfrmQuarvent::iOPenStdClick() { actions_->openWithProgram(); }

void TfrmQuarvent::iPropClick() { actions_->showProperties(); }

void TfrmQuarvent::iExploreClick() { actions_->reveal(); }

void TfrmQuarvent::iMarkAllClick() { actions_->markAll(); }

void TfrmQuarvent::suitempsuiPopupMenu1Popup() { actions_->updateMenu(); }

void TfrmQuarvent::iProgrammPopup() { iExport->setEnabled(store() && model_->rowCount() > 0); }

void TfrmQuarvent::iExportClick()
{
    if (search_.Searching() || !store() || model_->rowCount() == 0)
        return;
    export_.run(*store(), model_->rowCount());
    if (closeAfterWork_)
        close();
}

void TfrmQuarvent::iExplorerClick()
{
    const bool wanted = iExplorer->isChecked();
    QString error;
    if (wanted && folderMenuProgram_.empty()) {
        error = tr("Die Programmdatei ist nicht mehr an ihrem Ort (ersetzt oder gelöscht).");
    } else if (wanted && !folderMenuProgramAccepted()) {
        iExplorer->setChecked(false);
        return;
    } else if (desktop_->setFolderMenuEntry(wanted, folderMenuProgram_, error)) {
        return;
    }
    // The mark shows what is, not what was asked for.
    iExplorer->setChecked(desktop_->folderMenuEntryExists(folderMenuProgram_));
    ShowCountdownMessage(tr("Der Eintrag im Ordner-Menü kann nicht geändert werden.\n") + error, 0);
}

bool TfrmQuarvent::folderMenuProgramAccepted()
{
    // The entry starts whatever file is at that path when the user picks it: where others can
    // put one of theirs, only the user can judge whether to rely on it.
    const QString replaceable = desktop_->programReplaceableByOthers(folderMenuProgram_);
    if (replaceable.isEmpty())
        return true;
    return ShowMessageDlg(tr("Der Eintrag im Ordner-Menü würde dieses Programm starten:\n%1\n\n"
                             "Andere Benutzer können es ersetzen:\n%2\n\nSo könnte ein anderer "
                             "Benutzer dort ein eigenes Programm ablegen, etwa wenn dieses gelöscht "
                             "ist, und der Eintrag würde es unter Ihrem Namen starten.\n\nDen "
                             "Eintrag trotzdem einbinden?")
                              .arg(fromEngineText(folderMenuProgram_), replaceable),
                          mkWarning, Buttons({dbYes, dbNo}))
           == 6;
}

void TfrmQuarvent::setFolderMenuProgram(const std::string& programPath)
{
    folderMenuProgram_ = programPath;
    iExplorer->setChecked(desktop_->folderMenuEntryExists(folderMenuProgram_));
}

void TfrmQuarvent::openFolder(const QString& folder)
{
    if (!isExistingFolder(folder)) {
        ShowCountdownMessage(
            tr("Der Ordner aus der Befehlszeile ist nicht vorhanden oder kein Ordner:\n%1").arg(folder)
                + tr("\nDie Auswahl im Ordnerbaum bleibt."),
            10);
        return;
    }
    // Rows that a search still fills, an export still reads or an open question still refers
    // to stay; they name their files in full.
    const bool idle = isEnabled() && !search_.Searching() && !export_.Exporting()
                      && QApplication::activeModalWidget() == nullptr;
    if (idle)
        ToolButton1Click();
    JamShellTree1->SetSelectedFolder(folder);
}

void TfrmQuarvent::iInfoClick()
{
    if (ShowAboutBox(windowTitle()) != TAboutBox::ResultWeb)
        return;
    QString error;
    if (!desktop_->openWebAddress(WebAddress(), error))
        ShowCountdownMessage(tr("Die Webadresse lässt sich nicht öffnen: %1\n%2").arg(WebAddress(), error),
                             0);
}
