#include "engine/mfsADS.h"

#include <algorithm>
#include <stdexcept>

#include "engine/DateValue.h"
#include "engine/TextCompare.h"
#include "tools/qenTools.h"

TFileObject::TFileObject(std::string_view dateText, double date, int64_t size, std::string fileName,
                         bool isFolder, int32_t attributes)
    : Date(date),
      Size(size),
      Attributes(attributes),
      FileName(std::move(fileName)),
      DateText(dateText),
      ImageIndex(isFolder ? 0 : -1),
      IsFolder(isFolder)
{}

void TFileObject::SetAttrText(int32_t value)
{
    Attributes = value;
    static constexpr struct {
        int32_t bit;
        char letter;
    } letters[] = {{32, 'a'}, {2, 'h'}, {1, 'r'}, {4, 's'}, {256, 't'}, {2048, 'c'}};
    char text[] = "------  ";
    for (size_t i = 0; i < std::size(letters); ++i)
        if (value & letters[i].bit)
            text[i] = letters[i].letter;
    AttrText.assign(text);
}

void TFileObject::MakeDisplayTexts()
{
    if (SizeText.empty())
        SizeText.assign(Int64ToDottedStr(Size));
    if (AttrText.empty())
        SetAttrText(Attributes);
}

std::string TFileObject::StreamsText() const
{
    std::string text;
    for (const TStreamRecord& stream : Streams)
        text += stream.Name + " (" + std::to_string(stream.Size) + ") ";
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string TFileObject::ObjectPath() const { return platform::withoutTrailingSeparator(FileName); }

void Tmfs::Scan(myFFRecr Criteria)
{
    Cancel = false;
    TotalSize = 0;
    FileCount = 0;
    FolderCount = 0;
    FailedFolders = 0;
    FailedFolderPaths.clear();
    Clear();

    TADSObject ads;
    TMyFF walker;
    ads_ = &ads;
    struct CleanUp {
        Tmfs& store;
        std::vector<std::string>* folders;
        ~CleanUp()
        {
            store.ads_ = nullptr;
            if (folders)
                folders->clear();
        }
    } cleanUp{*this, Criteria.Folders};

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
    walker.OnStartFolder = [this](TMyFF&, const std::string& folder) { ExamineStartFolder(folder); };

    if (!Criteria.Folders)
        return;
    for (const std::string& folder : *Criteria.Folders) {
        if (Cancel)
            break;
        walker.FindFiles(folder);
        FolderCount += walker.AllOrdner;
        FileCount += walker.AllFiles;
        FailedFolders += walker.FailedFolders;
        for (std::string& path : walker.FailedFolderPaths)
            if (FailedFolderPaths.size() < MaxFailedFolderPaths)
                FailedFolderPaths.push_back(std::move(path));
    }
}

void Tmfs::ExamineStartFolder(const std::string& folder)
{
    const platform::ObjectRef object(folder);
    platform::ObjectInfo info;
    if (!ads_->ReadStreams(object) || !platform::queryObjectInfo(object, info))
        return;
    AddHit(platform::isRootPath(folder) ? folder : folder + platform::PathSeparator, true, info);
}

void Tmfs::DoAddPath(TMyFF& Sender, const std::string& Path, const platform::DirEntry& FindData)
{
    if (!FindData.isDotOrDotDot() && ads_->ReadStreams(platform::ObjectRef(FindData))) {
        platform::ObjectInfo info{FindData.attributes(), 0, FindData.lastWriteTime()};
        AddHit(Path + std::string(FindData.name()) + platform::PathSeparator, true, info);
    }
    if (OnFound)
        OnFound(*this, Path, FindData);
    Sender.FindBreak = Cancel;
}

void Tmfs::DoAddFile(TMyFF& Sender, const std::string& Path, const platform::DirEntry& FindData)
{
    if (ads_->ReadStreams(platform::ObjectRef(FindData))) {
        platform::ObjectInfo info{FindData.attributes(), FindData.size(), FindData.lastWriteTime()};
        TotalSize += static_cast<int64_t>(info.size);
        AddHit(Path + std::string(FindData.name()), false, info);
    }
    Sender.FindBreak = Cancel;
}

void Tmfs::AddHit(std::string fileName, bool isFolder, const platform::ObjectInfo& info)
{
    const double date = FileTimeToLocalDate(info.lastWriteTime);
    const uint32_t attributes = ads_->DosAttributes
                                    ? platform::withDosAttributes(info.attributes, *ads_->DosAttributes)
                                    : info.attributes;
    auto entry = std::make_unique<TFileObject>(
        FormatDateText(date), date, isFolder ? 0 : static_cast<int64_t>(info.size), std::move(fileName),
        isFolder, static_cast<int32_t>(attributes));
    entry->Streams = ads_->Streams;
    items_.push_back(std::move(entry));
}

void Tmfs::SortBy(unsigned Column, bool Ascending)
{
    auto threeWay = [](auto a, auto b) { return a < b ? -1 : a > b ? 1 : 0; };
    auto sortWith = [&](auto compare) {
        std::sort(items_.begin(), items_.end(), [&](const auto& a, const auto& b) {
            const int r = compare(*a, *b);
            return Ascending ? r < 0 : r > 0;
        });
    };
    switch (Column) {
        case 0:
            return sortByText(Ascending, false);
        case 1:
            return sortWith(
                [&](const TFileObject& a, const TFileObject& b) { return threeWay(a.Date, b.Date); });
        case 2:
            return sortWith(
                [&](const TFileObject& a, const TFileObject& b) { return threeWay(a.Size, b.Size); });
        case 3:
            return sortWith([&](const TFileObject& a, const TFileObject& b) {
                return threeWay(a.Attributes, b.Attributes);
            });
        case 4:
            return sortByText(Ascending, true);
        default:
            return;
    }
}

namespace {

// Many texts in one buffer: a million small strings of their own would cost more to allocate
// than to sort.
class TextArena {
public:
    explicit TextArena(size_t count) { ends_.reserve(count); }
    std::string& buffer() { return bytes_; }
    void endText() { ends_.push_back(bytes_.size()); }
    std::string_view operator[](size_t i) const
    {
        const size_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(begin, ends_[i] - begin);
    }

private:
    std::string bytes_;
    std::vector<size_t> ends_;
};

// Up to 16 bytes of a key from `from` on, packed so that comparing the two numbers compares those
// bytes; a shorter key is padded with 0, which no key byte is.
std::pair<uint64_t, uint64_t> keyHead(std::string_view key, size_t from)
{
    uint64_t part[2] = {0, 0};
    for (size_t i = 0; i < 16 && from + i < key.size(); ++i)
        part[i / 8] |= uint64_t{static_cast<unsigned char>(key[from + i])} << (56 - 8 * (i % 8));
    return {part[0], part[1]};
}

}  // namespace

// The name and streams columns compare texts in the user's language, which costs decoding both
// texts in every comparison: each entry's key is made once instead (AppendPrimarySortKey), and
// only entries whose keys tie are compared in full. The order is exactly the full comparison's.
// The bytes that follow what every key shares (the scanned folder, mostly) lie beside the entry's
// index, so most comparisons never leave that array.
void Tmfs::sortByText(bool ascending, bool byStreams)
{
    const size_t count = items_.size();
    TextArena keys(count), joined(byStreams ? count : 0);
    for (size_t i = 0; i < count; ++i) {
        if (byStreams) {
            for (const TStreamRecord& stream : items_[i]->Streams)
                joined.buffer() += stream.RawName;
            joined.endText();
        }
        AppendPrimarySortKey(byStreams ? joined[i] : items_[i]->FileName, keys.buffer());
        keys.endText();
    }
    size_t shared = count ? keys[0].size() : 0;
    for (size_t i = 1; i < count && shared > 0; ++i) {
        const std::string_view first = keys[0].substr(0, shared), key = keys[i];
        shared = static_cast<size_t>(std::mismatch(first.begin(), first.end(), key.begin(), key.end()).first
                                     - first.begin());
    }

    struct Keyed {
        std::pair<uint64_t, uint64_t> head;
        size_t index;  // in items_
    };
    std::vector<Keyed> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = {keyHead(keys[i], shared), i};
    const auto text = [&](size_t i) { return byStreams ? joined[i] : std::string_view(items_[i]->FileName); };
    std::sort(order.begin(), order.end(), [&](const Keyed& a, const Keyed& b) {
        int r = a.head < b.head ? -1 : a.head > b.head ? 1 : 0;
        if (r == 0)
            r = keys[a.index].compare(keys[b.index]);
        if (r == 0)
            r = CompareTextIgnoreCase(text(a.index), text(b.index));
        return ascending ? r < 0 : r > 0;
    });
    // Nothing is moved before everything that may fail has been done: the store stays whole.
    std::vector<std::unique_ptr<TFileObject>> sorted;
    sorted.reserve(count);
    for (const Keyed& k : order)
        sorted.push_back(std::move(items_[k.index]));
    items_.swap(sorted);
}

void Tmfs::DeleteIndexes(std::vector<int32_t> Indexes)
{
    struct Pack {
        std::vector<std::unique_ptr<TFileObject>>& items;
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
    platform::DosDateTime local;
    return platform::fileTimeToLocalDos(FileTime, local) ? EncodeDateValue(local) : 0.0;
}
