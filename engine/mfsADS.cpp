/*
 * Drives a stream scan. Scan sets up one walker with the criteria, examines each start folder
 * itself, and walks it while StreamCheck objects read streams ahead of the walk's events; the
 * direct volumes are scanned after that. Each checked entry that has streams becomes a Hit holding
 * a TFileObject. The walker's events take it with takeHit and pass it to addHit, which counts it,
 * raises OnHit and keeps it in items_. startFolderLength_ and largeStreams_ belong to the start
 * folder being walked and are read by addHit.
 */
#include "engine/mfsADS.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/DateValue.h"
#include "engine/DirectVolume.h"
#include "engine/EntrySort.h"
#include "engine/SidecarStreams.h"
#include "platform/Threads.h"
#include "tools/qenTools.h"

namespace {

// The entry of a hit, made where the streams were read.
std::unique_ptr<TFileObject> makeEntry(std::string fileName, bool isFolder, const platform::ObjectInfo& info,
                                       const TADSObject& ads)
{
    const double date = FileTimeToLocalDate(info.lastWriteTime);
    // A DOS attribute set that a file server keeps beside the streams is merged into the
    // platform's attributes; without one, the platform's attributes stand unchanged.
    const uint32_t attributes = ads.DosAttributes
                                    ? platform::withDosAttributes(info.attributes, *ads.DosAttributes)
                                    : info.attributes;
    auto entry = std::make_unique<TFileObject>(
        FormatDateText(date), date, isFolder ? 0 : static_cast<int64_t>(info.size), std::move(fileName),
        isFolder, static_cast<int32_t>(attributes));
    entry->Streams = ads.Streams;
    entry->StreamsIncomplete = ads.ListIncomplete;
    return entry;
}

struct Hit final : TCheckedEntry {
    std::unique_ptr<TFileObject> entry;
};

// The stream query of one folder or file entry, made ahead of its event, perhaps on another
// thread: a folder entry names the subfolder, "." and ".." name nothing.
class StreamCheck final : public TEntryChecker {
public:
    explicit StreamCheck(bool sidecars) : sidecars_(sidecars) {}

    std::unique_ptr<TCheckedEntry> Check(const std::string& Path, const platform::DirEntry& Entry) override
    {
        if (Entry.isDotOrDotDot())
            return nullptr;
        bool found = ads_.ReadStreams(platform::ObjectRef(Entry));
        // Sidecar streams are added after the entry's own, and `|| found` comes last so that they
        // are looked for even when the entry had none.
        if (sidecars_ && Entry.isRegularFile())
            found = AddSidecarStreams(Entry, Entry.name(), ads_) || found;
        if (!found)
            return nullptr;
        const bool folder = Entry.isDirectory();
        const platform::ObjectInfo info{Entry.attributes(), folder ? 0 : Entry.size(), Entry.lastWriteTime()};
        // Path already ends in the separator; a folder's name gets one too, as start folders do in
        // ExamineStartFolder.
        std::string fileName = Path + std::string(Entry.name());
        if (folder)
            fileName += platform::PathSeparator;
        auto hit = std::make_unique<Hit>();
        hit->entry = makeEntry(std::move(fileName), folder, info, ads_);
        return hit;
    }

private:
    const bool sidecars_;
    TADSObject ads_;
};

// The hit the store's own check left, if any.
std::unique_ptr<TFileObject> takeHit(TMyFF& walker)
{
    // The cast relies on every checker of this walker being a StreamCheck, which NewChecker in
    // Scan makes; a null result means the entry had no streams or was . or ..
    const std::unique_ptr<TCheckedEntry> checked = walker.TakeChecked();
    return checked ? std::move(static_cast<Hit&>(*checked).entry) : nullptr;
}

}  // namespace

unsigned ScanThreads() { return 2 * platform::hardwareThreads(); }

