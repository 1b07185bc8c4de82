// The main window's lifetime, its commands (search, clearing, sorting) and the handlers that hand
// the actions on to their units, and how the units are wired to the window and to each other.
#include "ui/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QScopeGuard>
#include <QStatusBar>
#include <QToolBar>

#include "desktop/Desktop.h"
#include "dialogs/About.h"
#include "dialogs/Dialog.h"
#include "engine/ScanStart.h"
#include "engine/mfsADS.h"
#include "platform/ProgramInfo.h"
#include "tools/EngineText.h"
#include "tools/qenTools.h"
#include "ui/FileActions.h"
#include "ui/ShellTree.h"
#include "ui/ToolTipSwitch.h"
#include "ui/results/UnreadPathsNote.h"
#include "ui/settings/WindowSettings.h"
#include "ui/streams/StreamMenu.h"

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

    model_->setFolderIcon(QIcon(QStringLiteral(":/icons/folder.png")));
    model_->clear();
    buildMenu();
    buildLayout();
    actions_ = new FileActions(this, lv1, model_, desktop_);
    ToolBar1->addAction(actions_->zoneIdentifierAction());
    toolTips_ = new ToolTipSwitch(this);
    wireCommands();
    wireUnits();
    FormCreate(arguments);
    lv1->setFocus();
}

TfrmQuarvent::~TfrmQuarvent() = default;

void TfrmQuarvent::wireCommands()
{
    connect(iProgramm, &QMenu::aboutToShow, this, &TfrmQuarvent::iProgrammPopup);
    connect(iExplorer, &QAction::triggered, this, &TfrmQuarvent::iExplorerClick);
    connect(iExpand, &QAction::triggered, this, &TfrmQuarvent::iExpandClick);
    connect(iShowFiles, &QAction::triggered, this, &TfrmQuarvent::iShowFilesClick);
    connect(iExport, &QAction::triggered, this, &TfrmQuarvent::iExportClick);
    connect(iOpenImage, &QAction::triggered, this, &TfrmQuarvent::iOpenImageClick);
    connect(iClose, &QAction::triggered, this, &QWidget::close);
    connect(iShowExpl, &QAction::triggered, this, &TfrmQuarvent::iShowExplClick);
    // "Hinweise am Mauszeiger" switches the tooltips of this window's controls; the status bar
    // shows the hints regardless.
    connect(iShowHint, &QAction::toggled, toolTips_, &ToolTipSwitch::setShown);
    connect(iInfo, &QAction::triggered, this, &TfrmQuarvent::iInfoClick);
    connect(ToolButton2, &QAction::triggered, this, &TfrmQuarvent::Button1Click);
    connect(ToolButton1, &QAction::triggered, this, &TfrmQuarvent::ToolButton1Click);
    connect(lv1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmQuarvent::lv1ColumnClick);
    connect(lv1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) { lv1SelectItem(selected); });
}

void TfrmQuarvent::wireUnits()
{
    connect(&search_, &SearchRun::finished, this, &TfrmQuarvent::searchEnded);
    connect(&export_, &ResultExport::ended, this, &TfrmQuarvent::workEnded);
    connect(actions_, &FileActions::workEnded, this, &TfrmQuarvent::workEnded);
    connect(pnl2->streamMenu(), &StreamMenu::workEnded, this, &TfrmQuarvent::workEnded);
    connect(actions_, &FileActions::statusMessage, sb1,
            [this](const QString& text) { sb1->showMessage(text); });
    connect(model_, &ResultModel::scanCountsChanged, this, [this] {
        if (!store()) {
            failedFolders_->clear();
            incompleteLists_->clear();
            return;
        }
        failedFolders_->setPaths(store()->FailedFolders, store()->FailedFolderPaths);
        incompleteLists_->setPaths(store()->IncompleteLists, store()->IncompleteListPaths);
    });
}

const Tmfs* TfrmQuarvent::store() const { return model_->store(); }

bool TfrmQuarvent::working() const
{
    return search_.Searching() || export_.Exporting() || actions_->working() || pnl2->streamMenu()->working();
}

void TfrmQuarvent::closeEvent(QCloseEvent* event)
{
    if (working()) {
        // The scan still fills the store, or work still reads or changes entries: stop it first;
        // the window closes when it has ended or been left behind in a call that hangs.
        event->ignore();
        closeAfterWork_ = true;
        search_.cancel();
        export_.cancel();
        actions_->cancel();
        pnl2->streamMenu()->cancel();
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

void TfrmQuarvent::workEnded()
{
    if (closeAfterWork_)
        close();
}

bool TfrmQuarvent::readyToSearch()
{
    if (search_.Searching() || !store())
        return false;
    // A search that cannot start yet leaves the results the user still has.
    if (const QString busy = search_.busyProblem(); !busy.isEmpty()) {
        ShowCountdownMessage(busy, 10);
        return false;
    }
    ToolButton1Click();
    return true;
}

void TfrmQuarvent::Button1Click()
{
    if (!readyToSearch())
        return;

    const std::string folder = JamShellTree1->SelectedFolderBytes();
    const FolderCheck check = folder.empty() ? FolderCheck() : CheckFolder(folder);
    if (const QString problem = SearchRun::folderProblem(folder, check); !problem.isEmpty()) {
        ShowCountdownMessage(problem, 10);
        return;
    }

    search_.start(folder, check, iSidecars->isChecked());
}

void TfrmQuarvent::searchEnded(const QString& error)
{
    const auto announce = qScopeGuard([this] { emit searchFinished(); });
    if (closeAfterWork_) {
        close();
        return;
    }
    if (!error.isEmpty()) {
        model_->clear();  // the hits listed while it ran go with the failed search
        ShowMessageDlg(tr("Die Suche wurde durch einen Fehler beendet:\n") + error, mkError, Buttons({dbOK}));
        return;
    }
    model_->showEntryCount();
    // One notice for all volumes, before the verdict on the hits it qualifies.
    if (const QStringList& notices = search_.volumeNotices(); !notices.isEmpty())
        ShowCountdownMessage(notices.join(u'\n'), 0);
    if (model_->rowCount() == 0)
        ShowCountdownMessage(tr("Keine Treffer"), 10);
}

void TfrmQuarvent::iOpenImageClick()
{
    if (search_.Searching() || !store())
        return;
    QFileDialog dialog(this, tr("NTFS-Abbild oder Partition durchsuchen"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A partition is a device file, which only this dialog lists (and only with system files shown).
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFilter(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    dialog.setNameFilters({tr("Alle Dateien (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    searchImage(dialog.selectedFiles().front());
}

void TfrmQuarvent::searchImage(const QString& image)
{
    const std::optional<VolumePath> path = ImageArgument(toEngineText(image));
    if (!path) {
        ShowCountdownMessage(tr("Keine Abbilddatei und kein Gerät: %1").arg(QDir::toNativeSeparators(image)),
                             10);
        return;
    }
    if (!readyToSearch())
        return;
    search_.startImage(*path);
}

void TfrmQuarvent::ToolButton1Click()
{
    if (search_.Searching() || !store())  // the running scan still fills the store
        return;
    model_->clear();
    model_->setFileColumnCaption(tr("Dateien und Ordner"));
    // New results come in the walk's order until a header is clicked again.
    lv1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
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
    export_.run(*model_);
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
    const bool idle = isEnabled() && !working() && QApplication::activeModalWidget() == nullptr;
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
