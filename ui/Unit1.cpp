#include "ui/Unit1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "dialogs/Dialog.h"
#include "dialogs/WhitePanel.h"
#include "engine/FileOrigin.h"
#include "engine/mfsADS.h"
#include "hexdump/DumpSource.h"
#include "hexdump/HexDump.h"
#include "platform/ProgramInfo.h"
#include "tools/qenTools.h"
#include "ui/About.h"
#include "ui/Desktop.h"
#include "ui/EngineText.h"
#include "ui/FileActions.h"
#include "ui/OriginView.h"
#include "ui/ResultModel.h"
#include "ui/ShellTree.h"
#include "ui/StreamLine.h"
#include "ui/StreamMenu.h"
#include "ui/StreamPaneLayout.h"
#include "ui/UnreadPathsNote.h"
#include "ui/WindowSettings.h"

// The images live in this static library; nothing else would pull them into the program.
static void initResources() { Q_INIT_RESOURCE(resources); }

namespace {

const QColor barColor(0xEF, 0xEB, 0xDE);

// The stream list: plain lines, no typing to find.
class StreamList : public QListWidget {
public:
    using QListWidget::QListWidget;
    void keyboardSearch(const QString&) override {}
};

}  // namespace

TfrmQuarvent::TfrmQuarvent(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), mfs1(std::make_unique<Tmfs>()), desktop_(makeDesktop())
{
    initResources();
    setWindowTitle(QStringLiteral("qen ADS  Version  ") + QString::fromStdString(GetFileVersionText(2))
                   + QStringLiteral("  \u2013  Alternate Data Streams finden"));
    setGeometry(433, 304, 745, 440);
    setMinimumSize(150, 29);

    model_ = new ResultModel(this);
    model_->setFolderIcon(QIcon(QStringLiteral(":/icons/folder.png")));
    model_->setStore(mfs1.get());
    connect(&search_, &SearchRun::hitsAdded, this, [this] { model_->setRowCount(mfs1->Count()); });
    connect(&search_, &SearchRun::finished, this, &TfrmQuarvent::searchEnded);

    buildMenu();
    buildLayout();
    qApp->installEventFilter(this);
    FormCreate(arguments);
    lv1->setFocus();
}

TfrmQuarvent::~TfrmQuarvent()
{
    qApp->removeEventFilter(this);
    model_->setStore(nullptr);  // the store goes before the model and the list
}

