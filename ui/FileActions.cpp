/*
 * Builds the result list's actions and runs them on the rows the user selected. The constructor
 * makes the tool button, the pop-up menu and the list's keys and wires them to the slots here,
 * which read the selection through selectedRows and the model's store. Zone.Identifier removal and
 * trashing run as WorkRun jobs on values taken before they start: shared entry pointers are kept
 * here and copies or paths go to the job. An end handler then refreshes the model, drops the kept
 * state and emits workEnded. Read-only entries, and entries reached only through a directly read
 * volume, are refused with a notice.
 */
#include "ui/FileActions.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QScopeGuard>
#include <QStatusTipEvent>

#include <algorithm>
#include <unordered_set>

#include "desktop/Desktop.h"
#include "dialogs/Dialog.h"
#include "engine/DirectVolume.h"
#include "engine/StreamActions.h"
#include "engine/ZoneIdentifier.h"
#include "engine/mfsADS.h"
#include "platform/FileSystem.h"
#include "platform/Translation.h"
#include "tools/EngineText.h"
#include "tools/qenTools.h"
#include "ui/results/ResultModel.h"
#include "ui/results/ResultView.h"

namespace {

// QT_TRANSLATE_NOOP only marks these texts for translation under the FileActions context; tr()
// translates them where they are shown.
const char* const ConfirmStreamRemoval =
    QT_TRANSLATE_NOOP("FileActions", "Gelöschte Streams können nicht wieder\n"
                                     "hergestellt werden, landen also nicht im\n"
                                     "Papierkorb!\n"
                                     "\n"
                                     "Sollen die Streams wirklich gelöscht werden?");
const char* const ConfirmFileDeletion =
    QT_TRANSLATE_NOOP("FileActions", "Dateien können nicht immer in den Papierkorb\n"
                                     "gelöscht werden, sind also ggf. nicht wieder\n"
                                     "herzustellen!\n"
                                     "\n"
                                     "Sollen die Dateien wirklich gelöscht werden?");
const char* const DeletionProgressTitle = QT_TRANSLATE_NOOP("FileActions", "Dateien entfernen");
const char* const FilesLeft =
    QT_TRANSLATE_NOOP("FileActions", "Die markierten Dateien konnten nicht gelöscht werden!");
const char* const NoZoneIdentifier =
    QT_TRANSLATE_NOOP("FileActions", "Keiner der markierten Einträge trägt einen Stream Zone.Identifier.");
const char* const StreamsLeft = QT_TRANSLATE_NOOP(
    "FileActions", "Der Stream Zone.Identifier konnte bei diesen Dateien nicht entfernt werden:");
// A notice names this many files at most; it tells how many more there are.
constexpr qsizetype NoticeLines = 20;

const char* const ZoneRemovalTitle = QT_TRANSLATE_NOOP("FileActions", "Zone Identifier entfernen");
const char* const ZoneRemovalProgress =
    QT_TRANSLATE_NOOP("FileActions", "Die Streams Zone.Identifier werden entfernt …");
const char* const TrashProgress =
    QT_TRANSLATE_NOOP("FileActions", "Die Dateien werden in den Papierkorb verschoben …");

// Whether anything, file or folder, is still at the path; after trashing this decides which rows
// went.
bool objectExists(const std::string& path)
{
    return platform::fileExists(path) || platform::directoryExists(path);
}

// Every combination of Shift, Ctrl, Alt and Meta with `key`: the key counts whatever else is held.
QList<QKeySequence> withAnyModifiers(Qt::Key key)
{
    // The four bits of set choose the modifiers: set 5 (binary 0101) holds Shift and Alt, so the
    // 16 values give every combination, none included.
    const Qt::KeyboardModifier modifiers[] = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                              Qt::MetaModifier};
    QList<QKeySequence> sequences;
    for (int set = 0; set < 16; ++set) {
        Qt::KeyboardModifiers held;
        for (int bit = 0; bit < 4; ++bit)
            if (set & (1 << bit))
                held |= modifiers[bit];
        sequences << QKeySequence(QKeyCombination(held, key));
    }
    return sequences;
}

}  // namespace

