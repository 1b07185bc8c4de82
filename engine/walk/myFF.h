// TMyFF: walks a folder tree and reports what it finds through events. Every folder entry goes
// to OnAddPath; every file entry runs through the filter tests (attributes, include masks,
// exclude masks, size, date, content, cheapest first) and, when it passes, goes to OnAddFileonly
// or OnAddFile. A folder's own entries are all reported before its first subfolder is entered;
// subfolders are entered in listing order. Links and junctions are reported but never entered.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/walk/Searches.h"
#include "engine/walk/WalkAhead.h"
#include "platform/FileSystem.h"

class TMyFF;

// Pfad is the listed folder's path, ending in the separator (for OnScanFile: the file's path).
using tPathEvent = std::function<void(TMyFF& Sender, const std::string& Pfad, const platform::DirEntry& b)>;
using tFileEvent = tPathEvent;
using tFileEventOnly = std::function<void(TMyFF& Sender, const platform::DirEntry& b)>;
using tStartFolderEvent = std::function<void(TMyFF& Sender, const std::string& Folder)>;

// What the file tests look at, wherever the file was listed.
struct FileFacts {
    std::string_view name;
    uint32_t attributes = 0;
    uint64_t size = 0;
    platform::FileTime lastWriteTime = 0;
};
// The content test of one file: whether the search, its pattern set, finds it in the content.
using tContentTest = std::function<bool(TBaseSearch& Search)>;

// The "no upper bound" of the size test. Sizes are compared as whole 64-bit values.
constexpr int64_t NoSizeLimit = std::numeric_limits<int64_t>::max();

// How many paths of folders that could not be listed are kept for the user to see; the count goes
// on beyond them, so a disk full of them costs no more memory than this.
constexpr size_t MaxFailedFolderPaths = 1000;

class TMyFF {
public:
    TMyFF();

    // Walks Folder (one trailing separator is ignored); resets the counters and FindBreak first.
    // A Folder that is no existing folder yields nothing.
    void FindFiles(const std::string& Folder);

    void SetIncludeMasks(const std::string& Masks);
    void SetExcludeMasks(const std::string& Masks);
    void SetDateFrom(double Value);
    void SetDateTo(double Value);
    double GetDateFrom() const;  // -1 when the stored time cannot be converted
    double GetDateTo() const;

    void SetAttributes(int32_t value) { attributes_ = value; }
    void SetFilesInclude(bool value);
    void SetFilesExclude(bool value);
    void SetFindString(const std::string& value);
    void SetCmpPatternCase(bool value) { cmpPatternCase_ = value; }

    // One wildcard mask against a whole name: "*" any run, "?" one character (platform::utf8CharLength).
    static bool MatchMask(std::string_view name, std::string_view mask);
    bool MatchesIncludeMasks(std::string_view name) const;
    bool MatchesExcludeMasks(std::string_view name) const;

    // The file tests for a walk of another kind (a volume read directly), as FindFiles prepares
    // them for its own: once the criteria are set, PrepareTests; then AcceptEntry for each file,
    // with its content test run only when every cheaper test passed.
    void PrepareTests();
    bool AcceptEntry(const FileFacts& file, const tContentTest& contentMatches);

    bool FindBreak = false;
    bool RecurseDirs = false;
    bool DoHidden = false;
    bool CmpCaseSensitive = false;  // set before the masks: they are prepared for it
    int64_t SizeMin = 0;
    int64_t SizeMax = NoSizeLimit;

    tPathEvent OnAddPath;
    tFileEvent OnAddFile;
    tFileEventOnly OnAddFileonly;
    tPathEvent OnScanFile;  // replaces the built-in content search when set
    // The start folder, once it is known to be one, before its entries (without a trailing
    // separator, a root excepted).
    tStartFolderEvent OnStartFolder;

    // Work on each entry that does not depend on the walk's order (the store's stream query).
    // With Threads > 1 it is done ahead of the events on other threads, also for files that the
    // file tests then leave out; otherwise when an event takes it. OnAddPath and OnAddFile take
    // its outcome with TakeChecked. Events, counters and tests stay on the thread that calls
    // FindFiles, in the same order with any number of threads.
    tNewChecker NewChecker;
    unsigned Threads = 1;
    // Within OnAddPath or OnAddFile: what the check left for the entry being reported.
    std::unique_ptr<TCheckedEntry> TakeChecked();

    int32_t FilesFound = 0;  // files that passed the active tests
    int32_t AllOrdner = 0;  // the start folder plus every subfolder collected for walking
    int32_t AllFiles = 0;  // file entries looked at (skipped hidden files not counted)
    int32_t FailedFolders = 0;  // folders that could not be opened or listed
    std::vector<std::string> FailedFolderPaths;  // the first MaxFailedFolderPaths of them

private:
    std::vector<std::string> ParseMasks(const std::string& Masks) const;
    bool MatchesAny(const std::vector<std::string>& masks, std::string_view name) const;
    void SearchFolder(const std::string& path);
    void FolderFailed(std::string path);
    int32_t ReportEntries(const WalkStep& step);
    bool AcceptFile(const std::string& path, const platform::DirEntry& entry);
    bool ContentMatches(const std::string& path, const platform::DirEntry& entry);

    std::vector<std::string> includeMasks_;
    std::vector<std::string> excludeMasks_;
    platform::FileTime dateFrom_ = 0;
    platform::FileTime dateTo_ = 0;
    TFileSearch search_;
    std::string findString_;
    int32_t attributes_ = -1;
    bool filesInclude_ = false;
    bool filesExclude_ = false;
    bool cmpPatternCase_ = false;
    bool useAttributes_ = false, useIncludeMasks_ = false, useExcludeMasks_ = false;
    bool useSize_ = false, useDate_ = false, useFindString_ = false, noFilter_ = true;
    WalkAhead* walk_ = nullptr;  // while FindFiles walks
    size_t reporting_ = 0;  // the entry of the current step being reported
};
