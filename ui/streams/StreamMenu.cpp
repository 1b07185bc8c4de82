#include "ui/streams/StreamMenu.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>

#include "dialogs/Dialog.h"
#include "engine/StreamActions.h"
#include "tools/EngineText.h"
#include "tools/qenTools.h"
#include "ui/BusyWindow.h"
#include "ui/SaveFileDialog.h"
#include "ui/results/ResultModel.h"

namespace {

// "setup.exe_Zone.Identifier" beside the file: a name that says where the bytes came from, with
// the characters that no file name may hold on Windows made harmless.
QString suggestedTarget(const StreamLine& line)
{
    const QFileInfo object(fromEngineText(line.Object.path()));
    QString name = fromEngineText(line.Stream.Name);
    if (!object.fileName().isEmpty())
        name = object.fileName() + QLatin1Char('_') + name;
    for (QChar& c : name)
        if (c.unicode() < 32 || QStringView(u"<>:\"/\\|?*").contains(c))
            c = QLatin1Char('_');
    return QDir(object.absolutePath()).filePath(name);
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
    iSaveStream = PopupMenu2->addAction(tr("Stream speichern unter …"));
    iDelStream = PopupMenu2->addAction(QIcon(QStringLiteral(":/icons/zone.png")), tr("Stream löschen"));
    connect(iSaveStream, &QAction::triggered, this, &StreamMenu::saveStream);
    connect(iDelStream, &QAction::triggered, this, &StreamMenu::deleteStream);
    connect(PopupMenu2, &QMenu::aboutToShow, this, &StreamMenu::updateMenu);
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
    const std::optional<SaveTarget> target =
        askSaveTarget(window_, tr("Stream speichern unter"), suggestedTarget(*line), {tr("Alle Dateien (*)")},
                      [&line](const QString& path) {
                          return fromEngineText(SaveTargetRefusal(line->Object, toEngineText(path)));
                      });
    if (!target)
        return;
    std::string error;
    bool saved;
    {
        const BusyWindow busy(window_);
        saved = SaveStream(line->Object, line->Stream.PlatformName, toEngineText(target->path),
                           target->replace, error);
    }
    if (!saved)
        ShowCountdownMessage(tr("Der Stream\n%1\nkonnte nicht gespeichert werden:\n%2")
                                 .arg(streamPathText(*line), fromEngineText(error)),
                             0);
}

void StreamMenu::deleteStream()
{
    const std::optional<StreamLine> line = selectedLine();
    if (!line)
        return;
    const int row = rowOf(*line);
    if (row < 0)
        return;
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

    Tmfs& store = *model_->store();
    std::string error;
    bool removed;
    {
        const BusyWindow busy(window_);
        removed = RemoveStream(store[row], line->Stream.PlatformName, error);
    }
    // The entry's streams are what the disk holds now, whether the removal worked or not.
    if (store[row].Streams.empty() && !store[row].StreamsIncomplete) {
        model_->removeEntries({row});
        model_->showEntryCount();
    } else {
        model_->entryChanged(row);
        emit streamsReread(row);
    }
    if (!removed)
        ShowCountdownMessage(tr("Der Stream\n%1\nkonnte nicht gelöscht werden:\n%2")
                                 .arg(streamPathText(*line), fromEngineText(error)),
                             0);
}