// A child of the window; the tool button's action is its child and the menu the window's, so they
// are deleted with the window.
FileActions::FileActions(QWidget* window, ResultView* list, ResultModel* model,
                         std::shared_ptr<Desktop> desktop)
    : QObject(window), window_(window), list_(list), model_(model), desktop_(std::move(desktop))
{
    ToolButton3 =
        new QAction(QIcon(QStringLiteral(":/icons/zone.png")), tr("Zone Identifier &entfernen"), this);
    ToolButton3->setObjectName(QStringLiteral("ToolButton3"));
    // The caption keeps its "&": the tool button then underlines the letter and takes Alt+letter
    // as its access key.
    ToolButton3->setIconText(ToolButton3->text());
    connect(ToolButton3, &QAction::triggered, this, &FileActions::removeZoneIdentifiers);

    PopupMenu1 = new QMenu(window);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto item = [this](const char* name, const QIcon& icon, const QString& caption) {
        QAction* action = PopupMenu1->addAction(icon, caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    iExplore = item("iExplore", QIcon(QStringLiteral(":/icons/search.png")), tr("Explorer"));
    iExplore->setShortcut(QKeySequence(Qt::Key_F3));
    iExplore->setShortcutContext(Qt::WidgetShortcut);  // while the list has the focus
    // Added to the list so that F3 works there as a widget shortcut even while the menu is closed.
    list->addAction(iExplore);
    iOPenStd = item("iOPenStd", QIcon(), tr("Öffnen mit Standard-Anwendung"));
    iProp = item("iProp", QIcon(), tr("Eigenschaften"));
    PopupMenu1->addSeparator();
    iMarkAll = item("iMarkAll", QIcon(), tr("Alle markieren"));
    iDeleteFile = item("iDeleteFile", QIcon(QStringLiteral(":/icons/zone.png")), tr("Dateien löschen"));
    connect(iExplore, &QAction::triggered, this, &FileActions::reveal);
    connect(iOPenStd, &QAction::triggered, this, &FileActions::openWithProgram);
    connect(iProp, &QAction::triggered, this, &FileActions::showProperties);
    connect(iMarkAll, &QAction::triggered, this, &FileActions::markAll);
    connect(iDeleteFile, &QAction::triggered, this, &FileActions::deleteFiles);
    // updateMenu runs each time before the menu opens, so its items follow the selection of that
    // moment.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &FileActions::updateMenu);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list only emits the request and shows no menu of its own; the point comes in viewport
    // coordinates, hence the mapping.
    connect(list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(list_->viewport()->mapToGlobal(at)); });
    // A double click opens the entry with its program, but only when exactly one row is selected.
    connect(list, &QAbstractItemView::doubleClicked, this, &FileActions::openWithProgram);
    // A pop-up menu is a window of its own, from which hints do not reach the window's status bar
    // by themselves.
    connect(PopupMenu1, &QMenu::hovered, this, [this](QAction* item) { item->showStatusText(window_); });
    // An empty status tip sent to the window clears the hint that the last hovered item left
    // there.
    connect(PopupMenu1, &QMenu::aboutToHide, this, [this] {
        QStatusTipEvent cleared{QString()};
        QCoreApplication::sendEvent(window_, &cleared);
    });
    makeKeys(list);
}

// Each key is a widget-shortcut action on the list, so it fires only while the list has the focus,
// not in the window's other controls.
void FileActions::makeKeys(ResultView* list)
{
    const auto key = [&](const char* name, const QList<QKeySequence>& sequences, auto handler) {
        auto* action = new QAction(list);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(sequences);
        action->setShortcutContext(Qt::WidgetShortcut);
        list->addAction(action);
        connect(action, &QAction::triggered, this, handler);
    };
    // Delete, whatever else is held, deletes the selected files and goes no further.
    key("DeleteKey", withAnyModifiers(Qt::Key_Delete), [this] {
        if (list_->selectionModel()->hasSelection())
            deleteFiles();
    });
    // Ctrl+A with Ctrl alone; Ctrl+Shift+A is no such key.
    key("MarkAllKey", {QKeySequence(Qt::CTRL | Qt::Key_A)}, [this] {
        if (model_->rowCount() > 0)
            list_->selectAll();
    });
    key("UnmarkKey", withAnyModifiers(Qt::Key_Escape), [this] { list_->clearSelection(); });
}

// Without a store there are no rows; rows at or beyond rowCount are dropped and the rest sorted,
// so a selection made as 7, 2 gives 2, 7.
std::vector<int> FileActions::selectedRows() const
{
    std::vector<int> rows;
    if (!model_->store())
        return rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        if (index.row() < model_->rowCount())
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

const TFileObject* FileActions::singleSelected() const
{
    const std::vector<int> rows = selectedRows();
    // Null for none or for several rows, so the single-entry actions do nothing then.
    return rows.size() == 1 ? &(*model_->store())[rows.front()] : nullptr;
}

// One read-only row is enough to refuse the whole selection, so nothing is changed only in part.
bool FileActions::refusedAsReadOnly(const std::vector<int>& rows) const
{
    const Tmfs& store = *model_->store();
    if (std::none_of(rows.begin(), rows.end(), [&store](int row) { return IsReadOnlyHere(store[row]); }))
        return false;
    ShowCountdownMessage(fromEngineText(ReadOnlyVolumeNotice()), 0);
    return true;
}

const TFileObject* FileActions::singleSelectedOnDisk() const
{
    const TFileObject* entry = singleSelected();
    // On a kernel NTFS mount the hits carry their mounted paths: those are the user's own files.
    if (entry && IsReadOnlyHere(*entry) && !entry->Volume->Mounted) {
        ShowCountdownMessage(
            tr("Dieser Eintrag liegt in einem Abbild oder auf einem Gerät, das direkt gelesen "
               "wird; kein Programm kann ihn dort öffnen.\n"
               "Seine Streams zeigt und "
               "speichert der untere Teil des Fensters."),
            0);
        return nullptr;
    }
    return entry;
}

QString FileActions::associatedProgram(const TFileObject& entry) const
{
    // A folder has no extension that a program is registered for.
    return entry.IsFolder ? QString() : desktop_->associatedProgram(entry.ObjectPath());
}

bool FileActions::working() const { return zoneRun_.active() || trashRun_.active(); }

// Both runs are asked to stop; stopTrashing also sets trashStopped_, so trashEnded does not
// complain about the files left.
void FileActions::cancel()
{
    zoneRun_.cancel();
    stopTrashing();
}

void FileActions::removeZoneIdentifiers()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty() || refusedAsReadOnly(rows))
        return;
    // A second run is refused while the first still works, since zoneTargets_ and zoneResults_
    // hold one run's state only.
    if (zoneRun_.running()) {
        ShowCountdownMessage(stillRunningNotice(tr(ZoneRemovalTitle)), 10);
        return;
    }
    // Taken before the question: the rows may change while it waits for the answer.
    std::vector<std::shared_ptr<const TFileObject>> targets;
    // Only entries that carry the stream go on; each shared pointer keeps its entry alive for the
    // end handler even if the model drops the row.
    for (const int row : rows)
        if (CarriesZoneIdentifier((*model_->store())[row]))
            targets.push_back(model_->share(row));
    // Asked about streams that none of them has, the user would be promised a removal that
    // never comes.
    if (targets.empty()) {
        ShowCountdownMessage(tr(NoZoneIdentifier), 10);
        return;
    }
    if (!ConfirmedByUser(tr(ConfirmStreamRemoval)))
        return;

    // The work reads its own copies, made here where the display texts are written.
    std::vector<TFileObject> copies;
    copies.reserve(targets.size());
    for (const std::shared_ptr<const TFileObject>& target : targets)
        copies.push_back(*target);
    // A result's target is its index in copies, which has the same order as zoneTargets_.
    zoneTargets_ = std::move(targets);
    zoneResults_.clear();
    // One step per copy; zoneProgress_ is a QPointer, so the batch handler checks it before use in
    // case the dialog is gone.
    zoneProgress_ = new WorkProgress(window_, tr(ZoneRemovalTitle), tr(ZoneRemovalProgress),
                                     static_cast<int>(copies.size()));
    connect(zoneProgress_, &WorkProgress::stopRequested, this, [this] { zoneRun_.cancel(); });
    zoneRun_.start(
        [copies = std::move(copies)](Job<ZoneResult>::Context& context) mutable {
            // Checked between entries: a cancel lets the entry in hand finish and skips the rest.
            for (size_t i = 0; i < copies.size() && !context.cancelled(); ++i) {
                ZoneResult result;
                result.target = i;
                result.removal = RemoveZoneIdentifier(copies[i], result.error);
                // Streams are read again wherever one was present, whether removal worked or
                // failed, so the row shows what is really left.
                if (result.removal != ZoneRemoval::NotPresent) {
                    RereadStreams(copies[i]);
                    result.streams = std::move(copies[i].Streams);
                    result.streamsIncomplete = copies[i].StreamsIncomplete;
                }
                // Posted per entry, so the progress moves as each one is done.
                context.post(std::move(result));
            }
        },
        [this](std::vector<ZoneResult>& results) {
            // Gathers the posted results in order for zoneRemovalEnded and moves the progress bar
            // to their count.
            for (ZoneResult& result : results)
                zoneResults_.push_back(std::move(result));
            if (zoneProgress_)
                zoneProgress_->setValue(static_cast<int>(zoneResults_.size()));
        },
        [this](const WorkRun<ZoneResult>::End& end) { zoneRemovalEnded(end); });
}

