/*
 * Walks a folder tree with WalkAhead and turns each step into events and counters: a failed step
 * goes to FolderFailed, and an entries step goes to ReportEntries, which sends each file through
 * AcceptEntry. The setters store criteria, and the masks are parsed at set time. PrepareTests,
 * which FindFiles calls, turns the criteria into the use flags and noFilter_ that AcceptEntry
 * reads, so criteria changed after it take effect only at the next PrepareTests. walk_ is set only
 * during SearchFolder, so TakeChecked yields null outside a walk.
 */
#include "engine/walk/myFF.h"

#include <algorithm>
#include <memory>

#include "engine/DateValue.h"
#include "engine/TextCompare.h"
#include "platform/Text.h"

namespace {

constexpr double EarliestDate = 29221.0;  // 1 January 1980 00:00
constexpr double LatestDate = 73050.0;  // 31 December 2099 00:00

// Out-of-range values are clamped first, so any double gives a time. A value that cannot be
// decoded gives 0.
platform::FileTime dateToFileTime(double value)
{
    value = std::clamp(value, EarliestDate, LatestDate);
    platform::LocalDateTime local;
    platform::FileTime time = 0;
    if (DecodeDateValue(value, local)) {
        // Rounds down to an even second, e.g. 45 becomes 44, to match the two-second steps of a
        // DOS time.
        local.second = local.second / 2 * 2;
        platform::localDosToFileTime(local, time);
    }
    return time;
}

double fileTimeToDate(platform::FileTime time)
{
    platform::LocalDateTime local;
    // Goes through the DOS form, so GetDateFrom and GetDateTo return what was stored after
    // clamping and rounding, not the value that was set.
    return platform::fileTimeToLocalDos(time, local) ? EncodeDateValue(local) : -1.0;
}

}  // namespace

TMyFF::TMyFF()
{
    // These defaults clamp to EarliestDate and LatestDate, so PrepareTests finds the date test
    // off. The "*" include mask parses to an empty list, so the include test is off too.
    SetDateFrom(0.0);
    SetDateTo(2147483647.0);
    SetIncludeMasks("*");
    SetExcludeMasks("");
}

// Include and exclude are exclusive: setting one to true clears the other, while setting one to
// false leaves the other unchanged.
void TMyFF::SetFilesInclude(bool value)
{
    filesInclude_ = value;
    if (value)
        filesExclude_ = false;
}

void TMyFF::SetFilesExclude(bool value)
{
    filesExclude_ = value;
    if (value)
        filesInclude_ = false;
}

void TMyFF::SetFindString(const std::string& value)
{
    findString_ = value;
    search_.SetPattern(value);
}

void TMyFF::SetIncludeMasks(const std::string& Masks)
{
    includeMasks_ = ParseMasks(Masks);
    useIncludeMasks_ = !includeMasks_.empty();
}

void TMyFF::SetExcludeMasks(const std::string& Masks)
{
    excludeMasks_ = ParseMasks(Masks);
    useExcludeMasks_ = !excludeMasks_.empty();
}

std::vector<std::string> TMyFF::ParseMasks(const std::string& Masks) const
{
    std::vector<std::string> list;
    if (Masks.empty())
        return list;
    // Masks are lowered here once, and MatchesAny lowers each name to match. Changing
    // CmpCaseSensitive later leaves the stored masks as they are.
    std::string text = CmpCaseSensitive ? Masks : LowerCaseText(Masks);
    std::replace(text.begin(), text.end(), ',', '\n');
    std::replace(text.begin(), text.end(), ';', '\n');
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string mask = text.substr(start, end - start);
        // A "\r\n" pair is skipped as one separator.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        // A "*" anywhere in the list discards every mask read so far and all that follow.
        if (mask == "*")
            return {};  // everything matches: no test
        const bool star = mask.find('*') != std::string::npos;
        // Only masks without a dot are widened: "abc" becomes "*abc*" and "ab*c" becomes "ab*c*",
        // while "*.txt" stays as it is.
        if (mask.find('.') == std::string::npos) {
            if (!star)
                mask = "*" + mask + "*";
            else if (mask.back() != '*')
                mask += '*';
        }
        list.push_back(std::move(mask));
    }
    return list;
}

