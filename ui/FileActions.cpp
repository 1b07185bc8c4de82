#include "ui/FileActions.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QStatusTipEvent>

#include <algorithm>
#include <unordered_set>

#include "desktop/Desktop.h"
#include "dialogs/Dialog.h"
#include "engine/StreamActions.h"
#include "engine/ZoneIdentifier.h"
#include "engine/mfsADS.h"
#include "platform/FileSystem.h"
#include "platform/Translation.h"
#include "tools/EngineText.h"
#include "tools/qenTools.h"
#include "ui/BusyWindow.h"
#include "ui/results/ResultModel.h"
#include "ui/results/ResultView.h"

namespace {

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

bool objectExists(const std::string& path)
{
    return platform::fileExists(path) || platform::directoryExists(path);
}

}  // namespace

FileActions::FileActions(QWidget* window, ResultView* list, ResultModel* model, Desktop& desktop)
    : QObject(window), window_(window), list_(list), model_(model), desktop_(desktop)
{
    PopupMenu1 = new QMenu(window);
    iExplore = PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/search.png")), tr("Explorer"));
    iExplore->setShortcut(QKeySequence(Qt::Key_F3));
    iExplore->setShortcutContext(Qt::WidgetShortcut);  // while the list has the focus
    list->addAction(iExplore);
    iOPenStd = PopupMenu1->addAction(tr("Öffnen mit Standard-Anwendung"));
    iProp = PopupMenu1->addAction(tr("Eigenschaften"));
    PopupMenu1->addSeparator();
    iMarkAll = PopupMenu1->addAction(tr("Alle markieren"));
    iDeleteFile = PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/zone.png")), tr("Dateien löschen"));
    connect(iExplore, &QAction::triggered, this, &FileActions::reveal);
    connect(iOPenStd, &QAction::triggered, this, &FileActions::openWithProgram);
    connect(iProp, &QAction::triggered, this, &FileActions::showProperties);
    connect(iMarkAll, &QAction::triggered, this, &FileActions::markAll);
    connect(iDeleteFile, &QAction::triggered, this, &FileActions::deleteFiles);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &FileActions::updateMenu);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(list_->viewport()->mapToGlobal(at)); });
    connect(list, &QAbstractItemView::doubleClicked, this, &FileActions::openWithProgram);
    list->OnKeyDown = [this](QKeyEvent* event) { return lv1KeyDown(event); };
    // A pop-up menu is a window of its own, from which hints do not reach the window's status bar
    // by themselves.
    connect(PopupMenu1, &QMenu::hovered, this, [this](QAction* item) { item->showStatusText(window_); });
    connect(PopupMenu1, &QMenu::aboutToHide, this, [this] {
        QStatusTipEvent cleared{QString()};
        QCoreApplication::sendEvent(window_, &cleared);
    });
}