// Works on whatever results came, also after a cancel or failure: entries without the stream are
// skipped, removed ones counted, the others listed with their error, and every touched entry gets
// its reread streams.
void FileActions::zoneRemovalEnded(const WorkRun<ZoneResult>::End& end)
{
    // The QPointer is null when the dialog is already gone, and deleting null does nothing.
    delete zoneProgress_;
    if (end.failure)
        ShowCountdownMessage(failedNotice(tr(ZoneRemovalTitle), end.failure), 0);
    int removed = 0;
    QStringList failures;
    std::vector<ResultModel::EntryRefresh> refreshed;
    for (const ZoneResult& result : zoneResults_) {
        const TFileObject& entry = *zoneTargets_[result.target];
        if (result.removal == ZoneRemoval::NotPresent)
            continue;
        if (result.removal == ZoneRemoval::Removed)
            ++removed;
        else
            failures << fromEngineText(entry.FileName) + QStringLiteral(": ") + fromEngineText(result.error);
        // false: the entry is not marked gone; with its new streams the model decides whether the
        // row stays.
        refreshed.push_back({&entry, false, result.streams, result.streamsIncomplete});
    }
    model_->refreshEntries(refreshed);
    zoneTargets_.clear();
    zoneResults_.clear();
    emit statusMessage(tr("Zone.Identifier entfernt: %1, nicht entfernt: %2")
                           .arg(QString::fromStdString(platform::groupedNumber(removed)),
                                QString::fromStdString(platform::groupedNumber(failures.size()))));
    // The guard emits workEnded on both returns below, after any notice has been shown.
    const auto done = qScopeGuard([this] { emit workEnded(); });
    if (failures.isEmpty())
        return;
    // Example: 25 failures keep the first 20 lines and add "(und 5 weitere)"; 20 or fewer are
    // shown whole.
    const qsizetype more = failures.size() - NoticeLines;
    if (more > 0)
        failures.resize(NoticeLines);
    QString notice = tr(StreamsLeft) + QLatin1Char('\n') + failures.join(QLatin1Char('\n'));
    if (more > 0)
        notice += tr("\n(und %1 weitere)").arg(more);
    ShowCountdownMessage(notice, 0);
}

