#include "ui/FileActions.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QStatusTipEvent>

#include <algorithm>

#include "dialogs/Dialog.h"
#include "engine/ZoneIdentifier.h"
#include "engine/mfsADS.h"
#include "platform/FileSystem.h"
#include "tools/qenTools.h"
#include "ui/BusyWindow.h"
#include "ui/Desktop.h"
#include "ui/EngineText.h"
#include "ui/ResultModel.h"
#include "ui/ResultView.h"

namespace {

const QString ConfirmStreamRemoval = QStringLiteral("Gelöschte Streams können nicht wieder\n"
                                                    "hergestellt werden, landen also nicht im\n"
                                                    "Papierkorb!\n"
                                                    "\n"
                                                    "Sollen die Streams wirklich gelöscht werden?");
const QString ConfirmFileDeletion = QStringLiteral("Dateien können nicht immer in den Papierkorb\n"
                                                   "gelöscht werden, sind also ggf. nicht wieder\n"
                                                   "herzustellen!\n"
                                                   "\n"
                                                   "Sollen die Dateien wirklich gelöscht werden?");
const QString DeletionProgressTitle = QStringLiteral("Dateien entfernen");
const QString FilesLeft = QStringLiteral("Die markierten Dateien konnten nicht gelöscht werden!");

bool objectExists(const std::string& path)
{
    return platform::fileExists(path) || platform::directoryExists(path);
}

}  // namespace

FileActions::FileActions(QWidget* window, ResultView* list, ResultModel* model, Desktop& desktop)
    : QObject(window), window_(window), list_(list), model_(model), desktop_(desktop)
{
    PopupMenu1 = new QMenu(window);
    iExplore = PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/search.png")), QStringLiteral("Explorer"));
    iExplore->setShortcut(QKeySequence(Qt::Key_F3));
    iExplore->setShortcutContext(Qt::WidgetShortcut);  // while the list has the focus
    list->addAction(iExplore);
    iOPenStd = PopupMenu1->addAction(QStringLiteral("Öffnen mit Standard-Anwendung"));
    iProp = PopupMenu1->addAction(QStringLiteral("Eigenschaften"));
    PopupMenu1->addSeparator();
    iMarkAll = PopupMenu1->addAction(QStringLiteral("Alle markieren"));
    iDeleteFile =
        PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/zone.png")), QStringLiteral("Dateien löschen"));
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
    if (rows.empty() || !ConfirmedByUser(ConfirmStreamRemoval))
        return;
    const BusyWindow busy(window_);
    Tmfs& store = *model_->store();
    for (const int row : rows) {
        // A stream that cannot be removed stays; the rows keep showing what the search found.
        std::string ignored;
        RemoveZoneIdentifier(store[row], ignored);
    }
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
    if (GetSelectedFileList().empty() || !ConfirmedByUser(ConfirmFileDeletion))
        return;
    Tmfs& store = *model_->store();
    std::vector<platform::ObjectBeneath> objects;
    for (const int32_t row : SelectedIndexes_)
        objects.push_back(store[row].Object());

    Desktop::TrashResult result;
    {
        const BusyWindow busy(window_);
        result = desktop_.moveToTrash(objects, DeletionProgressTitle, window_);
    }
    if (!result.error.isEmpty())
        ShowCountdownMessage(result.error, 0);

    list_->clearSelection();
    if (result.complete) {
        model_->removeEntries(SelectedIndexes_);
        model_->showEntryCount();
        return;
    }

    // Some are left: their rows stay and are marked; the caption keeps the count from before.
    std::vector<int32_t> gone;
    std::vector<int32_t> left;
    for (size_t i = 0; i < objects.size(); ++i)
        (objectExists(objects[i].path()) ? left : gone).push_back(SelectedIndexes_[i]);
    model_->removeEntries(gone);
    SelectedIndexes_.clear();
    for (const int32_t row : left) {
        const auto before = std::lower_bound(gone.begin(), gone.end(), row) - gone.begin();
        list_->selectionModel()->select(model_->index(row - static_cast<int>(before), 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (list_->selectionModel()->hasSelection())
        ShowCountdownMessage(FilesLeft, 0);
}

void FileActions::openWithProgram()
{
    const TFileObject* entry = singleSelected();
    if (!entry || associatedProgram(*entry).isEmpty())
        return;
    if (!desktop_.openWithAssociatedProgram(entry->ObjectPath()))
        ShowCountdownMessage(
            QStringLiteral("Die Datei lässt sich nicht öffnen: ") + fromEngineText(entry->FileName), 0);
}

void FileActions::showProperties()
{
    const TFileObject* entry = singleSelected();
    if (!entry)
        return;
    desktop_.showProperties(entry->ObjectPath(), window_, [](const QString& reason) {
        ShowCountdownMessage(QStringLiteral("Die Eigenschaften können nicht angezeigt werden.\n") + reason,
                             0);
    });
}

void FileActions::reveal()
{
    const TFileObject* entry = singleSelected();
    if (!entry)
        return;
    desktop_.reveal(entry->ObjectPath(), window_, [](const QString& reason) {
        ShowCountdownMessage(
            QStringLiteral("Die Datei kann nicht im Dateimanager gezeigt werden.\n") + reason, 0);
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

bool FileActions::listKey(QKeyEvent* event)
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