void TfrmQuarvent::buildMenu()
{
    QMenu* iProgramm = menuBar()->addMenu(QStringLiteral("Programm"));
    connect(iProgramm, &QMenu::aboutToShow, this, &TfrmQuarvent::iProgrammPopup);
    iExplorer = iProgramm->addAction(QStringLiteral("In Explorer Menü einbinden"));
    iExplorer->setCheckable(true);
    connect(iExplorer, &QAction::triggered, this, &TfrmQuarvent::iExplorerClick);
    iExpand = iProgramm->addAction(QStringLiteral("Ordner erweitern, wenn selektiert "));
    iExpand->setStatusTip(QStringLiteral("Den aktuellen Order erweitern"));
    iExpand->setCheckable(true);
    connect(iExpand, &QAction::triggered, this, &TfrmQuarvent::iExpandClick);
    iShowFiles = iProgramm->addAction(QStringLiteral("Ordner und Dateien anzeigen"));
    iShowFiles->setStatusTip(QStringLiteral("Datein in der Ordneransicht anzeigen"));
    iShowFiles->setCheckable(true);
    connect(iShowFiles, &QAction::triggered, this, &TfrmQuarvent::iShowFilesClick);
    iProgramm->addSeparator();
    iSidecars = iProgramm->addAction(QStringLiteral("Begleitdateien einbeziehen"));
    iSidecars->setStatusTip(QStringLiteral(
        "Dateien NAME:Zone.Identifier, die Windows (WSL) neben NAME legt, bei der nächsten Suche als "
        "Stream von NAME zeigen"));
    iSidecars->setCheckable(true);
#ifdef Q_OS_WIN
    iSidecars->setVisible(false);  // a colon in a name names a stream there: no sidecar files
#endif
    iProgramm->addSeparator();
    iExport = iProgramm->addAction(QStringLiteral("Ergebnisse exportieren \u2026"));
    iExport->setStatusTip(
        QStringLiteral("Die Liste, wie sie sortiert ist, als CSV oder JSON Lines speichern"));
    connect(iExport, &QAction::triggered, this, &TfrmQuarvent::iExportClick);
    iProgramm->addSeparator();
    iClose = iProgramm->addAction(QStringLiteral("Beenden"));
    iClose->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(iClose, &QAction::triggered, this, &QWidget::close);

    QMenu* iAnsicht = menuBar()->addMenu(QStringLiteral("Ansicht"));
    iShowExpl = iAnsicht->addAction(QStringLiteral("Dateimanager ein/ausblenden"));
    iShowExpl->setShortcut(QKeySequence(Qt::Key_F2));
    connect(iShowExpl, &QAction::triggered, this, &TfrmQuarvent::iShowExplClick);
    iShowHint = iAnsicht->addAction(QStringLiteral("Hinweise am Mauszeiger"));
    iShowHint->setCheckable(true);
    iShowHint->setChecked(true);  // read by eventFilter

    QMenu* iHelp = menuBar()->addMenu(QStringLiteral("Hilfe"));
    iInfo = iHelp->addAction(QStringLiteral("Info vom Autor"));
    connect(iInfo, &QAction::triggered, this, &TfrmQuarvent::iInfoClick);
}

QToolBar* TfrmQuarvent::buildToolBar(QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setMinimumHeight(24);
    bar->setStyleSheet(QStringLiteral("QToolBar#ToolBar1 { background: %1; border: none;"
                                      " border-bottom: 1px solid #a0a0a0; padding: 1px; }")
                           .arg(barColor.name()));

    // The captions keep their "&": the tool buttons then underline the letter and take
    // Alt+letter as their access key.
    auto addButton = [&](const QString& caption, const QString& icon, const QString& hint) {
        QAction* action = bar->addAction(QIcon(icon), caption);
        action->setIconText(caption);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        return action;
    };
    ToolButton2 = addButton(QStringLiteral("&Suche starten  "), QStringLiteral(":/icons/search.png"),
                            QStringLiteral("Suche beginnen"));
    ToolButton1 = addButton(QStringLiteral("Ergebnisse &löschen  "), QStringLiteral(":/icons/clear.png"),
                            QStringLiteral("Ergebnisse löschen"));
    ToolButton3 = addButton(QStringLiteral("Zone Identifier &entfernen"), QStringLiteral(":/icons/zone.png"),
                            QString());
    connect(ToolButton2, &QAction::triggered, this, &TfrmQuarvent::Button1Click);
    connect(ToolButton1, &QAction::triggered, this, &TfrmQuarvent::ToolButton1Click);
    connect(ToolButton3, &QAction::triggered, this, &TfrmQuarvent::iADSDelClick);
    return bar;
}

void TfrmQuarvent::setHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