// Refills SelectedIndexes_ with the same sorted rows as the names, so the two match index by
// index.
std::vector<std::string> FileActions::GetSelectedFileList()
{
    std::vector<std::string> list;
    SelectedIndexes_.clear();
    for (const int row : selectedRows()) {
        list.push_back((*model_->store())[row].FileName);
        SelectedIndexes_.push_back(row);
    }
    return list;
}

void FileActions::deleteFiles()
{
    if (const std::vector<int> rows = selectedRows(); rows.empty() || refusedAsReadOnly(rows))
        return;
    if (trashRun_.running()) {
        ShowCountdownMessage(stillRunningNotice(tr(DeletionProgressTitle)), 10);
        return;
    }
    // Taken before the question: the rows may change while it waits for the answer.
    const std::vector<std::string> names = GetSelectedFileList();
    std::vector<platform::ObjectBeneath> objects;
    std::vector<std::string> paths;
    trashSelected_.clear();
    // For each selected row: the object to trash, its path for finding affected rows, and a shared
    // pointer for selecting it again if it stays.
    for (const int32_t row : SelectedIndexes_) {
        objects.push_back((*model_->store())[row].Object());
        paths.push_back(objects.back().path());
        trashSelected_.push_back(model_->share(row));
    }
    trashAffected_.clear();
    std::vector<std::string> affectedPaths;
    // Rows that may vanish with the deletion, entries inside deleted folders included; only their
    // paths are checked afterwards.
    for (const int row : rowsBelow(paths)) {
        trashAffected_.push_back(model_->share(row));
        affectedPaths.push_back(trashAffected_.back()->ObjectPath());
    }
    // On no, the kept pointers are dropped so the entries are not held until the next run.
    if (!ConfirmedByUser(tr(ConfirmFileDeletion))) {
        trashSelected_.clear();
        trashAffected_.clear();
        return;
    }

    trashProgress_ = new WorkProgress(window_, tr(DeletionProgressTitle), tr(TrashProgress), 0);
    trashStopped_ = false;
    connect(trashProgress_, &WorkProgress::stopRequested, this, &FileActions::stopTrashing);
    trashRun_.start(
        [desktop = desktop_, objects = std::move(objects), affectedPaths = std::move(affectedPaths),
         title = tr(DeletionProgressTitle)](Job<TrashOutcome>::Context& context) {
            TrashOutcome outcome;
            outcome.result = desktop->moveToTrash(objects, title, [&context] { return context.cancelled(); });
            // Only those are asked whether they are still there.
            for (const std::string& path : affectedPaths)
                outcome.gone.push_back(!objectExists(path));
            context.post(std::move(outcome));
        },
        [this](std::vector<TrashOutcome>& outcomes) { trashOutcome_ = std::move(outcomes.back()); },
        [this](const WorkRun<TrashOutcome>::End& end) { trashEnded(end); });
}

