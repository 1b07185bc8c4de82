#include "ui/streams/StreamMenu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>

#include "dialogs/Dialog.h"
#include "engine/StreamActions.h"
#include "platform/AtomicFile.h"
#include "tools/EngineText.h"
#include "tools/qenTools.h"
#include "ui/SaveFileDialog.h"
#include "ui/results/ResultModel.h"

namespace {

// "setup.exe_Zone.Identifier" beside the file: a name that says where the bytes came from, with
// the characters that no file name may hold on Windows made harmless.
// The image or device that the line's stream is read from, when it lives only there (no mounted
// path); empty otherwise.
std::string imageOf(const StreamLine& line)
{
    const std::shared_ptr<const TFileObject>& entry = line.VolumeEntry;
    if (!entry || !entry->Volume || entry->Volume->Mounted || !IsReadOnlyHere(*entry))
        return {};
    return entry->Volume->Reader->location().path;
}

// "setup.exe_Zone.Identifier" beside the file (beside the image for a file inside one): a name
// that says where the bytes came from, with the characters that no file name may hold on Windows
// made harmless.
QString suggestedTarget(const StreamLine& line)
{
    const QFileInfo object(fromEngineText(line.Object.path()));
    QString name = fromEngineText(line.Stream.Name);
    if (!object.fileName().isEmpty())
        name = object.fileName() + QLatin1Char('_') + name;
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringView(u"<>:\"/\\|?*").contains(c))
            c = QLatin1Char('_');
    const std::string image = imageOf(line);
    const QString folder =
        image.empty() ? object.absolutePath() : QFileInfo(fromEngineText(image)).absolutePath();
    return QDir(folder).filePath(name);
}

// Why the line's stream can never be saved to `target`: it is the object itself, a folder, or
// the image or device the stream is read from.
std::string targetRefusalOf(const StreamLine& line, const std::string& target)
{
    std::string refusal = SaveTargetRefusal(line.Object, target);
    if (const std::string image = imageOf(line); refusal.empty() && !image.empty())
        refusal = platform::targetRefusal(target, image);
    return refusal;
}

QString streamPathText(const StreamLine& line)
{
    return QDir::toNativeSeparators(fromEngineText(line.Object.path())) + fromEngineText(line.Stream.RawName);
}

}  // namespace

StreamMenu::StreamMenu(QWidget* window, QListWidget* streamList, ResultModel* model)
    : QObject(window), window_(window), streamList_(streamList), model_(model)
{
    PopupMenu2 = new QMenu(window);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    iSaveStream = PopupMenu2->addAction(tr("Stream speichern unter …"));
    iSaveStream->setObjectName(QStringLiteral("iSaveStream"));
    iDelStream = PopupMenu2->addAction(QIcon(QStringLiteral(":/icons/zone.png")), tr("Stream löschen"));
    iDelStream->setObjectName(QStringLiteral("iDelStream"));
    connect(iSaveStream, &QAction::triggered, this, &StreamMenu::saveStream);
    connect(iDelStream, &QAction::triggered, this, &StreamMenu::deleteStream);
    connect(PopupMenu2, &QMenu::aboutToShow, this, &StreamMenu::updateMenu);
}

void StreamMenu::popup(const QPoint& at) { PopupMenu2->popup(at); }

void StreamMenu::cancel()
{
    saving_.cancel();
    deleting_.cancel();
}

std::optional<StreamLine> StreamMenu::selectedLine() const
{
    const QList<QListWidgetItem*> lines = streamList_->selectedItems();
    return lines.isEmpty() ? std::nullopt : streamLineOf(lines.front());
}

int StreamMenu::rowOf(const StreamLine& line) const
{
    const Tmfs* store = model_->store();
    if (!store)
        return -1;
    for (int row = 0; row < model_->rowCount(); ++row)
        if ((*store)[row].FileName == line.FileName)
            return row;
    return -1;
}

void StreamMenu::updateMenu()
{
    const bool haveLine = selectedLine().has_value();
    iSaveStream->setEnabled(haveLine);
    iDelStream->setEnabled(haveLine);
}

