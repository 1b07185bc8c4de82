// Building the main window's widgets: its menu, tool bar, status bar and the splitters with the
// folder tree, the result list and the stream pane. What they do is wired in Unit1.cpp.
#include "ui/Unit1.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "dialogs/WhitePanel.h"
#include "ui/ShellTree.h"
#include "ui/results/ResultModel.h"
#include "ui/results/UnreadPathsNote.h"

namespace {

// One background colour for the tool bar and the status bar, so both bars match.
const QColor barColor(0xEF, 0xEB, 0xDE);

}  // namespace

// Fills the menu bar with the Programm, Ansicht and Hilfe menus and keeps their actions in
// members; FormCreate sets the check marks of iExpand, iShowFiles, iExplorer, iShowHint and
// iSidecars from the settings, so this must run before it, and the states set here hold only until
// then.
void TfrmQuarvent::buildMenu()
{
    iProgramm = menuBar()->addMenu(tr("Programm"));
    iExplorer = iProgramm->addAction(tr("In Explorer Menü einbinden"));
    iExplorer->setCheckable(true);
    iExpand = iProgramm->addAction(tr("Ordner erweitern, wenn selektiert "));
    iExpand->setStatusTip(tr("Den aktuellen Order erweitern"));
    iExpand->setCheckable(true);
    iShowFiles = iProgramm->addAction(tr("Ordner und Dateien anzeigen"));
    iShowFiles->setStatusTip(tr("Datein in der Ordneransicht anzeigen"));
    iShowFiles->setCheckable(true);
    iProgramm->addSeparator();
    iOpenImage = iProgramm->addAction(tr("NTFS-Abbild oder Partition durchsuchen …"));
    // An object name lets findChild find the action by name; iInfo gets one too.
    iOpenImage->setObjectName(QStringLiteral("iOpenImage"));
    iOpenImage->setStatusTip(tr("Eine Abbilddatei oder ein Gerät mit NTFS direkt lesen; was darin gefunden "
                                "wird, ist hier schreibgeschützt"));
    iSidecars = iProgramm->addAction(tr("Begleitdateien einbeziehen"));
    iSidecars->setStatusTip(
        tr("Dateien NAME:Zone.Identifier, die Windows (WSL) neben NAME legt, bei der nächsten Suche als "
           "Stream von NAME zeigen"));
    iSidecars->setCheckable(true);
#ifdef Q_OS_WIN
    iSidecars->setVisible(false);  // a colon in a name names a stream there: no sidecar files
#endif
    iProgramm->addSeparator();
    iExport = iProgramm->addAction(tr("Ergebnisse exportieren …"));
    iExport->setStatusTip(tr("Die Liste, wie sie sortiert ist, als CSV oder JSON Lines speichern"));
    iProgramm->addSeparator();
    iClose = iProgramm->addAction(tr("Beenden"));
    iClose->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));

    QMenu* iAnsicht = menuBar()->addMenu(tr("Ansicht"));
    iShowExpl = iAnsicht->addAction(tr("Dateimanager ein/ausblenden"));
    iShowExpl->setShortcut(QKeySequence(Qt::Key_F2));
    iShowHint = iAnsicht->addAction(tr("Hinweise am Mauszeiger"));
    iShowHint->setCheckable(true);
    iShowHint->setChecked(true);

    QMenu* iHelp = menuBar()->addMenu(tr("Hilfe"));
    iInfo = iHelp->addAction(tr("Info vom Autor"));
    iInfo->setObjectName(QStringLiteral("iInfo"));
}

// Builds the tool bar as a widget of Panel1 rather than a bar of the main window, so it stands
// above the result list only. The object name is what the style sheet's selector matches, which
// keeps the style to this one bar.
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
        // The hint serves as both tool tip and status-bar tip; the caller keeps the returned
        // action in ToolButton1 or ToolButton2.
        action->setToolTip(hint);
        action->setStatusTip(hint);
        return action;
    };
    ToolButton2 =
        addButton(tr("&Suche starten  "), QStringLiteral(":/icons/search.png"), tr("Suche beginnen"));
    ToolButton1 =
        addButton(tr("Ergebnisse &löschen  "), QStringLiteral(":/icons/clear.png"), tr("Ergebnisse löschen"));
    return bar;
}

