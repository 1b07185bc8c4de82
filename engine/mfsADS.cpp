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

std::string TFileObject::ObjectPath() const
{
    if (!FileName.empty() && FileName.back() == platform::PathSeparator && !platform::isRootPath(FileName))
        return FileName.substr(0, FileName.size() - 1);
    return FileName;
}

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

    if (!Criteria.Folders)
        return;
    for (const std::string& folder : *Criteria.Folders) {
        if (Cancel)
            break;
        ExamineStartFolder(folder);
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
    std::string path = folder;
    if (!path.empty() && path.back() == platform::PathSeparator && !platform::isRootPath(path))
        path.pop_back();
    if (path.empty() || !platform::directoryExists(path))
        return;
    const platform::ObjectRef object(path);
    platform::ObjectInfo info;
    if (!ads_->ReadStreams(object) || !platform::queryObjectInfo(object, info))
        return;
    AddHit(platform::isRootPath(path) ? path : path + platform::PathSeparator, true, info);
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
    auto entry = std::make_unique<TFileObject>(
        FormatDateText(date), date, isFolder ? 0 : static_cast<int64_t>(info.size), std::move(fileName),
        isFolder, static_cast<int32_t>(info.attributes));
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
            return sortWith([](const TFileObject& a, const TFileObject& b) {
                return CompareTextIgnoreCase(a.FileName, b.FileName);
            });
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
        case 4: {
            // The key is every stream's raw name joined; made once per entry, not per comparison.
            std::vector<std::pair<std::string, std::unique_ptr<TFileObject>>> keyed;
            keyed.reserve(items_.size());
            for (auto& item : items_) {
                std::string key;
                for (const TStreamRecord& s : item->Streams)
                    key += s.RawName;
                keyed.emplace_back(std::move(key), std::move(item));
            }
            std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
                const int r = CompareTextIgnoreCase(a.first, b.first);
                return Ascending ? r < 0 : r > 0;
            });
            for (size_t i = 0; i < keyed.size(); ++i)
                items_[i] = std::move(keyed[i].second);
            return;
        }
        default:
            return;
    }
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
        if (*it < 0 || static_cast<size_t>(*it) >= items_.size() || !items_[static_cast<size_t>(*it)])
            throw std::out_of_range("list index out of bounds");
        items_[static_cast<size_t>(*it)].reset();
    }
}

bool SupportsStreams(const std::string& Path) { return platform::supportsNamedStreams(Path); }

double FileTimeToLocalDate(platform::FileTime FileTime)
{
    platform::DosDateTime local;
    return platform::fileTimeToLocalDos(FileTime, local) ? EncodeDateValue(local) : 0.0;
}
