// The scan driver and the result store: Tmfs runs the walker over the start folders, asks the
// stream enumerator about every folder and file it reports, and keeps one TFileObject for each
// one that carries at least one named stream. Index i of the store is row i of the result list.
//
// Which folder a folder entry stands for: a subfolder entry names that subfolder (the listed
// folder's path joined with the entry's name) and carries its own date and attributes; "." and
// ".." name nothing. Each start folder is examined itself before its walk, so a folder the user
// picked, a drive root included, is listed when it carries a stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/FileObject.h"
#include "engine/ads.h"
#include "engine/walk/myFF.h"
#include "platform/ObjectBeneath.h"

// The scan criteria.
struct myFFRecr {
    int32_t Attributes = 0;
    bool FilesInclude = false;
    bool FilesExclude = false;
    double DateFrom = 0.0;
    double DateTo = 2147483647.0;
    int64_t SizeMin = 0;
    int64_t SizeMax = NoSizeLimit;
    std::string FindString;
    std::string Masks = "*";
    std::string ExcludeMasks;
    bool CmpCaseSensitive = false;
    bool CmpPatternCase = false;
    bool RecurseDirs = true;
    bool DoHidden = true;
    std::vector<std::string>* Folders = nullptr;  // the caller's list; emptied by the scan
    // Threads that query entries for streams; 0: as many as pay on this machine (ScanThreads).
    // The results are the same with any number.
    unsigned Threads = 0;
    // WSL sidecar files NAME:Zone.Identifier as Zone.Identifier streams (SidecarStreams.h).
    bool Sidecars = false;
    // NTFS volumes read directly (DirectVolume.h), each walked from its InsideRoot after the
    // Folders, on the scanning thread (the volume's reader takes one call at a time anyway).
    std::vector<std::shared_ptr<const DirectVolume>> Volumes;
    // On them, the volume's own files too ($MFT, $Extend and what it holds), which are left out
    // otherwise.
    bool SystemFiles = false;
    // ntfs-3g: for each of the Folders that lies on such a volume, the volume read directly, which
    // gives the sizes and bytes of streams above 64 KiB (DirectVolume::ThroughFileSystem; its
    // ShownRoot is the folder).
    std::vector<std::shared_ptr<const DirectVolume>> LargeStreamVolumes;
};

class Tmfs;
using tFoundEvent =
    std::function<void(Tmfs& Sender, const std::string& Path, const platform::DirEntry& FindData)>;
using tHitEvent = std::function<void(Tmfs& Sender, std::unique_ptr<TFileObject>& Hit)>;

class Tmfs {
public:
    Tmfs() = default;
    Tmfs(const Tmfs&) = delete;
    Tmfs& operator=(const Tmfs&) = delete;

    void Scan(myFFRecr Criteria);
    // 0 name, 1 date, 2 size, 3 attributes, 4 streams; any other column leaves the order.
    void SortBy(unsigned Column, bool Ascending);
    // Removes the entries at the given indexes (-1 entries are skipped, an index given twice
    // removes its entry once); an index outside the store throws std::out_of_range.
    void DeleteIndexes(std::vector<int32_t> Indexes);

    int Count() const { return static_cast<int>(items_.size()); }
    TFileObject& operator[](int index) { return *items_[static_cast<size_t>(index)]; }
    const TFileObject& operator[](int index) const { return *items_[static_cast<size_t>(index)]; }
    void Clear() { items_.clear(); }
    void Add(std::unique_ptr<TFileObject> item) { items_.push_back(std::move(item)); }
    // The entry at `index`, kept alive by the share when the store lets it go: what another thread
    // reads from an entry meanwhile (a job of the window) must not be taken from under it.
    std::shared_ptr<const TFileObject> Share(int index) const { return items_[static_cast<size_t>(index)]; }
    // Puts `item` in the place of the entry at `index`, which the store lets go: an entry that has
    // been shared is replaced rather than changed.
    void Replace(int index, std::unique_ptr<TFileObject> item)
    {
        items_[static_cast<size_t>(index)] = std::move(item);
    }

    int64_t TotalSize = 0;
    int32_t FileCount = 0;
    int32_t FolderCount = 0;
    int32_t FailedFolders = 0;  // folders the walker could not list
    std::vector<std::string> FailedFolderPaths;  // the first MaxFailedFolderPaths of them
    // Hits whose streams could not all be listed (TFileObject::StreamsIncomplete), and the
    // FileName of the first MaxFailedFolderPaths of them: counted as found, before any filter
    // or removal, so that the report of what was not read whole stays whole.
    int32_t IncompleteLists = 0;
    std::vector<std::string> IncompleteListPaths;
    std::atomic<bool> Cancel{false};  // may be set from a signal handler or another thread
    tFoundEvent OnFound;
    // Raised on the scanning thread for each hit before the store keeps it, counted and with its
    // start folder set; a handler that moves the hit out keeps it from the store (to hand it to
    // another thread, which then owns it).
    tHitEvent OnHit;

private:
    void ExamineStartFolder(const std::string& folder);
    void ScanVolume(TMyFF& tests, const std::shared_ptr<const DirectVolume>& volume, bool systemFiles);
    void addHit(std::unique_ptr<TFileObject> hit);
    void DoAddPath(TMyFF& Sender, const std::string& Path, const platform::DirEntry& FindData);
    void DoAddFile(TMyFF& Sender, const std::string& Path, const platform::DirEntry& FindData);

    std::vector<std::shared_ptr<TFileObject>> items_;
    uint32_t startFolderLength_ = 0;  // of the start folder being walked
    std::shared_ptr<const DirectVolume> largeStreams_;  // of the start folder being walked
};

// The threads a scan uses when the criteria leave it open. Most of a scan is waiting, for the
// kernel on a warm cache and for the disk on a cold one, so more threads than processors pay.
unsigned ScanThreads();

// Whether the volume of `Path` can hold named streams.
bool SupportsStreams(const std::string& Path);
// A UTC file time as a local date value (seconds even, as DOS dates keep them); UnknownDate
// (DateValue.h) for a time the platform cannot convert or a date value cannot show.
double FileTimeToLocalDate(platform::FileTime FileTime);