// Matches byte by byte; only "?" advances by a whole UTF-8 character. On a mismatch it backtracks
// to the last "*". With "ab.txt" against "*.txt", the star takes "a", then "ab", then "." matches.
bool TMyFF::MatchMask(std::string_view name, std::string_view mask)
{
    size_t n = 0, m = 0;
    size_t starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '?') {
            n += platform::utf8CharLength(name, n);
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = ++m;
            starName = n;
        } else if (m < mask.size() && mask[m] == name[n]) {
            ++n;
            ++m;
        } else if (starMask != std::string_view::npos) {
            // let the last "*" take one more character and try again
            starName += platform::utf8CharLength(name, starName);
            n = starName;
            m = starMask;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name, so "abc" matches "abc*".
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

bool TMyFF::MatchesAny(const std::vector<std::string>& masks, std::string_view name) const
{
    const std::string lowered = CmpCaseSensitive ? std::string() : LowerCaseText(name);
    const std::string_view subject = CmpCaseSensitive ? name : std::string_view(lowered);
    return std::any_of(masks.begin(), masks.end(),
                       [&](const std::string& mask) { return MatchMask(subject, mask); });
}

bool TMyFF::MatchesIncludeMasks(std::string_view name) const
{
    // An empty name passes the include test and never matches the exclude test.
    return name.empty() || includeMasks_.empty() || MatchesAny(includeMasks_, name);
}

bool TMyFF::MatchesExcludeMasks(std::string_view name) const
{
    return !name.empty() && !excludeMasks_.empty() && MatchesAny(excludeMasks_, name);
}

void TMyFF::SetDateFrom(double Value) { dateFrom_ = dateToFileTime(Value); }
void TMyFF::SetDateTo(double Value) { dateTo_ = dateToFileTime(Value); }
double TMyFF::GetDateFrom() const { return fileTimeToDate(dateFrom_); }
double TMyFF::GetDateTo() const { return fileTimeToDate(dateTo_); }

void TMyFF::FindFiles(const std::string& Folder)
{
    // Starts at 1 for the start folder, so a walk with no subfolders reports 1.
    AllOrdner = 1;
    AllFiles = 0;
    FilesFound = 0;
    FailedFolders = 0;
    FailedFolderPaths.clear();
    FindBreak = false;
    // Runs before the existence check, so the flags and counters are fresh even when nothing is
    // walked.
    PrepareTests();

    const std::string folder = platform::withoutTrailingSeparator(Folder);
    if (folder.empty() || !platform::directoryExists(folder))
        return;
    if (OnStartFolder)
        OnStartFolder(*this, folder);
    platform::WorkingDirectoryGuard keepWorkingDirectory;
    SearchFolder(folder);
    // The search's file is closed after the walk; the working-directory guard is still alive at
    // this point.
    search_.CloseFile();
}

void TMyFF::PrepareTests()
{
    useFindString_ = !findString_.empty();
    search_.SetCaseSensitive(cmpPatternCase_);

    if (dateFrom_ > dateTo_)
        dateFrom_ = dateTo_;
    // After the first line SizeMin is at most SizeMax, so the second line changes nothing. For
    // example, a minimum of 100 and a maximum of 50 both become 50.
    SizeMin = std::min(SizeMin, SizeMax);
    SizeMax = std::max(SizeMax, SizeMin);
    useSize_ = SizeMin > 0 || SizeMax < NoSizeLimit;
    // Uses the same round trip as the getters, so the default bounds leave the test off.
    useDate_ = GetDateFrom() > EarliestDate || GetDateTo() < LatestDate;
    // attributes_ starts at -1, which is nonzero, so only a value of 0 turns the test off.
    useAttributes_ = (filesInclude_ || filesExclude_) && attributes_ != 0;
    noFilter_ =
        !(useAttributes_ || useIncludeMasks_ || useExcludeMasks_ || useSize_ || useDate_ || useFindString_);
}

void TMyFF::SearchFolder(const std::string& path)
{
    // walk_ points at this local WalkAhead, and Forget resets it to null on every way out of the
    // function.
    WalkAhead walk(path, {RecurseDirs, DoHidden, Threads, NewChecker});
    walk_ = &walk;
    struct Forget {
        TMyFF& walker;
        ~Forget() { walker.walk_ = nullptr; }
    } forget{*this};
    // The start folder's step always counts (a start folder that cannot be opened is a failed
    // folder); after it a break ends the walk.
    for (const WalkStep* step = walk.next(); step; step = FindBreak ? nullptr : walk.next()) {
        // Each path counts as a separate failure, even when one step reports several paths.
        if (step->kind == WalkStep::Kind::FoldersFailed) {
            for (const std::string& failed : step->failedFolders)
                FolderFailed(failed);
            continue;
        }
        AllOrdner += ReportEntries(*step);
    }
}

void TMyFF::FolderFailed(std::string path)
{
    ++FailedFolders;
    if (FailedFolderPaths.size() < MaxFailedFolderPaths)
        FailedFolderPaths.push_back(std::move(path));
}

// Returns the subfolders collected for walking.
int32_t TMyFF::ReportEntries(const WalkStep& step)
{
    int32_t subfolders = 0;
    const std::string& path = *step.folder;
    // FindBreak is checked per entry, so an event can stop the walk partway through a folder.
    for (size_t k = 0; k < step.order.size() && !FindBreak; ++k) {
        const size_t i = step.order[k];
        if (!step.reported[i])
            continue;
        const platform::DirEntry& entry = walk_->settle(i);
        // TakeChecked called from an event uses this index.
        reporting_ = i;
        // The "." and ".." entries reach OnAddPath but are never counted as subfolders.
        if (entry.isDirectory() || entry.isDotOrDotDot()) {
            if (OnAddPath)
                OnAddPath(*this, path, entry);
            if (RecurseDirs && !entry.isDotOrDotDot())
                ++subfolders;
        } else {
            ++AllFiles;
            // OnAddFileonly wins when both file events are set; AllFiles counts the file even when
            // the tests reject it.
            if (noFilter_ || AcceptFile(path, entry)) {
                if (OnAddFileonly)
                    OnAddFileonly(*this, entry);
                else if (OnAddFile)
                    OnAddFile(*this, path, entry);
            }
        }
    }
    return subfolders;
}

std::unique_ptr<TCheckedEntry> TMyFF::TakeChecked()
{
    return walk_ ? walk_->takeChecked(reporting_) : nullptr;
}

bool TMyFF::AcceptFile(const std::string& path, const platform::DirEntry& entry)
{
    const FileFacts facts{entry.name(), entry.attributes(), entry.size(), entry.lastWriteTime()};
    // The content test is a closure, so AcceptEntry runs it only after every cheaper test has
    // passed.
    return AcceptEntry(facts, [&](TBaseSearch&) { return ContentMatches(path, entry); });
}

bool TMyFF::AcceptEntry(const FileFacts& file, const tContentTest& contentMatches)
{
    if (noFilter_)
        return true;
    // Every set bit is required: with attributes_ 0x21, a file needs both bits to pass.
    if (useAttributes_
        && (file.attributes & static_cast<uint32_t>(attributes_)) != static_cast<uint32_t>(attributes_))
        return false;
    if (useIncludeMasks_ && !MatchesIncludeMasks(file.name))
        return false;
    if (useExcludeMasks_ && MatchesExcludeMasks(file.name))
        return false;
    if (useSize_
        && (file.size < static_cast<uint64_t>(SizeMin) || file.size > static_cast<uint64_t>(SizeMax)))
        return false;
    if (useDate_ && (file.lastWriteTime < dateFrom_ || file.lastWriteTime > dateTo_))
        return false;
    if (useFindString_ && !contentMatches(search_))
        return false;
    // Counted here, so files accepted through noFilter_ in AcceptFile never reach this line.
    ++FilesFound;
    return true;
}

bool TMyFF::ContentMatches(const std::string& path, const platform::DirEntry& entry)
{
    if (OnScanFile) {
        OnScanFile(*this, path + std::string(entry.name()), entry);
        // A set OnScanFile always counts as a match.
        return true;
    }
    // Only plain files: opening a FIFO or a device would block or read something else entirely.
    if (!entry.isRegularFile())
        return false;
    search_.SetFile(platform::ObjectRef(entry), path + std::string(entry.name()));
    bool found = false;
    // A file another program truncates while it is searched fails the test instead of ending the scan.
    return platform::readMappedSafely([&] { found = search_.FindFirst() != -1; }) && found;
}
