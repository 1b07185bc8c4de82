// The walk of an NTFS volume read directly (DirectVolume.h): the same hits, counts and file
// tests as the walk of a folder through the file system, from the volume's own listings.
#include <algorithm>

#include "engine/DateValue.h"
#include "engine/DirectVolume.h"
#include "engine/mfsADS.h"
#include "platform/FileSystem.h"

namespace ntfs = platform::ntfs;

namespace {

// The content is read in pieces this large, each searched with the end of the one before it.
constexpr size_t ContentPiece = 1 << 20;

std::unique_ptr<TFileObject> hitOf(const ntfs::Entry& entry, std::string fileName,
                                   const std::shared_ptr<const DirectVolume>& volume)
{
    const double date = FileTimeToLocalDate(entry.lastWriteTime);
    auto hit = std::make_unique<TFileObject>(
        FormatDateText(date), date, entry.isDirectory ? 0 : static_cast<int64_t>(entry.size),
        std::move(fileName), entry.isDirectory, static_cast<int32_t>(entry.attributes));
    hit->Streams = VolumeStreamRecords(entry.streams);
    hit->Volume = volume;
    hit->VolumeRef = entry.ref;
    return hit;
}

// Whether the search finds its pattern in the file's unnamed data, read piece by piece through
// the volume's reader; a piece that cannot be read ends the test as not found.
bool contentMatches(ntfs::Volume& volume, const ntfs::Entry& entry, TBaseSearch& search)
{
    const size_t overlap = search.GetPattern().empty() ? 0 : search.GetPattern().size() - 1;
    std::vector<unsigned char> buffer, piece;
    std::string error;
    for (uint64_t offset = 0; offset < entry.size; offset += ContentPiece) {
        if (volume.read(entry.ref, "", offset, ContentPiece, piece, error) != platform::ReadResult::Ok
            || piece.empty())
            return false;
        // Keep the end of the last piece, so a match across the border is found.
        if (buffer.size() > overlap)
            buffer.erase(buffer.begin(), buffer.end() - static_cast<std::ptrdiff_t>(overlap));
        buffer.insert(buffer.end(), piece.begin(), piece.end());
        search.SetBuffer(buffer.data(), buffer.size());
        if (search.FindFirst() != -1)
            return true;
    }
    return false;
}

struct PendingFolder {
    ntfs::FileRef ref;
    std::string path;  // shown, ending in "/"
};

}  // namespace

void Tmfs::ScanVolume(TMyFF& tests, const std::shared_ptr<const DirectVolume>& volume, bool systemFiles)
{
    ntfs::Volume& reader = *volume->Reader;
    const std::string& root = volume->ShownRoot;
    startFolderLength_ = static_cast<uint32_t>(platform::isRootPath(root) ? root.size() : root.size() - 1);

    ntfs::Entry start;
    std::string error;
    if (!reader.lookup(volume->InsideRoot, start, error)) {
        ++FailedFolders;
        if (FailedFolderPaths.size() < MaxFailedFolderPaths)
            FailedFolderPaths.push_back(root);
        return;
    }
    ++FolderCount;
    if (!start.streams.empty())
        addHit(hitOf(start, root, volume));

    std::vector<PendingFolder> pending{{start.ref, root}};
    std::vector<ntfs::Entry> entries;
    std::vector<PendingFolder> subfolders;
    while (!pending.empty() && !Cancel) {
        const PendingFolder folder = std::move(pending.back());
        pending.pop_back();
        if (!reader.list(folder.ref, systemFiles, entries, error)) {
            ++FailedFolders;
            if (FailedFolderPaths.size() < MaxFailedFolderPaths)
                FailedFolderPaths.push_back(folder.path);
            continue;
        }
        subfolders.clear();
        for (const ntfs::Entry& entry : entries) {
            if (!tests.DoHidden && (entry.attributes & platform::AttrHidden))
                continue;
            std::string path = folder.path + entry.name;
            if (!entry.error.empty()) {
                // Only its name is known: it counts as what could not be read.
                ++FailedFolders;
                if (FailedFolderPaths.size() < MaxFailedFolderPaths)
                    FailedFolderPaths.push_back(std::move(path));
                continue;
            }
            if (entry.isDirectory) {
                path += '/';
                if (!entry.streams.empty())
                    addHit(hitOf(entry, path, volume));
                // A link or junction is listed, never entered.
                if (tests.RecurseDirs && !entry.isReparsePoint) {
                    ++FolderCount;
                    subfolders.push_back({entry.ref, std::move(path)});
                }
                continue;
            }
            ++FileCount;
            // The streams are known from the listing: the content is read only for a file that has any.
            if (entry.streams.empty())
                continue;
            const FileFacts facts{entry.name, entry.attributes, entry.size, entry.lastWriteTime};
            if (!tests.AcceptEntry(
                    facts, [&](TBaseSearch& search) { return contentMatches(reader, entry, search); }))
                continue;
            std::unique_ptr<TFileObject> hit = hitOf(entry, std::move(path), volume);
            TotalSize += hit->Size;
            addHit(std::move(hit));
        }
        // Entered in listing order, after all of this folder's own entries.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            pending.push_back(std::move(*it));
    }
}