// The guard drops the outcome and the kept pointers and emits workEnded on every return below.
void FileActions::trashEnded(const WorkRun<TrashOutcome>::End& end)
{
    delete trashProgress_;
    const auto done = qScopeGuard([this] {
        trashOutcome_.reset();
        trashSelected_.clear();
        trashAffected_.clear();
        emit workEnded();
    });
    if (end.failure)
        ShowCountdownMessage(failedNotice(tr(DeletionProgressTitle), end.failure), 0);
    if (!trashOutcome_)  // left behind in a call that hangs, or failed: nothing known
        return;
    if (!trashOutcome_->result.error.isEmpty())
        ShowCountdownMessage(trashOutcome_->result.error, 0);
    std::vector<ResultModel::EntryRefresh> gone;
    // gone is indexed like trashAffected_, from which affectedPaths was built; only entries whose
    // path is gone are sent.
    for (size_t i = 0; i < trashOutcome_->gone.size(); ++i)
        if (trashOutcome_->gone[i])
            gone.push_back({trashAffected_[i].get(), true, {}, false});
    // The selection is cleared before rows leave, and is set again below on the selected entries
    // still listed.
    list_->clearSelection();
    model_->refreshEntries(gone);
    if (trashOutcome_->result.complete)
        return;

    // Some are left: their rows stay and are marked.
    SelectedIndexes_.clear();
    std::vector<const TFileObject*> chosen;
    for (const std::shared_ptr<const TFileObject>& entry : trashSelected_)
        chosen.push_back(entry.get());
    // rowsOf gives each entry's current row, or a negative value for one no longer listed, which
    // is skipped.
    for (const int row : model_->rowsOf(chosen))
        if (row >= 0)
            list_->selectionModel()->select(model_->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Stopped by the user, they are left as asked.
    if (list_->selectionModel()->hasSelection() && !trashStopped_)
        ShowCountdownMessage(tr(FilesLeft), 0);
}

// The flag is set before the cancel, so trashEnded, whenever it runs, knows the files left were
// left on purpose.
void FileActions::stopTrashing()
{
    trashStopped_ = true;
    trashRun_.cancel();
}

std::vector<int> FileActions::rowsBelow(const std::vector<std::string>& deletedPaths) const
{
    // An entry is looked at when it was deleted itself or lies inside a deleted folder.
    const std::unordered_set<std::string> deleted(deletedPaths.begin(), deletedPaths.end());
    const auto affected = [&deleted](const std::string& path) {
        if (deleted.contains(path))
            return true;
        // Cuts the path at each separator from the right: "/a/b/c" tries "/a/b" and then "/a", and
        // stops before a cut at 0, so the root itself is never tried.
        for (size_t cut = path.find_last_of(platform::PathSeparator); cut != std::string::npos && cut > 0;
             cut = path.find_last_of(platform::PathSeparator, cut - 1))
            if (deleted.contains(path.substr(0, cut)))
                return true;
        return false;
    };
    const Tmfs& store = *model_->store();
    std::vector<int> rows;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (affected(store[row].ObjectPath()))
            rows.push_back(row);
    return rows;
}

// Silent when no program is registered, as for a folder, so a double click on such an entry does
// nothing.
void FileActions::openWithProgram()
{
    const TFileObject* entry = singleSelectedOnDisk();
    if (!entry || associatedProgram(*entry).isEmpty())
        return;
    if (!desktop_->openWithAssociatedProgram(entry->ObjectPath()))
        ShowCountdownMessage(tr("Die Datei lässt sich nicht öffnen: ") + fromEngineText(entry->FileName), 0);
}

void FileActions::showProperties()
{
    const TFileObject* entry = singleSelectedOnDisk();
    if (!entry)
        return;
    // The callback shows the reason when the desktop cannot open the property sheet.
    desktop_->showProperties(entry->ObjectPath(), window_, [](const QString& reason) {
        ShowCountdownMessage(tr("Die Eigenschaften können nicht angezeigt werden.\n") + reason, 0);
    });
}

void FileActions::reveal()
{
    const TFileObject* entry = singleSelectedOnDisk();
    if (!entry)
        return;
    desktop_->reveal(entry->ObjectPath(), window_, [](const QString& reason) {
        ShowCountdownMessage(tr("Die Datei kann nicht im Dateimanager gezeigt werden.\n") + reason, 0);
    });
}

void FileActions::markAll() { list_->selectAll(); }

// iExplore and iMarkAll stay enabled whatever is selected; the other items follow the count of
// selected rows.
void FileActions::updateMenu()
{
    const std::vector<int> rows = selectedRows();
    iProp->setEnabled(rows.size() == 1);
    iDeleteFile->setEnabled(!rows.empty());
    if (rows.size() == 1) {
        // Otherwise the item keeps what it had; it does nothing without exactly one row.
        const QString program = associatedProgram((*model_->store())[rows.front()]);
        iOPenStd->setEnabled(!program.isEmpty());
        // An empty program leaves the earlier status tip in place; only a named program replaces
        // it.
        if (!program.isEmpty())
            iOPenStd->setStatusTip(program);
    }
    iExplore->setEnabled(true);
    iMarkAll->setEnabled(true);
}
