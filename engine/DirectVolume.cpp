/*
 * Opens NTFS volumes for reading through a device or an image file and maps between the paths a
 * user sees and paths inside a volume. A DirectVolume pairs a volume reader with InsideRoot, a
 * folder inside the volume, and ShownRoot, the path shown for it; a hit path beginning with
 * ShownRoot maps to InsideRoot plus the rest. Volumes opened from images or by mounted device are
 * read-only here, while those marked ThroughFileSystem supply sizes and bytes of "user." streams
 * that the file system does not deliver. Image paths take the form image@offset//inside, which
 * SplitVolumePath reads back.
 */
#include "engine/DirectVolume.h"

#include <algorithm>
#include <charconv>

#include "engine/ads.h"

#include "platform/FileSystem.h"
#include "platform/Translation.h"

using platform::formatted;
using platform::translated;
namespace ntfs = platform::ntfs;

namespace {

// "/Users/me/" from "Users/me", "/Users//me/" or "/": one "/" between parts and at both ends.
std::string folderPath(std::string_view inside)
{
    std::string path = "/";
    size_t at = 0;
    // Empty parts from doubled, leading or trailing slashes are skipped; after the last part at
    // steps past the end, which ends the loop.
    while (at < inside.size()) {
        const size_t end = std::min(inside.find('/', at), inside.size());
        if (end > at) {
            path.append(inside.substr(at, end - at));
            path += '/';
        }
        at = end + 1;
    }
    return path;
}

// The folder `inside` of the volume, its names as the volume stores them; false with the reason.
bool findFolder(ntfs::Volume& volume, const std::string& inside, std::string& stored, std::string& error)
{
    stored = "/";
    const std::string wanted = folderPath(inside);
    ntfs::Entry entry;
    // Each prefix, "/Users" then "/Users/me", is looked up in turn, so every level must be a
    // folder; wanted ends in "/", so find always succeeds, and "/" alone runs no step.
    for (size_t at = 1; at < wanted.size();) {
        const size_t end = wanted.find('/', at);
        if (!volume.lookup(wanted.substr(0, end), entry, error))
            return false;
        // A reparse point counts as no folder even when it is flagged as a directory.
        if (!entry.isDirectory || entry.isReparsePoint) {
            error = formatted("Kein Ordner: %1", {VolumePathRoot(volume.location()) + wanted.substr(0, end)});
            return false;
        }
        stored += entry.name + '/';
        at = end + 1;
    }
    return true;
}

bool allDigits(std::string_view text)
{
    return !text.empty()
           && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The user's path of a volume's object: the image's absolute path, the offset, the path inside.
std::string shownPath(const ntfs::VolumeLocation& location, const std::string& inside)
{
    // VolumePathRoot ends in "/" and one more "/" is added where inside lacks it, so root
    // "/x/d.img@0/" and "Users" give "/x/d.img@0//Users", the form SplitVolumePath reads.
    return VolumePathRoot(location) + (inside.empty() || inside.front() != '/' ? "/" : "") + inside;
}

std::string withoutPrefix(std::string_view name, std::string_view prefix)
{
    return std::string(name.substr(name.starts_with(prefix) ? prefix.size() : 0));
}

// NTFS compares names without regard to case; for stream names a simple ASCII fold is what a
// user typing a name needs.
bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

constexpr std::string_view UserPrefix = "user.";

}  // namespace

std::string VolumePathRoot(const ntfs::VolumeLocation& location)
{
    return platform::absolutePath(location.path) + "@" + std::to_string(location.offset) + "/";
}

std::optional<VolumePath> SplitVolumePath(const std::string& text)
{
    // The first "//" splits image from inside, and text starting with it has no image. Example:
    // "d.img@512//Users/me" gives image "d.img", offset 512 and Inside "/Users/me"; "d.img//"
    // gives Inside "/".
    const size_t split = text.find("//");
    if (split == std::string::npos || split == 0)
        return std::nullopt;
    VolumePath path;
    const std::string image = text.substr(0, split);
    if (std::optional<VolumePath> withOffset = SplitImageOffset(image))
        path = std::move(*withOffset);
    else
        path.Image = image;
    path.Inside = folderPath(std::string_view(text).substr(split + 2));
    // folderPath always ends in "/"; that slash stays only for the volume root or when the user's
    // text ended with one.
    if (path.Inside.size() > 1 && !text.ends_with('/'))
        path.Inside.pop_back();
    return path;
}

std::optional<VolumePath> SplitImageOffset(const std::string& text)
{
    const size_t at = text.rfind('@');
    // The last "@" is taken, so an image name may itself hold "@"; nothing before it, or a tail
    // that is empty or not all digits, means no offset.
    if (at == std::string::npos || at == 0 || !allDigits(std::string_view(text).substr(at + 1)))
        return std::nullopt;
    uint64_t offset = 0;
    const auto [end, ec] = std::from_chars(text.data() + at + 1, text.data() + text.size(), offset);
    // With only digits left, from_chars fails just for a number too large for 64 bits, which then
    // also gives no offset.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return VolumePath{text.substr(0, at), offset, "/"};
}

bool OpenImageVolumes(const std::string& image, std::optional<uint64_t> offset, const std::string& inside,
                      std::vector<std::shared_ptr<const DirectVolume>>& volumes,
                      std::vector<std::string>& errors)
{
    std::vector<ntfs::VolumeLocation> locations;
    std::string error;
    if (!ntfs::findVolumes(image, locations, error)) {
        errors.push_back(error);
        return false;
    }
    // With an offset only the partition starting there stays; without one every NTFS partition of
    // the image is opened.
    if (offset) {
        std::erase_if(locations, [&](const ntfs::VolumeLocation& l) { return l.offset != *offset; });
        if (locations.empty()) {
            errors.push_back(
                formatted("%1: bei Byte %2 beginnt kein NTFS-Laufwerk", {image, std::to_string(*offset)}));
            return false;
        }
    }
    std::vector<std::string> missing;
    for (ntfs::VolumeLocation& location : locations) {
        location.path = platform::absolutePath(location.path);
        std::shared_ptr<ntfs::Volume> reader = ntfs::Volume::open(location, error);
        if (!reader) {
            errors.push_back(error);
            continue;
        }
        std::string stored;
        if (!findFolder(*reader, inside, stored, error)) {
            missing.push_back(formatted("Nicht gefunden: %1 (%2)", {shownPath(location, inside), error}));
            continue;
        }
        // InsideRoot is the found folder in the volume's spelling; ShownRoot is the image root
        // followed by it.
        auto volume = std::make_shared<DirectVolume>();
        volume->Reader = std::move(reader);
        volume->InsideRoot = stored;
        volume->ShownRoot = VolumePathRoot(location) + stored;
        volumes.push_back(std::move(volume));
    }
    // A folder on one partition of a disk is not missing from the disk.
    if (volumes.empty())
        errors.insert(errors.end(), missing.begin(), missing.end());
    // True only when some partition was opened with its folder and no error was recorded; volumes
    // can be filled even when this is false.
    return !volumes.empty() && errors.empty();
}

std::shared_ptr<const DirectVolume> OpenMountedVolume(const std::string& folder, const FolderCheck& check,
                                                      std::string& error)
{
    // Both the device image and the folder's place on its volume are needed to locate the folder
    // on the device.
    if (!check.Image || !check.Volume) {
        error = formatted("Das Gerät des Ordners %1 ist nicht lesbar", {folder});
        return nullptr;
    }
#ifndef _WIN32
    // On a read-write mount, changes not yet written would be missing from the device's bytes, so
    // a failed flush stops the open.
    if (check.Volume->readWrite && !platform::flushFileSystem(folder)) {
        error = formatted("%1: das Laufwerk lässt sich vor dem Lesen seines Geräts nicht auf den Datenträger "
                          "schreiben (syncfs)",
                          {folder});
        return nullptr;
    }
#endif
    const ntfs::VolumeLocation location{check.Image->path, check.Image->offset};
    std::shared_ptr<ntfs::Volume> reader = ntfs::Volume::open(location, error);
    if (!reader)
        return nullptr;
    std::string stored;
    if (!findFolder(*reader, check.Volume->pathInside, stored, error)) {
        error = formatted("%1: im Gerät %2 nicht gefunden: %3", {folder, check.Image->path, error});
        return nullptr;
    }
    auto volume = std::make_shared<DirectVolume>();
    volume->Reader = std::move(reader);
    volume->InsideRoot = stored;
    // One trailing "/" is added, but a root path such as "/" stays as it is, so no "//" appears.
    volume->ShownRoot = platform::isRootPath(folder) ? folder : folder + "/";
    volume->Mounted = true;
    return volume;
}

std::shared_ptr<const DirectVolume> OpenLargeStreamVolume(const std::string& folder, const FolderCheck& check,
                                                          std::string& error)
{
    if (!check.Image || !check.Volume) {
        error = formatted("Das Gerät des Ordners %1 ist nicht lesbar", {folder});
        return nullptr;
    }
#ifndef _WIN32
    if (check.Volume->readWrite)
        platform::flushFileSystem(folder);  // at worst a stream's size is that of its last flush
#endif
    std::shared_ptr<ntfs::Volume> reader =
        ntfs::Volume::open({check.Image->path, check.Image->offset}, error);
    if (!reader)
        return nullptr;
    auto volume = std::make_shared<DirectVolume>();
    volume->Reader = std::move(reader);
    // The folder is not looked up here; each object is found later by CompleteLargeStreams, which
    // leaves sizes unknown when it is missing.
    volume->InsideRoot = folderPath(check.Volume->pathInside);
    volume->ShownRoot = platform::isRootPath(folder) ? folder : folder + "/";
    // Objects tied to this volume stay writable, since IsReadOnlyHere is false for it.
    volume->ThroughFileSystem = true;
    return volume;
}

bool FindStreamOnDevice(const std::string& objectPath, const TStreamRecord& stream,
                        std::shared_ptr<const DirectVolume>& volume, ntfs::FileRef& ref,
                        std::string& streamName, std::string& error)
{
    // The volume is found through the object's folder, or the folder itself.
    const std::string object = platform::withoutTrailingSeparator(objectPath);
    const size_t slash = object.rfind('/');
    const bool isFolder = platform::directoryExists(object);
    // A folder is its own folder; a file uses its parent, "/" for a file directly under the root,
    // and a path without "/" is used as it is.
    const std::string folder = isFolder || slash == std::string::npos ? object
                               : slash == 0                           ? std::string("/")
                                                                      : object.substr(0, slash);
    const FolderCheck check = CheckFolder(folder);
    // Set before the checks, so every early false return reports the too-large text.
    error = translated(platform::StreamTooLargeText);
    // Only a streams folder backed by a device image, with a stream under the prefix, can be read
    // from the device.
    if (check.Kind != FolderKind::Streams || !check.Image || !stream.PlatformName.starts_with(UserPrefix))
        return false;
    std::shared_ptr<const DirectVolume> large = OpenLargeStreamVolume(folder, check, error);
    if (!large)
        return false;
    // A folder's path is ShownRoot itself, so it maps to InsideRoot; the size is made unknown
    // because CompleteLargeStreams looks up only streams of unknown size.
    TFileObject entry({}, 0, 0, isFolder ? large->ShownRoot : object, isFolder, 0);
    entry.Streams = {stream};
    entry.Streams.front().Size = UnknownStreamSize;
    CompleteLargeStreams(entry, large);
    if (!entry.Volume) {
        error = formatted("Stream %1 von %2 ist auf dem Gerät %3 nicht zu finden",
                          {stream.Name, objectPath, large->Reader->location().path});
        return false;
    }
    volume = std::move(large);
    ref = entry.VolumeRef;
    streamName = withoutPrefix(stream.PlatformName, UserPrefix);
    return true;
}

bool OpenVolumeObject(const VolumePath& path, std::shared_ptr<const DirectVolume>& volume, ntfs::Entry& entry,
                      std::string& error)
{
    std::vector<std::shared_ptr<const DirectVolume>> volumes;
    std::vector<std::string> errors;
    OpenImageVolumes(path.Image, path.Offset, "/", volumes, errors);
    if (volumes.empty()) {
        error = errors.empty() ? formatted("Nicht gefunden: %1", {path.Image}) : errors.front();
        return false;
    }
    // Without an offset an image with several partitions is ambiguous; the error lists their
    // offsets for the user to choose one.
    if (volumes.size() > 1) {
        std::string offsets;
        for (const auto& v : volumes)
            offsets += (offsets.empty() ? "" : ", ") + std::to_string(v->Reader->location().offset);
        error = formatted("%1 hat mehrere NTFS-Partitionen; @OFFSET nach dem Abbild wählt eine: %2",
                          {path.Image, offsets});
        return false;
    }
    volume = volumes.front();
    // The lookup's own reason is replaced by a not-found message naming the path in
    // image@offset//inside form.
    if (!volume->Reader->lookup(path.Inside, entry, error)) {
        error = formatted("Nicht gefunden: %1", {shownPath(volume->Reader->location(), path.Inside)});
        return false;
    }
    return true;
}

const ntfs::Stream* FindVolumeStream(const ntfs::Entry& entry, const std::string& name)
{
    // Returns the one stream the test accepts; two matches give nullptr, so an ambiguous pass
    // falls through to the next and an ambiguous last pass finds nothing.
    const auto named = [&](auto&& fits) -> const ntfs::Stream* {
        const ntfs::Stream* found = nullptr;
        for (const ntfs::Stream& stream : entry.streams)
            if (fits(stream)) {
                if (found)
                    return nullptr;
                found = &stream;
            }
        return found;
    };
    if (const ntfs::Stream* exact = named([&](const ntfs::Stream& s) { return s.name == name; }))
        return exact;
    // The raw form ":x:$DATA" is taken as x; the size check needs at least one name character, as
    // ":" and ":$DATA" take 7.
    if (name.starts_with(':') && name.ends_with(":$DATA") && name.size() > 7)
        if (const ntfs::Stream* raw =
                named([&](const ntfs::Stream& s) { return s.name == name.substr(1, name.size() - 7); }))
            return raw;
    // Last an ASCII case-insensitive match: "README" finds "readme", unless "Readme" also exists.
    return named([&](const ntfs::Stream& s) { return sameIgnoringCase(s.name, name); });
}

std::vector<TStreamRecord> VolumeStreamRecords(const std::vector<ntfs::Stream>& streams)
{
    std::vector<TStreamRecord> records;
    records.reserve(streams.size());
    for (const ntfs::Stream& stream : streams) {
        TStreamRecord record;
        record.StreamId = BackupAlternateData;
        record.Size = static_cast<int64_t>(stream.size);
        // RawName uses the ":name:$DATA" form that FindVolumeStream also accepts; PlatformName
        // stays the bare name, which VolumeStreamName hands to a read-only volume's reader.
        record.RawName = ":" + stream.name + ":$DATA";
        record.PlatformName = stream.name;
        record.Name = EscapeControlChars(stream.name);
        record.TypeName = StreamTypeName(BackupAlternateData);
        records.push_back(std::move(record));
    }
    return records;
}

void CompleteLargeStreams(TFileObject& hit, const std::shared_ptr<const DirectVolume>& largeStreams)
{
    if (std::none_of(hit.Streams.begin(), hit.Streams.end(), [](const TStreamRecord& s) {
            return !s.SizeKnown() && s.PlatformName.starts_with(UserPrefix);
        }))
        return;
    const DirectVolume& volume = *largeStreams;
    if (!hit.FileName.starts_with(volume.ShownRoot))
        return;
    // Example: ShownRoot "/mnt/x/", InsideRoot "/data/" and hit "/mnt/x/a/b" give "/data/a/b".
    const std::string inside =
        volume.InsideRoot + hit.FileName.substr(std::min(hit.FileName.size(), volume.ShownRoot.size()));
    ntfs::Entry entry;
    std::string error;
    if (!volume.Reader->lookup(inside, entry, error))
        return;  // not on the device yet or any more: the sizes stay unknown
    bool found = false;
    // Matched by exact name once the prefix is removed; streams not on the device keep their
    // unknown size.
    for (TStreamRecord& stream : hit.Streams) {
        if (stream.SizeKnown() || !stream.PlatformName.starts_with(UserPrefix))
            continue;
        const std::string name = stream.PlatformName.substr(UserPrefix.size());
        const auto on = std::find_if(entry.streams.begin(), entry.streams.end(),
                                     [&](const ntfs::Stream& s) { return s.name == name; });
        if (on == entry.streams.end())
            continue;
        stream.Size = static_cast<int64_t>(on->size);
        found = true;
    }
    // The hit is tied to the device only when some size was found, so VolumeStreamName can then
    // send reads of large streams there.
    if (found) {
        hit.Volume = largeStreams;
        hit.VolumeRef = entry.ref;
    }
}

bool IsReadOnlyHere(const TFileObject& entry) { return entry.Volume && !entry.Volume->ThroughFileSystem; }

std::string ReadOnlyVolumeNotice()
{
    return translated("Dieses Laufwerk wird über sein Gerät gelesen und ist hier schreibgeschützt; in ein "
                      "Abbild oder Gerät wird nie etwas geschrieben.");
}

std::string PathInVolume(const TFileObject& entry)
{
    // Empty for every object read through the file system, including those tied to a large-stream
    // volume.
    if (!IsReadOnlyHere(entry))
        return {};
    const DirectVolume& volume = *entry.Volume;
    // Every hit's path begins with ShownRoot: the start folder's is ShownRoot itself.
    return volume.InsideRoot
           + entry.FileName.substr(std::min(volume.ShownRoot.size(), entry.FileName.size()));
}

std::optional<std::string> VolumeStreamName(const TFileObject& entry, const TStreamRecord& stream)
{
    // A read-only volume's reader takes the platform name, which VolumeStreamRecords set to the
    // bare name on the volume.
    if (IsReadOnlyHere(entry))
        return stream.PlatformName;
    // ntfs-3g: what the attribute interface cannot read comes from the device.
    if (entry.Volume && stream.Size > LargestKnownStreamSize && stream.PlatformName.starts_with(UserPrefix))
        return withoutPrefix(stream.PlatformName, UserPrefix);
    return std::nullopt;
}

platform::ReadResult ReadStreamBytes(const TFileObject& entry, const TStreamRecord& stream, size_t limit,
                                     std::vector<unsigned char>& out, std::string& error)
{
    out.clear();
    if (const std::optional<std::string> name = VolumeStreamName(entry, stream))
        return entry.Volume->Reader->readAll(entry.VolumeRef, *name, limit, out, error);
    const platform::ReadResult result =
        platform::readNamedStream(entry.ObjectPath(), stream.PlatformName, out, limit);
    // error is set only on failure, with TooLarge told apart from every other failure.
    if (!platform::readSucceeded(result))
        error = result == platform::ReadResult::TooLarge ? translated(platform::StreamTooLargeText)
                                                         : translated("Der Stream ist nicht lesbar");
    return result;
}
