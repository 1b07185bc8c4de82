#include "cli/ScanCommand.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/EntryFormat.h"
#include "cli/ProgressLine.h"
#include "cli/TerminalText.h"
#include "engine/DirectVolume.h"
#include "engine/FileOrigin.h"
#include "engine/FolderCheck.h"
#include "engine/ScanStart.h"
#include "engine/ZoneIdentifier.h"
#include "engine/mfsADS.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/Translation.h"
#include "report/EntryCsv.h"
#include "report/EntryJson.h"
#include "tools/qenTools.h"

namespace cli {

using platform::formatted;
using platform::groupedNumber;
using platform::translated;

namespace {

constexpr int exitFound = 0;
constexpr int exitNothingFound = 1;
constexpr int exitError = 2;
constexpr int exitInterrupted = 130;

// Ctrl+C arrives in a signal handler (or on a system thread on Windows): it may only set atomic
// flags. It stops a running scan directly, so a folder with very many files is not finished
// first; `interrupted` also covers a Ctrl+C that comes before the scan has reset its Cancel.
std::atomic<bool> interrupted{false};
std::atomic<std::atomic<bool>*> cancelOfRunningScan{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);

void onCtrlC()
{
    interrupted = true;
    if (std::atomic<bool>* cancel = cancelOfRunningScan.load())
        *cancel = true;
}

// Points the Ctrl+C handler at a store while it scans.
class CancelBinding {
public:
    explicit CancelBinding(Tmfs& store) { cancelOfRunningScan = &store.Cancel; }
    ~CancelBinding() { cancelOfRunningScan = nullptr; }
    CancelBinding(const CancelBinding&) = delete;
    CancelBinding& operator=(const CancelBinding&) = delete;
};

const char* const prefix = "qenads-cli: ";

struct Starts : ScanStarts {
    bool hadError = false;
};

void reportProblem(Starts& starts, const std::vector<std::string>& lines, std::ostream& err)
{
    for (const std::string& line : lines)
        err << prefix << line << lineEnd;
    starts.hadError = starts.hadError || !lines.empty();
}

// The first file along `path` where a folder was expected ("disk.img" of "disk.img/Users"),
// or nothing.
std::optional<std::string> fileAlongPath(const std::string& path)
{
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        const std::string leading = path.substr(0, slash);
        if (platform::fileExists(leading))
            return leading;
        if (platform::directoryExists(leading))
            return std::nullopt;
    }
    return std::nullopt;
}

void addFolder(Starts& starts, const std::string& folder, std::ostream& err)
{
    const FolderCheck check = CheckFolder(folder);
    std::vector<std::string> lines;
    std::string error;
    switch (check.Kind) {
        case FolderKind::Streams:
        case FolderKind::NtfsDevice:
            if (!AddCheckedFolder(starts, folder, check, error))
                lines.push_back(error);
            break;
        case FolderKind::Missing:
            lines.push_back(formatted("Ordner nicht gefunden: %1", {folder}));
            if (const std::optional<std::string> file = fileAlongPath(folder))
                lines.push_back(formatted("%1 ist eine Datei; einen Ordner in einem Abbild nennt der Aufruf "
                                          "qenads-cli ABBILD ORDNER-DARIN, z. B. qenads-cli %1 %2",
                                          {*file, folder.substr(file->size())}));
            break;
        case FolderKind::NotAFolder:
            lines.push_back(formatted("Kein Ordner: %1", {folder}));
            break;
        case FolderKind::Unreadable:
            lines.push_back(formatted("Ordner kann nicht gelesen werden: %1", {folder}));
            break;
        case FolderKind::NoStreams:
            lines.push_back(formatted("%1: Dies ist kein Laufwerk mit NTFS", {folder}));
            lines.insert(lines.end(), check.Explanation.begin(), check.Explanation.end());
            break;
        case FolderKind::NtfsDeviceUnreadable:
            lines = check.Explanation;
            lines.front() = folder + ": " + lines.front();
            break;
    }
    reportProblem(starts, lines, err);
}

// `plainFile`: the argument is a file given where a folder may be meant; when it holds no NTFS
// volume, that is said first.
void addImage(Starts& starts, const VolumePath& path, bool plainFile, std::ostream& err)
{
    std::vector<std::string> errors;
    if (!OpenImageVolumes(path.Image, path.Offset, path.Inside, starts.Volumes, errors) && plainFile
        && starts.Volumes.empty())
        errors.insert(errors.begin(), formatted("Kein Ordner: %1", {path.Image}));
    reportProblem(starts, errors, err);
}

// The starts the arguments name. "IMAGE FOLDER-INSIDE" (two arguments, the first an image or
// device) walks that folder of the image; otherwise each argument is a folder or an image.
Starts startsFrom(const std::vector<std::string>& arguments, std::ostream& err)
{
    Starts starts;
    if (arguments.size() == 2)
        if (std::optional<VolumePath> image = ImageArgument(arguments[0]);
            image && image->Inside == "/" && !arguments[0].ends_with("//")) {
            image->Inside = arguments[1];
            addImage(starts, *image, false, err);
            return starts;
        }
    for (const std::string& given : arguments) {
        if (std::optional<VolumePath> image = ImageArgument(given))
            addImage(starts, *image, platform::fileExists(given), err);
        else
            addFolder(starts, platform::withoutTrailingSeparator(given), err);
    }
    return starts;
}

// Each volume's states that may make the listing out of date, once per volume.
void warnOfStates(const std::vector<std::shared_ptr<const DirectVolume>>& volumes, std::ostream& err)
{
    for (const std::string& line : VolumeStateNotices(volumes))
        err << prefix << line << lineEnd;
}

myFFRecr criteriaFrom(const CliOptions& o, std::vector<std::string>& folders)
{
    myFFRecr criteria;
    criteria.Masks = o.includeMasks;
    criteria.ExcludeMasks = o.excludeMasks;
    criteria.CmpCaseSensitive = o.caseSensitive;
    criteria.SizeMin = o.minSize;
    criteria.SizeMax = o.maxSize;
    criteria.FindString = o.contains;
    criteria.CmpPatternCase = o.containsCase;
    criteria.RecurseDirs = o.recurse;
    criteria.DoHidden = o.hidden;
    criteria.Threads = o.threads;
    criteria.Sidecars = o.sidecars;
    criteria.Folders = &folders;
    criteria.SystemFiles = o.ntfsSystemFiles;
    return criteria;
}

struct RemovalCounts {
    int removed = 0;
    int failed = 0;
};

RemovalCounts removeZoneIdentifiers(const Tmfs& store, std::ostream& err)
{
    RemovalCounts counts;
    for (int i = 0; i < store.Count() && !interrupted; ++i) {
        const TFileObject& entry = store[i];
        std::string error;
        switch (RemoveZoneIdentifier(entry, error)) {
            case ZoneRemoval::Removed:
                ++counts.removed;
                err << formatted("Zone.Identifier entfernt: %1", {entry.FileName}) << lineEnd;
                break;
            case ZoneRemoval::Failed:
                ++counts.failed;
                err << prefix << formatted("Zone.Identifier nicht entfernt: %1: %2", {entry.FileName, error})
                    << lineEnd;
                break;
            case ZoneRemoval::NotPresent:
                break;
        }
    }
    return counts;
}

// The origin of each entry, by index. A Ctrl+C stops the reads too: the entries left print
// without an origin, in a run that is reported as incomplete anyway.
std::vector<std::optional<FileOrigin>> originsOf(const Tmfs& store)
{
    std::vector<std::optional<FileOrigin>> origins(static_cast<size_t>(store.Count()));
    for (int i = 0; i < store.Count() && !interrupted; ++i)
        origins[static_cast<size_t>(i)] = ReadOrigin(store[i]);
    return origins;
}

// Drops the entries whose origin has another zone or none, from the store and from `origins`;
// the total size of the files then counts those that are listed.
void keepZone(Tmfs& store, std::vector<std::optional<FileOrigin>>& origins, int64_t zone)
{
    const auto other = [zone](const std::optional<FileOrigin>& o) { return !o || o->ZoneId != zone; };
    std::vector<int32_t> dropped;
    for (size_t i = 0; i < origins.size(); ++i) {
        if (!other(origins[i]))
            continue;
        dropped.push_back(static_cast<int32_t>(i));
        if (const TFileObject& entry = store[static_cast<int>(i)]; !entry.IsFolder)
            store.TotalSize -= entry.Size;
    }
    store.DeleteIndexes(dropped);
    origins.erase(std::remove_if(origins.begin(), origins.end(), other), origins.end());
}

void printEntries(Tmfs& store, const std::vector<std::optional<FileOrigin>>& origins,
                  const CliOptions& options, std::ostream& out)
{
    if (options.csv)
        out << report::csvStart() << csvRowEnd;
    for (int i = 0; i < store.Count(); ++i) {
        const size_t index = static_cast<size_t>(i);
        const FileOrigin* origin = index < origins.size() && origins[index] ? &*origins[index] : nullptr;
        if (options.json) {
            out << report::entryJson(store[i], origin) << lineEnd;
        } else if (options.csv) {
            for (const std::string& row : report::entryCsvRows(store[i], origin))
                out << row << csvRowEnd;
        } else {
            writeEntryLine(out, store[i], options.showOrigin, origin);
            out << lineEnd;
        }
    }
    out.flush();
}

// The hits whose streams could not all be listed (the first of them; the summary counts all):
// the streams shown for them are only those that could be asked for by name.
void printIncompleteLists(const Tmfs& store, std::ostream& err)
{
    for (const std::string& path : store.IncompleteListPaths)
        err << prefix
            << formatted("Nicht alle Streams lesbar (mehr Attribute, als sich auflisten lassen): %1", {path})
            << lineEnd;
}

void printSummary(const Tmfs& store, const RemovalCounts* removal, std::ostream& err)
{
    err << formatted("Einträge: %1, durchsucht: %2 Dateien und %3 Ordner, Gesamtgröße der Dateien: %4 Bytes",
                     {groupedNumber(store.Count()), groupedNumber(store.FileCount),
                      groupedNumber(store.FolderCount), groupedNumber(store.TotalSize)})
        << lineEnd;
    if (store.FailedFolders > 0)
        err << formatted("Nicht lesbare Ordner: %1", {groupedNumber(store.FailedFolders)}) << lineEnd;
    if (store.IncompleteLists > 0)
        err << formatted("Nicht vollständig lesbare Einträge: %1", {groupedNumber(store.IncompleteLists)})
            << lineEnd;
    if (removal) {
        err << formatted("Zone.Identifier entfernt: %1, nicht entfernt: %2",
                         {groupedNumber(removal->removed), groupedNumber(removal->failed)})
            << lineEnd;
    }
}

}  // namespace