std::vector<int> FileActions::selectedRows() const
{
    std::vector<int> rows;
    if (!model_->store())
        return rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        if (index.row() < model_->store()->Count())
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

const TFileObject* FileActions::singleSelected() const
{
    const std::vector<int> rows = selectedRows();
    return rows.size() == 1 ? &(*model_->store())[rows.front()] : nullptr;
}

QString FileActions::associatedProgram(const TFileObject& entry) const
{
    // A folder has no extension that a program is registered for.
    return entry.IsFolder ? QString() : desktop_.associatedProgram(entry.ObjectPath());
}

void FileActions::removeZoneIdentifiers()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    Tmfs& store = *model_->store();
    // Asked about streams that none of them has, the user would be promised a removal that
    // never comes.
    if (std::none_of(rows.begin(), rows.end(),
                     [&store](int row) { return CarriesZoneIdentifier(store[row]); })) {
        ShowCountdownMessage(tr(NoZoneIdentifier), 10);
        return;
    }
    if (!ConfirmedByUser(tr(ConfirmStreamRemoval)))
        return;
    int removed = 0;
    QStringList failures;
    std::vector<int32_t> withoutStreams;
    {
        const BusyWindow busy(window_);
        for (const int row : rows) {
            std::string error;
            const ZoneRemoval removal = RemoveZoneIdentifier(store[row], error);
            if (removal == ZoneRemoval::NotPresent)
                continue;
            if (removal == ZoneRemoval::Removed)
                ++removed;
            else
                failures << fromEngineText(store[row].FileName) + QStringLiteral(": ")
                                + fromEngineText(error);
            RereadStreams(store[row]);
            if (store[row].Streams.empty())
                withoutStreams.push_back(row);
            else
                model_->entryChanged(row);
        }
    }
    if (!withoutStreams.empty()) {
        model_->removeEntries(withoutStreams);
        model_->showEntryCount();
    }
    emit streamsReread();
    emit statusMessage(tr("Zone.Identifier entfernt: %1, nicht entfernt: %2")
                           .arg(QString::fromStdString(platform::groupedNumber(removed)),
                                QString::fromStdString(platform::groupedNumber(failures.size()))));
    if (failures.isEmpty())
        return;
    const qsizetype more = failures.size() - NoticeLines;
    if (more > 0)
        failures.resize(NoticeLines);
    QString notice = tr(StreamsLeft) + QLatin1Char('\n') + failures.join(QLatin1Char('\n'));
    if (more > 0)
        notice += tr("\n(und %1 weitere)").arg(more);
    ShowCountdownMessage(notice, 0);
}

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
    if (GetSelectedFileList().empty() || !ConfirmedByUser(tr(ConfirmFileDeletion)))
        return;
    Tmfs& store = *model_->store();
    std::vector<platform::ObjectBeneath> objects;
    for (const int32_t row : SelectedIndexes_)
        objects.push_back(store[row].Object());

    Desktop::TrashResult result;
    {
        const BusyWindow busy(window_);
        result = desktop_.moveToTrash(objects, tr(DeletionProgressTitle), window_);
    }
    if (!result.error.isEmpty())
        ShowCountdownMessage(result.error, 0);

    list_->clearSelection();
    std::vector<std::string> paths;
    for (const platform::ObjectBeneath& object : objects)
        paths.push_back(object.path());
    const std::vector<int32_t> gone = rowsOfGoneEntries(paths);
    const std::unordered_set<int32_t> goneRows(gone.begin(), gone.end());
    std::vector<int32_t> left;
    for (const int32_t row : SelectedIndexes_)
        if (!goneRows.contains(row))
            left.push_back(row);
    model_->removeEntries(gone);
    model_->showEntryCount();
    if (result.complete)
        return;

    // Some are left: their rows stay and are marked.
    SelectedIndexes_.clear();
    for (const int32_t row : left) {
        const auto before = std::lower_bound(gone.begin(), gone.end(), row) - gone.begin();
        list_->selectionModel()->select(model_->index(row - static_cast<int>(before), 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (list_->selectionModel()->hasSelection())
        ShowCountdownMessage(tr(FilesLeft), 0);
}

std::vector<int32_t> FileActions::rowsOfGoneEntries(const std::vector<std::string>& deletedPaths) const
{
    // An entry is looked at when it was deleted itself or lies inside a deleted folder; only
    // those are asked whether they are still there.
    const std::unordered_set<std::string> deleted(deletedPaths.begin(), deletedPaths.end());
    const auto affected = [&deleted](const std::string& path) {
        if (deleted.contains(path))
            return true;
        for (size_t cut = path.find_last_of(platform::PathSeparator); cut != std::string::npos && cut > 0;
             cut = path.find_last_of(platform::PathSeparator, cut - 1))
            if (deleted.contains(path.substr(0, cut)))
                return true;
        return false;
    };
    const Tmfs& store = *model_->store();
    std::vector<int32_t> gone;
    for (int32_t row = 0; row < model_->rowCount(); ++row) {
        const std::string path = store[row].ObjectPath();
        if (affected(path) && !objectExists(path))
            gone.push_back(row);
    }
    return gone;
}

void FileActions::openWithProgram()
{
    const TFileObject* entry = singleSelected();
    if (!entry || associatedProgram(*entry).isEmpty())
        return;
    if (!desktop_.openWithAssociatedProgram(entry->ObjectPath()))
        ShowCountdownMessage(tr("Die Datei lässt sich nicht öffnen: ") + fromEngineText(entry->FileName), 0);
}

void FileActions::showProperties()
{
    const TFileObject* entry = singleSelected();
    if (!entry)
        return;
    desktop_.showProperties(entry->ObjectPath(), window_, [](const QString& reason) {
        ShowCountdownMessage(tr("Die Eigenschaften können nicht angezeigt werden.\n") + reason, 0);
    });
}

void FileActions::reveal()
{
    const TFileObject* entry = singleSelected();
    if (!entry)
        return;
    desktop_.reveal(entry->ObjectPath(), window_, [](const QString& reason) {
        ShowCountdownMessage(tr("Die Datei kann nicht im Dateimanager gezeigt werden.\n") + reason, 0);
    });
}

void FileActions::markAll() { list_->selectAll(); }

void FileActions::updateMenu()
{
    const std::vector<int> rows = selectedRows();
    iProp->setEnabled(rows.size() == 1);
    iDeleteFile->setEnabled(!rows.empty());
    if (rows.size() == 1) {
        // Otherwise the item keeps what it had; it does nothing without exactly one row.
        const QString program = associatedProgram((*model_->store())[rows.front()]);
        iOPenStd->setEnabled(!program.isEmpty());
        if (!program.isEmpty())
            iOPenStd->setStatusTip(program);
    }
    iExplore->setEnabled(true);
    iMarkAll->setEnabled(true);
}

bool FileActions::lv1KeyDown(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_A && modifiers == Qt::ControlModifier) {
        if (model_->rowCount() > 0)
            list_->selectAll();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        list_->clearSelection();
        return true;
    }
    return false;
}