void StreamMenu::saveStream()
{
    const std::optional<StreamLine> line = selectedLine();
    if (!line)
        return;
    if (saving_.running()) {
        ShowCountdownMessage(stillRunningNotice(tr("Stream speichern unter")), 10);
        return;
    }
    const std::optional<SaveTarget> target = askSaveTarget(
        window_, tr("Stream speichern unter"), suggestedTarget(*line), {tr("Alle Dateien (*)")},
        [&line](const QString& path) { return fromEngineText(targetRefusalOf(*line, toEngineText(path))); });
    if (!target)
        return;
    saved_ = {};
    saving_.start(
        [line = *line, path = toEngineText(target->path),
         replace = target->replace](Job<Outcome>::Context& context) {
            Outcome outcome;
            // A stream that lives in a volume read directly, or above 64 KiB on ntfs-3g, is copied
            // from the volume, never through a mapping of the file.
            outcome.done =
                line.VolumeEntry
                    ? SaveEntryStream(*line.VolumeEntry, line.Stream, path, replace, outcome.error)
                    : SaveStream(line.Object, line.Stream.PlatformName, path, replace, outcome.error);
            context.post(std::move(outcome));
        },
        [this](std::vector<Outcome>& outcomes) { saved_ = std::move(outcomes.back()); },
        [this, line = *line](const WorkRun<Outcome>::End& end) { saveEnded(line, end); });
}

void StreamMenu::saveEnded(const StreamLine& line, const WorkRun<Outcome>::End& end)
{
    const auto done = qScopeGuard([this] { emit workEnded(); });
    if (end.failure)
        ShowCountdownMessage(failedNotice(tr("Stream speichern unter"), end.failure), 0);
    else if (!end.leftBehind && !saved_.done)
        ShowCountdownMessage(tr("Der Stream\n%1\nkonnte nicht gespeichert werden:\n%2")
                                 .arg(streamPathText(line), fromEngineText(saved_.error)),
                             0);
}

void StreamMenu::deleteStream()
{
    const std::optional<StreamLine> line = selectedLine();
    if (!line)
        return;
    if (deleting_.running()) {
        ShowCountdownMessage(stillRunningNotice(tr("Stream löschen")), 10);
        return;
    }
    const int row = rowOf(*line);
    if (row < 0)
        return;
    // Taken before the question: the rows may change while it waits for the answer.
    std::shared_ptr<const TFileObject> entry = model_->share(row);
    if (IsReadOnlyHere(*entry)) {
        ShowCountdownMessage(fromEngineText(ReadOnlyVolumeNotice()), 0);
        return;
    }
    const QString question = tr("Der Stream „%1“ von\n"
                                "%2\n"
                                "wird gelöscht. Gelöschte Streams können nicht wieder\n"
                                "hergestellt werden, landen also nicht im\n"
                                "Papierkorb!\n"
                                "\n"
                                "Soll der Stream wirklich gelöscht werden?")
                                 .arg(fromEngineText(line->Stream.Name),
                                      QDir::toNativeSeparators(fromEngineText(line->Object.path())));
    if (!ConfirmedByUser(question))
        return;

    deletedEntry_ = std::move(entry);
    deleted_ = {};
    deleting_.start(
        // Its own copy, made here where the display texts are written.
        [copy = TFileObject(*deletedEntry_),
         name = line->Stream.PlatformName](Job<Outcome>::Context& context) mutable {
            Outcome outcome;
            // The entry's streams are what the disk holds afterwards, whether the removal worked
            // or not.
            outcome.done = RemoveStream(copy, name, outcome.error);
            outcome.streams = std::move(copy.Streams);
            outcome.streamsIncomplete = copy.StreamsIncomplete;
            context.post(std::move(outcome));
        },
        [this](std::vector<Outcome>& outcomes) { deleted_ = std::move(outcomes.back()); },
        [this, line = *line](const WorkRun<Outcome>::End& end) { deleteEnded(line, end); });
}

void StreamMenu::deleteEnded(const StreamLine& line, const WorkRun<Outcome>::End& end)
{
    const auto done = qScopeGuard([this] {
        deletedEntry_.reset();
        emit workEnded();
    });
    if (end.failure) {
        ShowCountdownMessage(failedNotice(tr("Stream löschen"), end.failure), 0);
        return;
    }
    if (end.leftBehind)
        return;
    model_->refreshEntries({{deletedEntry_.get(), false, deleted_.streams, deleted_.streamsIncomplete}});
    if (!deleted_.done)
        ShowCountdownMessage(tr("Der Stream\n%1\nkonnte nicht gelöscht werden:\n%2")
                                 .arg(streamPathText(line), fromEngineText(deleted_.error)),
                             0);
}