// Gives a widget the same text as its tool tip and its status-bar tip.
void TfrmQuarvent::setHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
}

// Builds the widget tree: Splitter1 is the central widget, with the folder panel pnl1 on the left
// and Panel1 on the right. Panel1 stacks the tool bar over Splitter2, which holds the result list
// lv1 over the stream pane pnl2. It needs model_ already made, and it must run before FormCreate,
// which sizes pnl1, pnl2 and both splitters.
void TfrmQuarvent::buildLayout()
{
    sb1 = statusBar();
    sb1->setFixedHeight(19);
    sb1->setStyleSheet(QStringLiteral("QStatusBar { background: %1; }").arg(barColor.name()));
    // Permanent widgets sit at the right end of the status bar, where temporary messages do not
    // cover them.
    failedFolders_ = new UnreadPathsNote(UnreadPathsNote::Folders, sb1);
    sb1->addPermanentWidget(failedFolders_);
    incompleteLists_ = new UnreadPathsNote(UnreadPathsNote::StreamLists, sb1);
    sb1->addPermanentWidget(incompleteLists_);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setHandleWidth(5);
    Splitter1->setChildrenCollapsible(false);
    setCentralWidget(Splitter1);

    pnl1 = new QWidget(Splitter1);
    // This is the tree panel's floor. FormCreate raises a smaller stored tree width to this value,
    // and since Splitter1 lets no child collapse, dragging also stops here.
    pnl1->setMinimumWidth(182);
    auto* treeLayout = new QVBoxLayout(pnl1);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    JamShellTree1 = new ShellTree(pnl1);
    setHint(JamShellTree1, tr("Die Ordner Auswahl für die Suche"));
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
    // The list is read-only; only the model changes the rows.
    lv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv1->setShowGrid(true);
    lv1->setWordWrap(false);
    lv1->setTextElideMode(Qt::ElideMiddle);  // a long path keeps its file name in sight
    lv1->setMinimumHeight(73);
    lv1->setIconSize(QSize(16, 16));
    lv1->verticalHeader()->hide();
    lv1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at the font's height plus 4, but never under 18 pixels: a 16-pixel font gives
    // 20, and a 12-pixel font gives 18.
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
    // Section -1 shows no sort indicator, so at the start no column is marked as sorted.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Every column can be resized by hand, except the two set to stretch next.
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Paths and stream names share what the fixed columns leave.
    header->setSectionResizeMode(ResultModel::ColName, QHeaderView::Stretch);
    header->setSectionResizeMode(ResultModel::ColStreams, QHeaderView::Stretch);
    // 110 pixels holds "31.12.2026 23:59" in the usual face; a wider face gets what a date takes.
    header->resizeSection(
        ResultModel::ColDate,
        std::max(110, lv1->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00")) + 16));
    header->resizeSection(ResultModel::ColSize, 110);
    // 60 pixels holds the attribute letters "------"; a longer caption in the reader's language
    // gets what it takes.
    const QString attributes = model_->headerData(ResultModel::ColAttributes, Qt::Horizontal).toString();
    // Example: a caption 70 pixels wide makes the column 82; a caption of 40 leaves it at 60.
    header->resizeSection(ResultModel::ColAttributes,
                          std::max(60, header->fontMetrics().horizontalAdvance(attributes) + 12));

    // The stream pane is added to Splitter2 after lv1, so it becomes the lower pane; it gets the
    // window and the same model as the list.
    pnl2 = new StreamPane(this, model_, Splitter2);

    // When the window is resized, the extra width goes to Panel1 and the extra height to the
    // result list; the tree and the stream pane keep their sizes.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
}