void TfrmQuarvent::buildLayout()
{
    sb1 = statusBar();
    sb1->setFixedHeight(19);
    sb1->setStyleSheet(QStringLiteral("QStatusBar { background: %1; }").arg(barColor.name()));
    failedFolders_ = new UnreadPathsNote(UnreadPathsNote::Folders, sb1);
    sb1->addPermanentWidget(failedFolders_);
    incompleteLists_ = new UnreadPathsNote(UnreadPathsNote::StreamLists, sb1);
    sb1->addPermanentWidget(incompleteLists_);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);
    setCentralWidget(Splitter1);

    pnl1 = new QWidget(Splitter1);
    pnl1->setMinimumWidth(182);
    auto* treeLayout = new QVBoxLayout(pnl1);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    JamShellTree1 = new ShellTree(pnl1);
    setHint(JamShellTree1, QStringLiteral("Die Ordner Auswahl für die Suche"));
    treeLayout->addWidget(JamShellTree1);

    Panel1 = new QWidget(Splitter1);
    makeWhite(Panel1);
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(1, 0, 3, 0);
    panelLayout->setSpacing(0);
    ToolBar1 = buildToolBar(Panel1);
    panelLayout->addWidget(ToolBar1);

    Splitter2 = new QSplitter(Qt::Vertical, Panel1);
    Splitter2->setHandleWidth(6);
    Splitter2->setChildrenCollapsible(false);
    panelLayout->addWidget(Splitter2);

    lv1 = new ResultView(Splitter2);
    lv1->setModel(model_);
    lv1->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv1->setShowGrid(true);
    lv1->setWordWrap(false);
    lv1->setTextElideMode(Qt::ElideMiddle);  // a long path keeps its file name in sight
    lv1->setMinimumHeight(73);
    lv1->setIconSize(QSize(16, 16));
    lv1->verticalHeader()->hide();
    lv1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lv1->verticalHeader()->setDefaultSectionSize(std::max(18, lv1->fontMetrics().height() + 4));
    // The selection stays as visible when the list loses the focus.
    QPalette listPalette = lv1->palette();
    listPalette.setColor(QPalette::Inactive, QPalette::Highlight,
                         listPalette.color(QPalette::Active, QPalette::Highlight));
    listPalette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         listPalette.color(QPalette::Active, QPalette::HighlightedText));
    lv1->setPalette(listPalette);

    QHeaderView* header = lv1->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Paths and stream names share what the fixed columns leave.
    header->setSectionResizeMode(ResultModel::ColName, QHeaderView::Stretch);
    header->setSectionResizeMode(ResultModel::ColStreams, QHeaderView::Stretch);
    // 110 as designed, or what a date takes in the font at hand.
    header->resizeSection(
        ResultModel::ColDate,
        std::max(110, lv1->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 16));
    header->resizeSection(ResultModel::ColSize, 110);
    header->resizeSection(ResultModel::ColAttributes, 60);
    connect(header, &QHeaderView::sectionClicked, this, &TfrmQuarvent::lv1ColumnClick);
    connect(lv1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection&) { lv1SelectItem(selected); });
    connect(lv1, &QAbstractItemView::doubleClicked, this, &TfrmQuarvent::iOPenStdClick);
    lv1->OnKeyDown = [this](QKeyEvent* event) { return lv1KeyDown(event); };

    actions_ = new FileActions(this, lv1, model_, *desktop_);
    connect(actions_->iExplore, &QAction::triggered, this, &TfrmQuarvent::iExploreClick);
    connect(actions_->iOPenStd, &QAction::triggered, this, &TfrmQuarvent::iOPenStdClick);
    connect(actions_->iProp, &QAction::triggered, this, &TfrmQuarvent::iPropClick);
    connect(actions_->iMarkAll, &QAction::triggered, this, &TfrmQuarvent::iMarkAllClick);
    connect(actions_->iDeleteFile, &QAction::triggered, this, &TfrmQuarvent::iDeleteFileClick);
    connect(actions_->PopupMenu1, &QMenu::aboutToShow, this, &TfrmQuarvent::suitempsuiPopupMenu1Popup);
    connect(actions_, &FileActions::streamsReread, this,
            [this] { lv1SelectItem(lv1->selectionModel()->selection()); });
    lv1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lv1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { actions_->PopupMenu1->popup(lv1->viewport()->mapToGlobal(at)); });

    pnl2 = new QWidget(Splitter2);
    makeWhite(pnl2);
    auto* paneLayout = new QVBoxLayout(pnl2);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    ListBox1 = new StreamList(pnl2);
    ListBox1->setFixedHeight(54);
    ListBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QPalette streamPalette = ListBox1->palette();
    streamPalette.setColor(QPalette::Text, QColor(0x00, 0x66, 0xCC));
    ListBox1->setPalette(streamPalette);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TfrmQuarvent::ListBox1Click);
    paneLayout->addWidget(ListBox1);
    streamMenu_ = new StreamMenu(this, ListBox1, model_);
    connect(streamMenu_, &StreamMenu::streamsReread, this, &TfrmQuarvent::showEntryStreams);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        streamMenu_->PopupMenu2->popup(ListBox1->viewport()->mapToGlobal(at));
    });
    pnl3 = new QWidget(pnl2);
    paneLayout->addWidget(pnl3, 1);
    // The hex dump, and beside it the origin of a download while such a mark is shown.
    auto* streamLayout = new StreamPaneLayout(pnl3);

    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);

    HexDump1 = CreateHexDump(pnl3);
    QFont dumpFont = HexDump1->font();  // keeps its fixed pitch, takes the window's size
    dumpFont.setPointSizeF(font().pointSizeF());
    HexDump1->setFont(dumpFont);
    HexDump1->SetAddressColor(QColor(0x80, 0x00, 0x00));
    HexDump1->SetAnsiCharColor(QColor(0x00, 0x00, 0x80));
    HexDump1->Clear();
    HexDump1->setEnabled(false);
    OriginView1 = new OriginView(pnl3);
    OriginView1->setFont(font());
    streamLayout->addWidget(OriginView1);
}