int runScan(const CliOptions& options, std::ostream& out, std::ostream& err, bool showProgress)
{
    platform::onInterrupt(onCtrlC);

    Starts starts = startsFrom(options.folders, err);
    bool hadError = starts.hadError;
    std::vector<std::string> folders = std::move(starts.Folders);
    if (folders.empty() && starts.Volumes.empty())
        return exitError;
    warnOfStates(starts.Volumes, err);

    ProgressLine progress(err, showProgress);
    Tmfs store;
    store.OnFound = [&progress](Tmfs& sender, const std::string& path, const platform::DirEntry& entry) {
        if (interrupted)
            sender.Cancel = true;
        if (!entry.isDotOrDotDot())
            progress.folderWalked(path);
    };
    if (!interrupted) {
        CancelBinding binding(store);
        myFFRecr criteria = criteriaFrom(options, folders);
        criteria.Volumes = std::move(starts.Volumes);
        criteria.LargeStreamVolumes = std::move(starts.LargeStreamVolumes);
        store.Scan(std::move(criteria));
    }
    progress.erase();

    if (options.sortColumn || options.descending)
        store.SortBy(options.sortColumn.value_or(0), !options.descending);
    // Reading the origins costs a read per marked entry: only when the output shows them.
    std::vector<std::optional<FileOrigin>> origins;
    if (options.json || options.csv || options.showOrigin || options.zone)
        origins = originsOf(store);
    if (options.zone)
        keepZone(store, origins, *options.zone);
    printEntries(store, origins, options, out);

    RemovalCounts removal;
    const bool removing = options.removeZoneIdentifier && !interrupted;
    if (removing) {
        removal = removeZoneIdentifiers(store, err);
        hadError = hadError || removal.failed > 0;
    }

    if (store.Count() == 0)
        err << translated("Keine Treffer") << lineEnd;
    printIncompleteLists(store, err);
    printSummary(store, removing ? &removal : nullptr, err);
    if (interrupted) {
        err << translated("Abgebrochen: die Ergebnisse sind unvollständig.") << lineEnd;
        return exitInterrupted;
    }
    if (hadError)
        return exitError;
    return store.Count() > 0 ? exitFound : exitNothingFound;
}

}  // namespace cli
