/*
 * Exports the rows of a ResultModel. run refuses while an earlier export still runs, asks for a
 * target, copies shares of the rows in their shown order and hands them, with path and format, to
 * write on a WorkRun. write runs on the worker, builds the text in chunks, writes them to an
 * AtomicFile and posts Progress reports; the window keeps only the latest report in last_ and
 * moves the progress window with it. exportEnded closes the progress window, shows a notice when
 * the work threw or reported failure, and emits ended last.
 */
#include "ui/results/ResultExport.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <chrono>
#include <optional>

#include "dialogs/Dialog.h"
#include "engine/FileOrigin.h"
#include "engine/mfsADS.h"
#include "platform/AtomicFile.h"
#include "report/EntryCsv.h"
#include "report/EntryJson.h"
#include "tools/EngineText.h"
#include "ui/SaveFileDialog.h"
#include "ui/results/ResultModel.h"

namespace {

// Translated only where it is shown; the JSON Lines filter stays untranslated, so formatOf can
// compare the dialog's chosen filter with it in any language.
const char* const CsvFilter = QT_TRANSLATE_NOOP("ResultExport", "CSV für Tabellenkalkulationen (*.csv)");
const QString JsonLinesFilter = QStringLiteral("JSON Lines (*.jsonl)");

// The file is written in pieces of about this size.
constexpr size_t WriteChunk = size_t{1} << 20;
// How often the work tells how far it is.
constexpr std::chrono::milliseconds ProgressInterval{50};

}  // namespace

ResultExport::Format ResultExport::formatOf(const QString& path, const QString& nameFilter)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return Format::Csv;
    if (suffix == QLatin1String("jsonl") || suffix == QLatin1String("json")
        || suffix == QLatin1String("ndjson"))
        return Format::JsonLines;
    // Example: "Liste.JSON" gives JsonLines by its extension; "Liste.txt" or "Liste" goes by the
    // chosen filter, and any filter but JSON Lines gives Csv.
    return nameFilter == JsonLinesFilter ? Format::JsonLines : Format::Csv;
}

ResultExport::ResultExport(QWidget* window) : QObject(window), window_(window) {}

void ResultExport::run(const ResultModel& model)
{
    if (run_.running()) {
        ShowCountdownMessage(stillRunningNotice(tr("Ergebnisse exportieren")), 10);
        return;
    }
    const QString suggested = QDir(QDir::homePath()).filePath(QStringLiteral("qenADS-Ergebnisse.csv"));
    const std::optional<SaveTarget> target =
        askSaveTarget(window_, tr("Ergebnisse exportieren"), suggested, {tr(CsvFilter), JsonLinesFilter});
    if (!target || model.rowCount() == 0)
        return;

    // The list as shown now: the rows may change while it is written.
    std::vector<std::shared_ptr<const TFileObject>> entries;
    entries.reserve(static_cast<size_t>(model.rowCount()));
    for (int row = 0; row < model.rowCount(); ++row)
        entries.push_back(model.share(row));
    // Cleared so that a report from an earlier export cannot be taken for this one's outcome in
    // exportEnded.
    last_ = {};
    progress_ = new WorkProgress(window_, tr("Ergebnisse exportieren"),
                                 tr("Die Ergebnisse werden exportiert …"), model.rowCount());
    connect(progress_, &WorkProgress::stopRequested, this, &ResultExport::cancel);
    run_.start([entries = std::move(entries), path = toEngineText(target->path), replace = target->replace,
                format = formatOf(target->path, target->nameFilter)](
                   Job<Progress>::Context& context) { write(entries, path, replace, format, context); },
               [this](std::vector<Progress>& reports) {
                   // Only the newest report of a batch counts, since each carries the full count
                   // written so far.
                   last_ = std::move(reports.back());
                   if (progress_)
                       progress_->setValue(last_.written);
               },
               [this](const WorkRun<Progress>::End& end) { exportEnded(end); });
}

void ResultExport::write(const std::vector<std::shared_ptr<const TFileObject>>& entries,
                         const std::string& target, bool replace, Format format,
                         Job<Progress>::Context& context)
{
    Progress progress;
    // Each return below goes through finish, so the last report has done set and an outcome; error
    // is filled by the file call that failed.
    const auto finish = [&](Outcome outcome) {
        progress.done = true;
        progress.outcome = outcome;
        context.post(progress);
    };
    platform::AtomicFile file;
    if (!file.create(target, replace, std::string(), platform::EveryonesFile, progress.error))
        return finish(Outcome::Failed);
    std::string chunk =
        format == Format::Csv ? report::csvStart() + std::string(report::CsvRowEnd) : std::string();
    const auto flush = [&] {
        const bool written =
            file.write({reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size()}, progress.error);
        chunk.clear();
        return written;
    };
    auto lastReport = std::chrono::steady_clock::now();
    for (const std::shared_ptr<const TFileObject>& entry : entries) {
        if (context.cancelled())
            return finish(Outcome::Stopped);
        const std::optional<FileOrigin> origin = ReadOrigin(*entry);
        const FileOrigin* known = origin ? &*origin : nullptr;
        if (format == Format::Csv)
            for (const std::string& row : report::entryCsvRows(*entry, known)) {
                chunk += row;
                chunk += report::CsvRowEnd;
            }
        else
            chunk += report::entryJson(*entry, known) + '\n';
        // Text goes to disk once a chunk reaches 1 MiB, so a chunk may pass that by one entry's
        // rows; the rest is written after the loop.
        if (chunk.size() >= WriteChunk && !flush())
            return finish(Outcome::Failed);
        // This counts entries put into the chunk, not yet on disk; reports go out at most every 50
        // ms rather than per entry, so a long list posts few calls to the window.
        ++progress.written;
        if (const auto now = std::chrono::steady_clock::now(); now - lastReport >= ProgressInterval) {
            lastReport = now;
            context.post(progress);
        }
    }
    // Stopped during the read of the last entry: the file is not made after all.
    if (context.cancelled())
        return finish(Outcome::Stopped);
    // The file is committed only here, after its last chunk; every earlier return leaves it
    // uncommitted.
    if (!flush() || !file.commit(progress.error))
        return finish(Outcome::Failed);
    finish(Outcome::Written);
}

void ResultExport::exportEnded(const WorkRun<Progress>::End& end)
{
    delete progress_;
    // The guard emits ended after ShowCountdownMessage below has returned, or at once when there
    // is no notice, as for a stopped export.
    const auto done = qScopeGuard([this] { emit ended(); });
    if (end.failure)
        ShowCountdownMessage(failedNotice(tr("Ergebnisse exportieren"), end.failure), 0);
    else if (last_.done && last_.outcome == Outcome::Failed)
        ShowCountdownMessage(
            tr("Die Ergebnisse konnten nicht exportiert werden:\n") + fromEngineText(last_.error), 0);
}