void TfrmQuarvent::FormCreate(const QStringList& arguments)
{
    WindowSettings designed;
    designed.Left = x();
    designed.Top = y();
    designed.Width = width();
    designed.Height = height();
    designed.ShellTreeWidth = 198;
    designed.Pnl2 = 200;

    // The settings file never keeps the window from opening: an unreadable one gives the design.
    WindowSettings settings = designed;
    bool notRegularFile = false;
    try {
        settings = loadWindowSettings(settingsFilePath(), designed, availableScreenAreas(), &notRegularFile);
    } catch (const std::exception&) {}
    if (notRegularFile)
        // Once the window shows; the file is not written at closing either.
        QTimer::singleShot(0, this, [] {
            ShowCountdownMessage(QStringLiteral("Die Einstellungsdatei ist keine gewöhnliche Datei:\n")
                                     + settingsFilePath()
                                     + QStringLiteral("\nDas Fenster beginnt mit den Voreinstellungen und "
                                                      "speichert seine Einstellungen nicht."),
                                 10);
        });

    if (settings.WindowState == WindowSettings::Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    else
        setGeometry(settings.bounds());

    const QString folder = startFolder(arguments, settings.Path);
    if (!folder.isEmpty())
        JamShellTree1->SetSelectedFolder(folder);
    JamShellTree1->SetExpandOnSelected(settings.ShellTreeExpand);
    JamShellTree1->SetShowFiles(settings.ShellTreeFiles);
    iExpand->setChecked(JamShellTree1->ExpandOnSelected());
    iShowFiles->setChecked(JamShellTree1->ShowFiles());
    iExplorer->setChecked(desktop_->folderMenuEntryExists());
    iShowHint->setChecked(settings.ShowHint);
    iSidecars->setChecked(settings.Sidecars);
    pnl1->setHidden(!settings.F2);

    const int treeWidth = std::max(settings.ShellTreeWidth, pnl1->minimumWidth());
    const int paneHeight = std::max(settings.Pnl2, 0);
    pnl1->resize(treeWidth, pnl1->height());
    pnl2->resize(pnl2->width(), paneHeight);
    Splitter1->setSizes({treeWidth, std::max(1, width() - treeWidth - Splitter1->handleWidth())});
    Splitter2->setSizes({std::max(1, height() - paneHeight), paneHeight});
}

void TfrmQuarvent::saveSettings()
{
    WindowSettings settings;
    const QRect bounds = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    settings.Left = bounds.x();
    settings.Top = bounds.y();
    settings.Width = bounds.width();
    settings.Height = bounds.height();
    settings.WindowState = isMaximized()   ? WindowSettings::Maximized
                           : isMinimized() ? WindowSettings::Minimized
                                           : WindowSettings::Normal;
    settings.Path = JamShellTree1->SelectedFolder();
    settings.ShellTreeExpand = JamShellTree1->ExpandOnSelected();
    settings.ShellTreeFiles = JamShellTree1->ShowFiles();
    settings.ShowHint = iShowHint->isChecked();
    settings.F2 = !pnl1->isHidden();
    settings.ShellTreeWidth = pnl1->width();
    settings.Pnl2 = pnl2->height();
    settings.Sidecars = iSidecars->isChecked();
    // Neither may a settings file that cannot be written keep the window from closing.
    try {
        saveWindowSettings(settingsFilePath(), settings);
    } catch (const std::exception&) {}
}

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
        model_->setStore(nullptr);
        mfs1.reset();
        saveSettings();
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
    if (search_.Searching() || !mfs1)
        return;
    ToolButton1Click();

    const std::string folder = JamShellTree1->SelectedFolderBytes();
    if (const QString problem = SearchRun::folderProblem(folder); !problem.isEmpty()) {
        ShowCountdownMessage(problem, 10);
        return;
    }

    if (const QString busy = search_.busyProblem(); !busy.isEmpty()) {
        ShowCountdownMessage(busy, 10);
        return;
    }

    auto fresh = std::make_unique<Tmfs>();
    model_->setStore(fresh.get());
    mfs1 = std::move(fresh);
    search_.start(*mfs1, folder, iSidecars->isChecked());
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
        ShowMessageDlg(QStringLiteral("Die Suche wurde durch einen Fehler beendet:\n") + error, mkError,
                       Buttons({dbOK}));
        return;
    }
    model_->setRowCount(mfs1->Count());
    model_->showEntryCount();
    failedFolders_->setPaths(mfs1->FailedFolders, mfs1->FailedFolderPaths);
    incompleteLists_->setPaths(mfs1->IncompleteLists, mfs1->IncompleteListPaths);
    if (model_->rowCount() == 0)
        ShowCountdownMessage(QStringLiteral("Keine Treffer"), 10);
}

