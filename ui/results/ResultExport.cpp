#include "ui/results/ResultExport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressDialog>
#include <QScopeGuard>

#include <optional>

#include "dialogs/Dialog.h"
#include "engine/FileOrigin.h"
#include "engine/mfsADS.h"
#include "platform/AtomicFile.h"
#include "report/EntryCsv.h"
#include "report/EntryJson.h"
#include "tools/EngineText.h"
#include "ui/DisabledWindow.h"
#include "ui/SaveFileDialog.h"

namespace {

const char* const CsvFilter = QT_TRANSLATE_NOOP("ResultExport", "CSV für Tabellenkalkulationen (*.csv)");
const QString JsonLinesFilter = QStringLiteral("JSON Lines (*.jsonl)");

// The file is written in pieces of about this size.
constexpr size_t WriteChunk = size_t{1} << 20;
// How often the progress window is brought up to date and the user's events are seen.
constexpr qint64 ProgressIntervalMs = 50;

}  // namespace

ResultExport::Format ResultExport::formatOf(const QString& path, const QString& nameFilter)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("csv"))
        return Format::Csv;
    if (suffix == QLatin1String("jsonl") || suffix == QLatin1String("json")
        || suffix == QLatin1String("ndjson"))
        return Format::JsonLines;
    return nameFilter == JsonLinesFilter ? Format::JsonLines : Format::Csv;
}

void ResultExport::run(Tmfs& store, int rows)
{
    if (exporting_)
        return;
    const QString suggested = QDir(QDir::homePath()).filePath(QStringLiteral("qenADS-Ergebnisse.csv"));
    const std::optional<SaveTarget> target =
        askSaveTarget(window_, tr("Ergebnisse exportieren"), suggested, {tr(CsvFilter), JsonLinesFilter});
    if (!target)
        return;

    exporting_ = true;
    cancelled_ = false;
    const auto done = qScopeGuard([this] { exporting_ = false; });
    std::string error;
    const Outcome outcome = write(store, rows, toEngineText(target->path), target->replace,
                                  formatOf(target->path, target->nameFilter), error);
    if (outcome == Outcome::Failed)
        ShowCountdownMessage(tr("Die Ergebnisse konnten nicht exportiert werden:\n") + fromEngineText(error),
                             0);
}

ResultExport::Outcome ResultExport::write(Tmfs& store, int rows, const std::string& target, bool replace,
                                          Format format, std::string& error)
{
    platform::AtomicFile file;
    if (!file.create(target, replace, std::string(), platform::EveryonesFile, error))
        return Outcome::Failed;

    // The window takes no input meanwhile: the store must stay as it is until the last row.
    const DisabledWindow disabled(window_);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    QProgressDialog progress(tr("Die Ergebnisse werden exportiert …"), tr("Abbrechen"), 0, rows, window_);
    progress.setWindowTitle(ApplicationTitle() + tr(" : Ergebnisse exportieren"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    progress.setEnabled(true);  // a child window is disabled with its owner otherwise
    // Esc only hides a progress window by itself; here it stops the export, like its button.
    QObject::connect(&progress, &QDialog::rejected, [this] { cancelled_ = true; });
    progress.setValue(0);

    std::string chunk =
        format == Format::Csv ? report::csvStart() + std::string(report::CsvRowEnd) : std::string();
    const auto flush = [&] {
        const bool written =
            file.write({reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size()}, error);
        chunk.clear();
        return written;
    };
    QElapsedTimer sinceUpdate;
    sinceUpdate.start();
    for (int row = 0; row < rows; ++row) {
        TFileObject& entry = store[row];
        const std::optional<FileOrigin> origin = ReadOrigin(entry);
        const FileOrigin* known = origin ? &*origin : nullptr;
        if (format == Format::Csv) {
            for (const std::string& csvRow : report::entryCsvRows(entry, known)) {
                chunk += csvRow;
                chunk += report::CsvRowEnd;
            }
        } else {
            chunk += report::entryJson(entry, known) + '\n';
        }
        if (chunk.size() >= WriteChunk && !flush())
            return Outcome::Failed;
        if (sinceUpdate.elapsed() >= ProgressIntervalMs) {
            sinceUpdate.restart();
            progress.setValue(row);  // shows the window when it is due, and sees its button
            QCoreApplication::processEvents();
            if (progress.wasCanceled() || cancelled_)
                return Outcome::Stopped;
        }
    }
    if (!flush() || !file.commit(error))
        return Outcome::Failed;
    return Outcome::Written;
}