void Tmfs::Scan(myFFRecr Criteria)
{
    Cancel = false;
    TotalSize = 0;
    FileCount = 0;
    FolderCount = 0;
    FailedFolders = 0;
    FailedFolderPaths.clear();
    IncompleteLists = 0;
    IncompleteListPaths.clear();
    // Counters and the store start empty on each call, so a second Scan does not add to the first.
    Clear();

    TMyFF walker;
    // Empties the caller's folder list when Scan returns or throws, as myFFRecr::Folders says.
    struct CleanUp {
        std::vector<std::string>* folders;
        ~CleanUp()
        {
            if (folders)
                folders->clear();
        }
    } cleanUp{Criteria.Folders};

    walker.CmpCaseSensitive = Criteria.CmpCaseSensitive;
    walker.SetIncludeMasks(Criteria.Masks);
    walker.SetExcludeMasks(Criteria.ExcludeMasks);
    walker.SetFindString(Criteria.FindString);
    walker.RecurseDirs = Criteria.RecurseDirs;
    walker.DoHidden = Criteria.DoHidden;
    walker.SizeMin = Criteria.SizeMin;
    walker.SizeMax = Criteria.SizeMax;
    walker.SetAttributes(Criteria.Attributes);
    walker.SetFilesExclude(Criteria.FilesExclude);
    walker.SetFilesInclude(Criteria.FilesInclude);
    walker.OnAddPath = [this](TMyFF& s, const std::string& p, const platform::DirEntry& e) {
        DoAddPath(s, p, e);
    };
    walker.OnAddFile = [this](TMyFF& s, const std::string& p, const platform::DirEntry& e) {
        DoAddFile(s, p, e);
    };
    walker.SetCmpPatternCase(Criteria.CmpPatternCase);
    walker.OnStartFolder = [this](TMyFF&, const std::string& folder) {
        // Every path the walk reports begins with the start folder as given here.
        startFolderLength_ = static_cast<uint32_t>(folder.size());
        ExamineStartFolder(folder);
    };
    walker.NewChecker = [sidecars = Criteria.Sidecars] { return std::make_unique<StreamCheck>(sidecars); };
    walker.Threads = Criteria.Threads > 0 ? Criteria.Threads : ScanThreads();

    static const std::vector<std::string> noFolders;
    // A null Folders walks nothing and goes straight to the volumes.
    for (const std::string& folder : Criteria.Folders ? *Criteria.Folders : noFolders) {
        if (Cancel)
            break;
        // Builds the key that ShownRoot is compared with: a root stays as given, and any other
        // folder loses its trailing separator and gains "/".
        const std::string root =
            platform::isRootPath(folder) ? folder : platform::withoutTrailingSeparator(folder) + "/";
        const auto large =
            std::find_if(Criteria.LargeStreamVolumes.begin(), Criteria.LargeStreamVolumes.end(),
                         [&](const auto& volume) { return volume->ShownRoot == root; });
        largeStreams_ = large != Criteria.LargeStreamVolumes.end() ? *large : nullptr;
        walker.FindFiles(folder);
        FolderCount += walker.AllOrdner;
        FileCount += walker.AllFiles;
        FailedFolders += walker.FailedFolders;
        // Paths beyond MaxFailedFolderPaths are dropped, while FailedFolders still counts every
        // one.
        for (std::string& path : walker.FailedFolderPaths)
            if (FailedFolderPaths.size() < MaxFailedFolderPaths)
                FailedFolderPaths.push_back(std::move(path));
    }
    // Volume hits are not completed from a large-stream volume, so addHit must find none set.
    largeStreams_ = nullptr;
    // ScanVolume receives the walker as its tests; they are prepared once here, after all the
    // folder walks.
    walker.PrepareTests();
    for (const std::shared_ptr<const DirectVolume>& volume : Criteria.Volumes) {
        if (Cancel)
            break;
        ScanVolume(walker, volume, Criteria.SystemFiles);
    }
}

void Tmfs::ExamineStartFolder(const std::string& folder)
{
    const platform::ObjectRef object(folder);
    TADSObject ads;
    platform::ObjectInfo info;
    // A start folder is listed only when it has a stream and its date, size and attributes can be
    // queried.
    if (!ads.ReadStreams(object) || !platform::queryObjectInfo(object, info))
        return;
    addHit(
        makeEntry(platform::isRootPath(folder) ? folder : folder + platform::PathSeparator, true, info, ads));
}

void Tmfs::addHit(std::unique_ptr<TFileObject> hit)
{
    hit->StartFolderLength = startFolderLength_;
    if (largeStreams_)
        CompleteLargeStreams(*hit, largeStreams_);
    if (hit->StreamsIncomplete) {
        ++IncompleteLists;
        if (IncompleteListPaths.size() < MaxFailedFolderPaths)
            IncompleteListPaths.push_back(hit->FileName);
    }
    if (OnHit)
        OnHit(*this, hit);
    // A handler that moved the hit out leaves it null, and the store keeps nothing.
    if (hit)
        items_.push_back(std::move(hit));
}

void Tmfs::DoAddPath(TMyFF& Sender, const std::string& Path, const platform::DirEntry& FindData)
{
    // The folder's own hit, read ahead by a checker, is stored before OnFound is raised for the
    // folder.
    if (std::unique_ptr<TFileObject> hit = takeHit(Sender))
        addHit(std::move(hit));
    if (OnFound)
        OnFound(*this, Path, FindData);
    Sender.FindBreak = Cancel;
}

void Tmfs::DoAddFile(TMyFF& Sender, const std::string&, const platform::DirEntry&)
{
    if (std::unique_ptr<TFileObject> hit = takeHit(Sender)) {
        // Only file hits add to TotalSize; makeEntry gives folder hits size 0 anyway.
        TotalSize += hit->Size;
        addHit(std::move(hit));
    }
    Sender.FindBreak = Cancel;
}

void Tmfs::SortBy(unsigned Column, bool Ascending) { sortEntries(items_, Column, Ascending); }

void Tmfs::DeleteIndexes(std::vector<int32_t> Indexes)
{
    // Slots are only nulled in the loop and packed once when Pack goes out of scope, so the
    // remaining indexes still point at the right slots; if an index throws, the entries already
    // nulled are still removed.
    struct Pack {
        std::vector<std::shared_ptr<TFileObject>>& items;
        ~Pack() { items.erase(std::remove(items.begin(), items.end(), nullptr), items.end()); }
    } pack{items_};
    for (auto it = Indexes.rbegin(); it != Indexes.rend(); ++it) {
        if (*it == -1)
            continue;
        if (*it < 0 || static_cast<size_t>(*it) >= items_.size())
            throw std::out_of_range("list index out of bounds");
        items_[static_cast<size_t>(*it)].reset();  // an index given twice finds its slot empty
    }
}

bool SupportsStreams(const std::string& Path) { return platform::supportsNamedStreams(Path); }

double FileTimeToLocalDate(platform::FileTime FileTime)
{
    platform::LocalDateTime local;
    if (!platform::fileTimeToLocal(FileTime, local))
        return UnknownDate;
    const double value = EncodeDateValue(local);
    return IsKnownDate(value) ? value : UnknownDate;
}