void TfrmQuarvent::ToolButton1Click()
{
    if (search_.Searching())  // the running scan still fills the store
        return;
    clearStreamView();
    ListBox1->clear();
    failedFolders_->clear();
    incompleteLists_->clear();
    model_->setRowCount(0);
    model_->setFileColumnCaption(QStringLiteral("Dateien und Ordner"));
    // New results come in the walk's order until a header is clicked again.
    lv1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    if (mfs1)
        mfs1->Clear();
}

void TfrmQuarvent::lv1ColumnClick(int column)
{
    model_->sortByColumn(column);
    lv1->horizontalHeader()->setSortIndicator(column, model_->SortAscending() ? Qt::AscendingOrder
                                                                              : Qt::DescendingOrder);
}

void TfrmQuarvent::lv1SelectItem(const QItemSelection& selected)
{
    clearStreamView();
    ListBox1->clear();
    if (selected.isEmpty() || !mfs1)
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
        showEntryStreams(row);
}

void TfrmQuarvent::showEntryStreams(int row)
{
    clearStreamView();
    ListBox1->clear();
    const TFileObject& entry = (*mfs1)[row];
    const QString shownPath = fromEngineText(entry.ObjectPath());
    int position = 0;
    for (const TStreamRecord& stream : entry.Streams) {
        ++position;
        const QString size =
            stream.SizeKnown()
                ? QString::fromStdString(Int64ToDottedStr(stream.Size)).rightJustified(10, u' ')
                      + QStringLiteral(" Bytes")
                : QString::fromUtf8(UnknownStreamSizeText).rightJustified(16, u' ');
        auto* line = new QListWidgetItem(QStringLiteral("Stream # ") + QString::number(position) + size + u' '
                                             + fromEngineText(stream.TypeName) + QStringLiteral(" - ")
                                             + shownPath + fromEngineText(stream.RawName),
                                         ListBox1);
        setStreamLine(*line, entry, stream);
    }
    // A stream of unknown size has bytes too, and the dump says why they cannot be shown.
    if (!entry.Streams.empty() && entry.Streams.front().Size != 0)
        showStream(entry.ObjectPath(), entry.Streams.front());
}

void TfrmQuarvent::ListBox1Click()
{
    clearStreamView();
    const QList<QListWidgetItem*> lines = ListBox1->selectedItems();
    if (lines.isEmpty())
        return;
    if (const std::optional<StreamLine> line = streamLineOf(lines.front()))
        showStream(line->Object.path(), line->Stream);
}

void TfrmQuarvent::showStream(const std::string& objectPath, const TStreamRecord& stream)
{
    // One read for the dump and the origin: a stream that changes meanwhile shows one content.
    std::vector<unsigned char> bytes;
    const platform::ReadResult read =
        hexdump::readDumpBytes(objectPath, stream.PlatformName, bytes, THexDump::loadLimit);
    if (read == platform::ReadResult::TooLarge)
        HexDump1->SetNotice(QString::fromUtf8(platform::StreamTooLargeText));
    if (!platform::readSucceeded(read))
        return;
    if (const std::optional<FileOrigin> origin =
            OriginOfStream(stream, bytes, read == platform::ReadResult::Ok))
        OriginView1->showOrigin(*origin, OriginMarkOf(stream));
    HexDump1->SetData(std::move(bytes));
    HexDump1->setEnabled(HexDump1->DataSize() > 0);
}

void TfrmQuarvent::clearStreamView()
{
    HexDump1->Clear();
    HexDump1->setEnabled(false);
    OriginView1->clearOrigin();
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

bool TfrmQuarvent::lv1KeyDown(QKeyEvent* event) { return actions_->listKey(event); }

void TfrmQuarvent::iADSDelClick() { actions_->removeZoneIdentifiers(); }

void TfrmQuarvent::iDeleteFileClick() { actions_->deleteFiles(); }

void TfrmQuarvent::iOPenStdClick() { actions_->openWithProgram(); }

void TfrmQuarvent::iPropClick() { actions_->showProperties(); }

void TfrmQuarvent::iExploreClick() { actions_->reveal(); }

void TfrmQuarvent::iMarkAllClick() { actions_->markAll(); }

void TfrmQuarvent::suitempsuiPopupMenu1Popup() { actions_->updateMenu(); }

void TfrmQuarvent::iProgrammPopup() { iExport->setEnabled(mfs1 && model_->rowCount() > 0); }

void TfrmQuarvent::iExportClick()
{
    if (search_.Searching() || !mfs1 || model_->rowCount() == 0)
        return;
    export_.run(*mfs1, model_->rowCount());
    if (closeAfterWork_)
        close();
}

void TfrmQuarvent::iExplorerClick()
{
    QString error;
    if (desktop_->setFolderMenuEntry(iExplorer->isChecked(), platform::programFilePath(), error))
        return;
    // The mark shows what is, not what was asked for.
    iExplorer->setChecked(desktop_->folderMenuEntryExists());
    ShowCountdownMessage(QStringLiteral("Der Eintrag im Ordner-Menü kann nicht geändert werden.\n") + error,
                         0);
}

void TfrmQuarvent::iInfoClick()
{
    if (ShowAboutBox(windowTitle()) != TAboutBox::ResultWeb)
        return;
    QString error;
    if (!desktop_->openWebAddress(WebAddress(), error))
        ShowCountdownMessage(QStringLiteral("Die Webadresse lässt sich nicht öffnen: ") + WebAddress()
                                 + QStringLiteral("\n") + error,
                             0);
}
