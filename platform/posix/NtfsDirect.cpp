/*
 * Opens a disk image or block device read-only, finds the NTFS volumes in it, and serves their
 * folders, entries and streams through libntfs-3g. findVolumes and Volume::open read the boot
 * sector themselves first, so a volume cut short by the file's end is reported with both byte
 * counts; open then mounts over a ReadOnlyDevice, and if that fails it mounts again with $MFTMirr
 * redirected to the first records of $MFT. Calls into the library are made while an
 * NtfsLibraryLock is held, and Impl's metafile cache and index buffer are only touched then.
 * Library objects sit in unique_ptrs with closers, so each early return releases them.
 */
#include "platform/NtfsDirect.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <unordered_map>

#include "platform/FileSystem.h"
#include "platform/NtfsBootSector.h"
#include "platform/PartitionTable.h"
#include "platform/Text.h"
#include "platform/Translation.h"
#include "platform/posix/Fd.h"
#include "platform/posix/NtfsLibrary.h"
#include "platform/posix/ReadOnlyDevice.h"

namespace platform::ntfs {

using posix::Fd;
using posix::NtfsLibraryLock;
using posix::ReadOnlyDevice;

namespace {

// ---- The file or device that holds the volumes ----

// The file opened for reading, with its size; an error in the user's words when it cannot be.
struct OpenedFile {
    // Owns the descriptor; Volume::open later moves it into the ReadOnlyDevice.
    Fd fd;
    // Capacity in bytes: from BLKGETSIZE64 for a block device, from st_size for a regular file.
    uint64_t size = 0;
    // True for a block device; copied into each VolumeLocation found.
    bool device = false;
};

// Fills `file` and returns true, or sets `error` and returns false; a directory, FIFO, socket or
// character device is refused.
bool openForReading(const std::string& path, OpenedFile& file, std::string& error)
{
    // O_NONBLOCK keeps open from waiting, as it would on a FIFO, which the type check below then
    // rejects.
    file.fd = Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.fd.valid()) {
        // errno is saved at once because formatting the message may change it.
        const int why = errno;
        if (why == ENOENT || why == ENOTDIR)
            error = formatted("Nicht gefunden: %1", {path});
        else if (why == EACCES || why == EPERM)
            error = formatted("Keine Berechtigung, %1 zu lesen", {path});
        else
            error = formatted("%1 lässt sich nicht lesen: %2", {path, std::strerror(why)});
        return false;
    }
    // The descriptor is checked with fstat, not the path, so the checks apply to the object
    // actually opened.
    struct stat status {};
    if (fstat(file.fd.get(), &status) != 0) {
        error = formatted("%1 lässt sich nicht lesen: %2", {path, std::strerror(errno)});
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        error = formatted("%1 ist ein Ordner; erwartet wird ein Abbild oder ein Laufwerk mit NTFS", {path});
        return false;
    }
    // For a block device st_size does not give its capacity, so the kernel is asked through
    // BLKGETSIZE64.
    if (S_ISBLK(status.st_mode)) {
        file.device = true;
        if (ioctl(file.fd.get(), BLKGETSIZE64, &file.size) != 0) {
            error = formatted("%1 lässt sich nicht lesen: %2", {path, std::strerror(errno)});
            return false;
        }
    } else if (S_ISREG(status.st_mode)) {
        file.size = static_cast<uint64_t>(status.st_size);
    } else {
        error = formatted("%1 ist weder ein Abbild noch ein Laufwerk", {path});
        return false;
    }
    return true;
}

// Reads exactly `into.size()` bytes at `offset`.
bool readExactly(int fd, uint64_t offset, std::span<unsigned char> into)
{
    // Loops over short reads; EINTR is retried, while any other error or end of file before the
    // span is full gives false.
    size_t done = 0;
    while (done < into.size()) {
        const ssize_t got =
            pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes means the file ended before the span was filled.
        if (got <= 0)
            return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

using BootSectorBytes = std::array<unsigned char, 512>;

// Callers pass `needed` as an absolute end offset, such as a partition's offset plus its volume
// size, and `present` as the file's size.
std::string truncatedText(const std::string& path, uint64_t needed, uint64_t present)
{
    return formatted("%1 ist abgeschnitten: das NTFS-Laufwerk darin braucht %2 Bytes, vorhanden sind %3",
                     {path, std::to_string(needed), std::to_string(present)});
}

// The NTFS volume whose boot sector lies at `offset`, or nothing. `available` is what the file
// holds from there on; a volume larger than that is cut short.
enum class BootCheck { NotNtfs, Ntfs, Truncated };
// `needed` is set only when the sector parses. Example: available 1 GiB and a boot sector stating
// 2 GiB gives Truncated with needed 2 GiB. `boot`, when given, receives the parsed sector.
BootCheck checkBootSector(int fd, uint64_t offset, uint64_t available, uint64_t& needed,
                          NtfsBootSector* boot = nullptr)
{
    BootSectorBytes bytes;
    // Less than one sector left counts as NotNtfs, without reading.
    if (available < bytes.size() || !readExactly(fd, offset, bytes))
        return BootCheck::NotNtfs;
    const auto parsed = parseNtfsBootSector(bytes);
    if (!parsed)
        return BootCheck::NotNtfs;
    if (boot)
        *boot = *parsed;
    needed = parsed->volumeBytes();
    return needed > available ? BootCheck::Truncated : BootCheck::Ntfs;
}

// ---- Names ----

// The UTF-16LE name of `length` units at `name`, wherever it lies in a record.
std::u16string nameUnits(const void* name, size_t length)
{
    // Each unit is copied with memcpy because the name may start at an odd offset inside a record,
    // where reading a le16 directly would be unaligned.
    std::u16string units(length, u'\0');
    for (size_t i = 0; i < length; ++i) {
        le16 unit;
        std::memcpy(&unit, static_cast<const unsigned char*>(name) + 2 * i, 2);
        units[i] = static_cast<char16_t>(le16_to_cpu(unit));
    }
    return units;
}

std::string nameText(const void* name, size_t length) { return fromUtf16(nameUnits(name, length)); }

// The volume's UTF-16 for a name that fromUtf16 made: the inverse for every name a listing gives.
// fromUtf16 writes a lone surrogate as generalized UTF-8, except U+DC80..U+DCFF, which stand for
// the byte they hold; toUtf16 would take the former for bytes not in UTF-8, so it is not used here.
std::u16string volumeName(std::string_view text)
{
    // Maps text back to UTF-16. A byte that does not start valid UTF-8 becomes 0xDC00 plus the
    // byte, so a lone 0xE9 gives U+DCE9.
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const int length = decodeUtf8(text, i, cp);
        // A sequence that decodes to U+DC80..U+DCFF is not taken as that code point; only its
        // first byte is consumed as 0xDC00 plus the byte, and the next pass handles the rest.
        if (length == 0 || (cp >= 0xDC80 && cp <= 0xDCFF)) {
            out += static_cast<char16_t>(0xDC00 | static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        appendUtf16(out, cp);
        i += static_cast<size_t>(length);
    }
    return out;
}

// libntfs-3g compares and looks up names in on-disk little-endian order, so host units are
// converted before each lookup.
std::vector<ntfschar> littleEndian(const std::u16string& units)
{
    std::vector<ntfschar> out(units.size());
    for (size_t i = 0; i < units.size(); ++i)
        out[i] = cpu_to_le16(units[i]);
    return out;
}

// ---- libntfs-3g's objects, closed on every path ----

struct InodeCloser {
    // unique_ptr never calls its deleter on null, so a failed open needs no separate check before
    // going out of scope.
    void operator()(ntfs_inode* inode) const { ntfs_inode_close(inode); }
};
using Inode = std::unique_ptr<ntfs_inode, InodeCloser>;

struct AttributeCloser {
    void operator()(ntfs_attr* attribute) const { ntfs_attr_close(attribute); }
};
using Attribute = std::unique_ptr<ntfs_attr, AttributeCloser>;

struct SearchCloser {
    void operator()(ntfs_attr_search_ctx* search) const { ntfs_attr_put_search_ctx(search); }
};
using Search = std::unique_ptr<ntfs_attr_search_ctx, SearchCloser>;

// MREF takes the record number and MSEQNO the sequence number of a packed reference; MK_MREF packs
// them back.
FileRef toFileRef(MFT_REF ref) { return {MREF(ref), static_cast<uint16_t>(MSEQNO(ref))}; }
MFT_REF toMftRef(FileRef ref) { return MK_MREF(ref.record, ref.sequence); }

// Read from the flags in the loaded MFT record header, not from the standard-information
// attributes.
bool isDirectory(const ntfs_inode* inode) { return (inode->mrec->flags & MFT_RECORD_IS_DIRECTORY) != 0; }

// The value of a resident attribute, when it lies within the attribute.
template <class Value>
const Value* residentValue(const ATTR_RECORD* attribute)
{
    // A non-resident value lies in clusters outside the record, so it cannot be pointed at here.
    if (attribute->non_resident)
        return nullptr;
    const uint32_t offset = le16_to_cpu(attribute->value_offset);
    const uint32_t length = le32_to_cpu(attribute->value_length);
    // The value must hold a whole Value and end within the attribute. Example: value offset 24 and
    // length 90 in an attribute 112 bytes long reach 114 and are refused.
    if (length < sizeof(Value) || offset + length > le32_to_cpu(attribute->length))
        return nullptr;
    return reinterpret_cast<const Value*>(reinterpret_cast<const u8*>(attribute) + offset);
}

// Points at the attribute's name, which holds name_length UTF-16 units; callers pass it to
// nameText or nameUnits.
const void* attributeName(const ATTR_RECORD* attribute)
{
    return reinterpret_cast<const u8*>(attribute) + le16_to_cpu(attribute->name_offset);
}

// A $FILE_NAME attribute's value, when its name lies within it.
const FILE_NAME_ATTR* fileNameValue(const ATTR_RECORD* attribute)
{
    const auto* value = residentValue<FILE_NAME_ATTR>(attribute);
    // file_name_length counts UTF-16 units, two bytes each: a 12-unit name needs 24 bytes after
    // the fixed part within the value.
    if (!value || sizeof(FILE_NAME_ATTR) + 2 * value->file_name_length > le32_to_cpu(attribute->value_length))
        return nullptr;
    return value;
}

const void* fileNameOf(const FILE_NAME_ATTR* value)
{
    return reinterpret_cast<const u8*>(value) + offsetof(FILE_NAME_ATTR, file_name);
}

constexpr uint64_t RootRecord = FILE_root;
constexpr uint64_t ExtendRecord = FILE_Extend;
constexpr uint64_t FirstUserRecord = FILE_first_user;
// A bound on the folders above one: a damaged volume may make their parents a loop.
constexpr int MaxDepth = 4096;

// One folder entry as ntfs_readdir gives it.
struct IndexEntry {
    // Host-order UTF-16 units, converted from the index entry.
    std::u16string name;
    MFT_REF ref = 0;
};

// Callback for ntfs_readdir; returning 0 keeps the walk going, so each non-skipped entry is
// appended to the vector passed as `listing`.
int collectIndexEntry(void* listing, const ntfschar* name, const int length, const int type, const s64,
                      const MFT_REF ref, const unsigned)
{
    // An entry holding only a DOS short name is dropped, so a file with a separate short name is
    // listed once, under its long name.
    if (type == FILE_NAME_DOS)
        return 0;
    // Matches exactly "." or "..", one or two units that are all dots.
    const bool dots = (length == 1 || length == 2) && le16_to_cpu(name[0]) == '.'
                      && (length == 1 || le16_to_cpu(name[1]) == '.');
    if (dots)
        return 0;
    auto& entries = *static_cast<std::vector<IndexEntry>*>(listing);
    entries.emplace_back();
    entries.back().name.resize(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        entries.back().name[static_cast<size_t>(i)] = static_cast<char16_t>(le16_to_cpu(name[i]));
    entries.back().ref = ref;
    return 0;
}

// Stores the message and returns Failed, so a caller can do both in one return.
ReadResult failed(std::string& error, std::string text)
{
    error = std::move(text);
    return ReadResult::Failed;
}

}  // namespace

// ---- Finding volumes ----

bool findVolumes(const std::string& path, std::vector<VolumeLocation>& volumes, std::string& error)
{
    // Cleared first, so a failure leaves no volumes behind.
    volumes.clear();
    OpenedFile file;
    if (!openForReading(path, file, error))
        return false;
    uint64_t needed = 0;
    // A boot sector at offset 0 means the whole file is one volume, with no partition table to
    // read.
    switch (checkBootSector(file.fd.get(), 0, file.size, needed)) {
        case BootCheck::Ntfs:
            // A whole-file volume gets partition number 0 and the file's full size as its length.
            volumes.push_back({path, 0, file.size, 0, file.device});
            return true;
        case BootCheck::Truncated:
            error = truncatedText(path, needed, file.size);
            return false;
        case BootCheck::NotNtfs:
            break;
    }
    const int fd = file.fd.get();
    const PartitionTable table = readPartitionTable([&](uint64_t offset, std::span<unsigned char> into) {
        // Refuses reads past the file's end; comparing against `file.size - offset` after checking
        // offset avoids overflowing `offset + into.size()`.
        return offset <= file.size && into.size() <= file.size - offset && readExactly(fd, offset, into);
    });
    std::string truncated;
    for (const Partition& partition : table.partitions) {
        // A partition starting at or past the file's end is reported as truncated to its full end
        // and not read.
        if (partition.offset >= file.size) {
            truncated = truncatedText(path, partition.offset + partition.length, file.size);
            continue;
        }
        // Clamps to what the file holds. Example: a partition at 1 MiB of 100 MiB in a 51 MiB file
        // leaves 50 MiB.
        const uint64_t available = std::min(partition.length, file.size - partition.offset);
        const BootCheck check = checkBootSector(fd, partition.offset, available, needed);
        if (check == BootCheck::Ntfs)
            volumes.push_back({path, partition.offset, partition.length, partition.number, file.device});
        else if (check == BootCheck::Truncated)
            truncated = truncatedText(path, partition.offset + needed, file.size);
    }
    // Any volume found wins; truncation messages are then dropped.
    if (!volumes.empty())
        return true;
    if (!truncated.empty())
        error = truncated;
    else if (table.kind == PartitionTableKind::None)
        error = formatted("%1 ist kein NTFS-Laufwerk und hat keine Partitionstabelle", {path});
    else
        error = formatted("%1 hat keine NTFS-Partition", {path});
    return false;
}

// One translated line per flag set, in a fixed order; empty when no flag is set.
std::vector<std::string> stateWarnings(const VolumeState& state)
{
    std::vector<std::string> lines;
    if (state.dirty)
        lines.push_back(
            translated("Das Laufwerk ist als nicht sauber getrennt markiert; was hier steht, kann "
                       "veraltet sein"));
    if (state.journalNotClean)
        lines.push_back(translated("Das Journal des Laufwerks ($LogFile) hält noch nicht geschriebene "
                                   "Änderungen; was hier steht, kann veraltet sein"));
    if (state.hibernated)
        lines.push_back(translated("Windows ist auf diesem Laufwerk im Ruhezustand oder per Schnellstart "
                                   "beendet; was hier steht, kann veraltet sein"));
    if (state.mirrorRebuilt)
        lines.push_back(translated("Die Kopie der MFT ($MFTMirr) weicht von der MFT ab; gelesen wird mit der "
                                   "MFT selbst"));
    return lines;
}

// ---- The volume ----

struct Volume::Impl {
    VolumeLocation location;
    VolumeFacts facts;
    VolumeState state;
    // Holds the descriptor and the byte window the library reads through.
    std::unique_ptr<ReadOnlyDevice> device;
    // Null until mount succeeds; when set, the destructor unmounts it.
    ntfs_volume* volume = nullptr;
    // What follows is used only with the library's lock held.
    std::unordered_map<uint64_t, bool> folderIsMetafile;
    // Reused buffer for ntfs_readdir, filled by list and childRef.
    std::vector<IndexEntry> indexEntries;

    ~Impl()
    {
        // Members are destroyed after this body, so the volume is unmounted while the device it
        // reads through still exists.
        if (volume) {
            NtfsLibraryLock lock;
            ntfs_umount(volume, FALSE);
        }
    }

    bool mount(NtfsLibraryLock& lock, std::string& reason);
    void readFacts(const NtfsBootSector& boot);
    void readState(NtfsLibraryLock& lock);

    Inode openInode(FileRef ref, NtfsLibraryLock& lock, std::string& error) const;
    MFT_REF lookupName(ntfs_inode* folder, const std::vector<ntfschar>& name) const;
    bool isMetafileFolder(uint64_t record, int depth = 0);
    bool fill(Entry& entry, ntfs_inode* inode, NtfsLibraryLock& lock);
    bool nameOf(ntfs_inode* inode, uint64_t parent, const std::u16string* like, std::string& name,
                uint64_t& nameParent);
    bool entryOf(Inode inode, uint64_t parent, const std::u16string* like, Entry& entry,
                 NtfsLibraryLock& lock, std::string& error);
    bool childRef(ntfs_inode* folder, std::string_view name, MFT_REF& ref, NtfsLibraryLock& lock,
                  std::string& error);
    Attribute openStream(ntfs_inode* inode, std::string_view streamName, NtfsLibraryLock& lock,
                         std::string& error);
    ReadResult read(FileRef ref, std::string_view streamName, uint64_t offset, uint64_t length,
                    std::vector<unsigned char>& out, uint64_t& streamSize, std::string& error);
};

bool Volume::Impl::mount(NtfsLibraryLock& lock, std::string& reason)
{
    // The device object wraps this Impl's ReadOnlyDevice; the path serves as its name.
    ntfs_device* device = this->device->makeLibraryDevice(location.path);
    if (!device) {
        reason = lock.reason(errno);
        return false;
    }
    // Mounted read-only; on failure the device is freed here, and the error text is taken first so
    // freeing does not disturb errno.
    volume = ntfs_device_mount(device, NTFS_MNT_RDONLY);
    if (volume)
        return true;
    reason = lock.reason(errno);
    ntfs_device_free(device);
    return false;
}

void Volume::Impl::readFacts(const NtfsBootSector& boot)
{
    facts.clusterSize = volume->cluster_size;
    facts.sectorSize = volume->sector_size;
    // Cluster count times cluster size. Example: 262144 clusters of 4096 bytes is 1 GiB.
    facts.size = static_cast<uint64_t>(volume->nr_clusters) * volume->cluster_size;
    facts.serialNumber = boot.serialNumber;
    facts.majorVersion = volume->major_ver;
    facts.minorVersion = volume->minor_ver;
    s64 size = 0;
    // ntfs_attr_readall returns a malloc'd buffer and its size in bytes, halved here to get UTF-16
    // units; with no $VOLUME_NAME the label stays as it was.
    if (auto* name =
            static_cast<ntfschar*>(ntfs_attr_readall(volume->vol_ni, AT_VOLUME_NAME, AT_UNNAMED, 0, &size))) {
        facts.label = nameText(name, static_cast<size_t>(size) / sizeof(ntfschar));
        free(name);
    }
}

void Volume::Impl::readState(NtfsLibraryLock& lock)
{
    state.dirty = (volume->flags & VOLUME_IS_DIRTY) != 0;

    // A journal that cannot even be checked counts as not clean: what it holds is unknown.
    state.journalNotClean = true;
    if (Inode log{ntfs_inode_open(volume, FILE_LogFile)}) {
        if (Attribute data{ntfs_attr_open(log.get(), AT_DATA, AT_UNNAMED, 0)}) {
            RESTART_PAGE_HEADER* restart = nullptr;
            // ntfs_is_logfile_clean is reached only when ntfs_check_logfile succeeded, and uses
            // the restart page it returned.
            state.journalNotClean =
                !ntfs_check_logfile(data.get(), &restart) || !ntfs_is_logfile_clean(data.get(), restart);
            free(restart);
        }
    }

    // Windows writes "hibr" (hibernation) or "HIBR" (fast startup) at the start of hiberfil.sys
    // and clears it on resuming.
    static const std::u16string hiberfile = u"hiberfil.sys";
    // Converted to little-endian because lookupName passes it straight to the library.
    const std::vector<ntfschar> name = littleEndian(hiberfile);
    if (Inode root{ntfs_inode_open(volume, FILE_root)}) {
        const MFT_REF ref = lookupName(root.get(), name);
        // (MFT_REF)-1 means no such name in the root.
        if (ref != static_cast<MFT_REF>(-1)) {
            if (Inode file{ntfs_inode_open(volume, ref)}) {
                if (Attribute data{ntfs_attr_open(file.get(), AT_DATA, AT_UNNAMED, 0)}) {
                    char magic[4] = {};
                    // strncasecmp accepts both spellings; a short read or other magic sets
                    // hibernated to false.
                    state.hibernated =
                        ntfs_attr_pread(data.get(), 0, 4, magic) == 4 && strncasecmp(magic, "hibr", 4) == 0;
                }
            }
        }
    }
    lock.forgetMessages();
}

// On failure the returned pointer is null and `error` holds the reason; on success `error` is
// untouched.
Inode Volume::Impl::openInode(FileRef ref, NtfsLibraryLock& lock, std::string& error) const
{
    Inode inode{ntfs_inode_open(volume, toMftRef(ref))};
    if (!inode)
        error = lock.reason(errno);
    return inode;
}

// The entry `name` of `folder` without regard to case, as Windows looks names up; (MFT_REF)-1 when
// there is none. Listings keep the names as stored, which the library's case-blind mode would not
// (ntfs_set_ignore_case lowers them), so it is case-blind for this lookup only.
MFT_REF Volume::Impl::lookupName(ntfs_inode* folder, const std::vector<ntfschar>& name) const
{
    // Callers hold the library lock, so the temporary change to the volume's case flag is undone
    // before another call can see it.
    NVolClearCaseSensitive(volume);
    const MFT_REF ref = ntfs_inode_lookup_by_name(folder, name.data(), static_cast<int>(name.size()));
    NVolSetCaseSensitive(volume);
    return ref;
}

// Whether the folder `record` lies in $Extend or is one of the first records: its entries are
// metafiles. Known for every folder a listing has met; others are found by going up.
bool Volume::Impl::isMetafileFolder(uint64_t record, int depth)
{
    // The root is a user folder even though its record number is below the first user record.
    if (record == RootRecord)
        return false;
    // Every other low record is a system file, so folders among them hold metafiles.
    if (record < FirstUserRecord)
        return true;
    // A cached answer skips opening the folder.
    if (const auto known = folderIsMetafile.find(record); known != folderIsMetafile.end())
        return known->second;
    bool metafile = false;
    // A folder that cannot be opened, or is reached past MaxDepth, counts as not a metafile
    // folder, and that answer is cached too.
    if (Inode folder{ntfs_inode_open(volume, record)}; folder && depth < MaxDepth) {
        std::string name;
        uint64_t parent = RootRecord;
        // Any non-DOS name's parent is followed; a folder that is its own parent stops here.
        // Example: a folder under a low system record finds that parent below the first user
        // record and is cached as true.
        if (nameOf(folder.get(), 0, nullptr, name, parent) && parent != record)
            metafile = isMetafileFolder(parent, depth + 1);
    }
    // emplace keeps an existing entry, so values cached by deeper recursive calls stay.
    folderIsMetafile.emplace(record, metafile);
    return metafile;
}

// The object's name in the folder `parent` (any folder for 0): a name that is not a DOS short
// name, the one equal to `like` without regard to case where there are several.
bool Volume::Impl::nameOf(ntfs_inode* inode, uint64_t parent, const std::u16string* like, std::string& name,
                          uint64_t& nameParent)
{
    // Walks every $FILE_NAME attribute of the record; each is one hard link or the short-name
    // form.
    Search search{ntfs_attr_get_search_ctx(inode, nullptr)};
    if (!search)
        return false;
    bool found = false;
    std::vector<ntfschar> wanted;
    if (like)
        wanted = littleEndian(*like);
    // ntfs_attr_lookup returns 0 for each match and nonzero once none are left.
    while (!ntfs_attr_lookup(AT_FILE_NAME, nullptr, 0, CASE_SENSITIVE, 0, nullptr, 0, search.get())) {
        const auto* fileName = fileNameValue(search->attr);
        if (!fileName || fileName->file_name_type == FILE_NAME_DOS)
            continue;
        const uint64_t itsParent = MREF_LE(fileName->parent_directory);
        // With a nonzero `parent`, only links in that folder are considered.
        if (parent != 0 && itsParent != parent)
            continue;
        const std::vector<ntfschar> stored =
            littleEndian(nameUnits(fileNameOf(fileName), fileName->file_name_length));
        // Compared case-blind using the volume's upcase table, the same rule NTFS lookups use.
        const bool alike = like
                           && ntfs_names_are_equal(stored.data(), stored.size(), wanted.data(), wanted.size(),
                                                   IGNORE_CASE, volume->upcase, volume->upcase_len);
        // The first acceptable name is kept until an alike one replaces it. Example: links "a.txt"
        // and "B.txt" with like "b.TXT" end with "B.txt".
        if (!found || alike) {
            name = nameText(fileNameOf(fileName), fileName->file_name_length);
            nameParent = itsParent;
            found = true;
        }
        // Stops at the first match, or at the first name when there is nothing to match.
        if (alike || !like)
            break;
    }
    return found;
}

// Everything an entry tells but its name and metafile mark, from the object's own record.
bool Volume::Impl::fill(Entry& entry, ntfs_inode* inode, NtfsLibraryLock& lock)
{
    // The sequence number comes from the record header, so the ref names this exact use of the
    // record.
    entry.ref = {inode->mft_no, le16_to_cpu(inode->mrec->sequence_number)};
    entry.isDirectory = isDirectory(inode);
    const uint32_t bits = le32_to_cpu(inode->flags);
    entry.isReparsePoint = (bits & le32_to_cpu(FILE_ATTR_REPARSE_POINT)) != 0;
    // The index flags of $FILE_NAME are no attributes a listing shows; a folder is one.
    entry.attributes = (bits & 0xFFFF) | (entry.isDirectory ? uint32_t(AttrDirectory) : 0);
    // A record with no attribute bits is shown as normal rather than with none.
    if (entry.attributes == 0)
        entry.attributes = AttrNormal;
    // A folder's data size is not reported.
    entry.size = entry.isDirectory ? 0 : static_cast<uint64_t>(inode->data_size);
    entry.lastWriteTime = static_cast<FileTime>(sle64_to_cpu(inode->last_data_change_time));
    entry.error.clear();

    Search search{ntfs_attr_get_search_ctx(inode, nullptr)};
    if (!search) {
        entry.error = lock.reason(errno);
        return false;
    }
    // Counts names other than DOS-only ones, so a file with a separate short name counts once per
    // link.
    entry.linkCount = 0;
    while (!ntfs_attr_lookup(AT_FILE_NAME, nullptr, 0, CASE_SENSITIVE, 0, nullptr, 0, search.get())) {
        const auto* fileName = fileNameValue(search->attr);
        if (fileName && fileName->file_name_type != FILE_NAME_DOS)
            ++entry.linkCount;
    }
    // Restarts the search from the record's first attribute for the data pass.
    ntfs_attr_reinit_search_ctx(search.get());
    size_t count = 0;
    // Cleared so that ENOENT after the loop shows the list simply ended.
    errno = 0;
    while (!ntfs_attr_lookup(AT_DATA, nullptr, 0, CASE_SENSITIVE, 0, nullptr, 0, search.get())) {
        const ATTR_RECORD* attribute = search->attr;
        // An attribute too large for one record continues in others: count it where it starts.
        if (attribute->name_length == 0
            || (attribute->non_resident && sle64_to_cpu(attribute->lowest_vcn) != 0))
            continue;
        // Existing Stream objects in the entry are reused and only extended when needed; the
        // resize below trims leftovers.
        if (count == entry.streams.size())
            entry.streams.emplace_back();
        Stream& stream = entry.streams[count++];
        stream.name = nameText(attributeName(attribute), attribute->name_length);
        stream.size = attribute->non_resident ? static_cast<uint64_t>(sle64_to_cpu(attribute->data_size))
                                              : le32_to_cpu(attribute->value_length);
        stream.compressed = (attribute->flags & ATTR_IS_COMPRESSED) != 0;
        stream.sparse = (attribute->flags & ATTR_IS_SPARSE) != 0;
        stream.encrypted = (attribute->flags & ATTR_IS_ENCRYPTED) != 0;
    }
    entry.streams.resize(count);
    // Any errno other than ENOENT means the lookup failed, not ended; the streams gathered so far
    // are kept.
    if (errno != ENOENT) {
        entry.error = lock.reason(errno);
        return false;
    }
    return true;
}

bool Volume::Impl::entryOf(Inode inode, uint64_t parent, const std::u16string* like, Entry& entry,
                           NtfsLibraryLock& lock, std::string& error)
{
    // Starts as `parent` so the root, which has no name, still has a defined parent.
    uint64_t nameParent = parent;
    entry.name.clear();
    if (inode->mft_no != RootRecord && !nameOf(inode.get(), parent, like, entry.name, nameParent)) {
        // The object has no name in the folder it was reached from.
        error = lock.reason(ENOENT);
        return false;
    }
    // System records and anything in a metafile folder are metafiles; the root never is.
    entry.isMetafile =
        inode->mft_no != RootRecord && (inode->mft_no < FirstUserRecord || isMetafileFolder(nameParent));
    if (!fill(entry, inode.get(), lock)) {
        error = entry.error;
        return false;
    }
    return true;
}

// The entry called `name` in `folder`: as NTFS finds it (without regard to case), else the entry
// whose name is these very bytes, which finds a name that the case-blind lookup cannot spell.
bool Volume::Impl::childRef(ntfs_inode* folder, std::string_view name, MFT_REF& ref, NtfsLibraryLock& lock,
                            std::string& error)
{
    // Tried first as the case-blind NTFS lookup, using the UTF-16 that volumeName gives back for
    // listed names.
    ref = lookupName(folder, littleEndian(volumeName(name)));
    if (ref != static_cast<MFT_REF>(-1))
        return true;
    // Fallback: reads the whole folder into the shared buffer and compares names in the same UTF-8
    // form a listing shows.
    indexEntries.clear();
    s64 position = 0;
    if (ntfs_readdir(folder, &position, &indexEntries, collectIndexEntry) != 0) {
        error = lock.reason(errno);
        return false;
    }
    for (const IndexEntry& entry : indexEntries) {
        if (fromUtf16(entry.name) == name) {
            ref = entry.ref;
            return true;
        }
    }
    // Both the lookup and the scan failed.
    error = formatted("Nicht gefunden: %1", {name});
    return false;
}

// The stream `streamName` as listed ("" the unnamed data).
Attribute Volume::Impl::openStream(ntfs_inode* inode, std::string_view streamName, NtfsLibraryLock& lock,
                                   std::string& error)
{
    // An empty name means the unnamed data stream.
    if (streamName.empty()) {
        Attribute data{ntfs_attr_open(inode, AT_DATA, AT_UNNAMED, 0)};
        if (!data)
            error = errno == ENOENT ? translated("Hat keinen Inhalt") : lock.reason(errno);
        return data;
    }
    // Tried first with the name spelled back to UTF-16 by volumeName.
    const std::vector<ntfschar> name = littleEndian(volumeName(streamName));
    Attribute stream{
        ntfs_attr_open(inode, AT_DATA, const_cast<ntfschar*>(name.data()), static_cast<u32>(name.size()))};
    if (stream)
        return stream;
    // The name as listed, should the spelling back to UTF-16 differ from the stored one.
    Search search{ntfs_attr_get_search_ctx(inode, nullptr)};
    while (search && !ntfs_attr_lookup(AT_DATA, nullptr, 0, CASE_SENSITIVE, 0, nullptr, 0, search.get())) {
        const ATTR_RECORD* attribute = search->attr;
        // Picks the named stream whose UTF-8 form equals `streamName` exactly.
        if (attribute->name_length == 0
            || nameText(attributeName(attribute), attribute->name_length) != streamName)
            continue;
        std::vector<ntfschar> stored =
            littleEndian(nameUnits(attributeName(attribute), attribute->name_length));
        // The search context is released before the attribute is opened by its stored units.
        search.reset();
        stream.reset(ntfs_attr_open(inode, AT_DATA, stored.data(), static_cast<u32>(stored.size())));
        if (!stream)
            error = lock.reason(errno);
        return stream;
    }
    // No named stream matched; the returned pointer is null.
    error = formatted("Den Stream %1 gibt es nicht", {streamName});
    return stream;
}

// Up to `length` bytes at `offset`, and the stream's size.
ReadResult Volume::Impl::read(FileRef ref, std::string_view streamName, uint64_t offset, uint64_t length,
                              std::vector<unsigned char>& out, uint64_t& streamSize, std::string& error)
{
    out.clear();
    // Held for the whole read, since every step below calls the library.
    NtfsLibraryLock lock;
    Inode inode = openInode(ref, lock, error);
    if (!inode)
        return ReadResult::Failed;
    Attribute stream = openStream(inode.get(), streamName, lock, error);
    if (!stream)
        return ReadResult::Failed;
    // The size is reported even when nothing is read.
    const auto size = streamSize = static_cast<uint64_t>(stream->data_size);
    // An offset at or past the end gives Ok with an empty `out`.
    if (offset >= size)
        return ReadResult::Ok;
    // Clamped to what the stream holds past `offset`. Example: size 1000, offset 900, length 4096
    // reads 100 bytes.
    const uint64_t wanted = std::min(length, size - offset);
    try {
        // `length` comes from the caller and may be huge, so failure to allocate is reported
        // instead of thrown.
        out.resize(wanted);
    } catch (const std::bad_alloc&) {
        return failed(error, translated("Nicht genug Speicher"));
    }
    uint64_t done = 0;
    while (done < wanted) {
        const s64 got = ntfs_attr_pread(stream.get(), static_cast<s64>(offset + done),
                                        static_cast<s64>(wanted - done), out.data() + done);
        if (got < 0) {
            // On a read error no partial data is returned.
            out.clear();
            return failed(error, lock.reason(errno));
        }
        // A zero-byte read ends the loop early; `out` is shrunk to what was read.
        if (got == 0)
            break;
        done += static_cast<uint64_t>(got);
    }
    out.resize(done);
    return ReadResult::Ok;
}

Volume::Volume(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Volume::~Volume() = default;

std::shared_ptr<Volume> Volume::open(const VolumeLocation& location, std::string& error)
{
    OpenedFile file;
    if (!openForReading(location.path, file, error))
        return nullptr;
    // An offset at or past the end needs at least one 512-byte sector beyond it.
    if (location.offset >= file.size) {
        error = truncatedText(location.path, location.offset + 512, file.size);
        return nullptr;
    }
    const uint64_t rest = file.size - location.offset;
    // A length of 0 means up to the file's end; any other length is clamped to what the file
    // holds. Example: offset 1 MiB, length 0, file 10 MiB gives 9 MiB.
    const uint64_t length = location.length == 0 ? rest : std::min(location.length, rest);
    NtfsBootSector boot;
    uint64_t needed = 0;
    switch (checkBootSector(file.fd.get(), location.offset, length, needed, &boot)) {
        case BootCheck::NotNtfs:
            error = formatted("%1 ist an dieser Stelle kein NTFS-Laufwerk", {location.path});
            return nullptr;
        case BootCheck::Truncated:
            error = truncatedText(location.path, location.offset + needed, file.size);
            return nullptr;
        case BootCheck::Ntfs:
            break;
    }

    auto impl = std::make_unique<Impl>();
    impl->location = location;
    // The stored location keeps the clamped length actually mounted.
    impl->location.length = length;
    // The device reads only the window of `length` bytes starting at the volume's offset.
    impl->device = std::make_unique<ReadOnlyDevice>(std::move(file.fd), location.offset, length);
    NtfsLibraryLock lock;
    std::string reason;
    if (!impl->mount(lock, reason)) {
        // A $MFTMirr that Windows had not yet brought up to date: read it as the copy of $MFT's
        // first records it stands for.
        lock.forgetMessages();
        // Reads of the $MFTMirr byte range are served from the same number of bytes at $MFT's
        // start: mirror records times record size.
        impl->device->redirect(boot.mirrorCluster * boot.clusterSize, boot.mftCluster * boot.clusterSize,
                               uint64_t(boot.mirrorRecords()) * boot.mftRecordSize);
        // If the retry fails, the first mount's reason is reported, not the retry's.
        std::string ignored;
        if (!impl->mount(lock, ignored)) {
            error = formatted("Das NTFS-Laufwerk in %1 lässt sich nicht öffnen: %2", {location.path, reason});
            return nullptr;
        }
        impl->state.mirrorRebuilt = true;
    }
    // Both need the mounted volume; readState also probes $LogFile and hiberfil.sys.
    impl->readFacts(boot);
    impl->readState(lock);
    return std::shared_ptr<Volume>(new Volume(std::move(impl)));
}

const VolumeLocation& Volume::location() const { return impl_->location; }
const VolumeFacts& Volume::facts() const { return impl_->facts; }
const VolumeState& Volume::state() const { return impl_->state; }

// The root is asked for by record number with sequence 0.
bool Volume::root(Entry& entry, std::string& error) { return this->entry({RootRecord, 0}, entry, error); }

bool Volume::entry(FileRef ref, Entry& entry, std::string& error)
{
    NtfsLibraryLock lock;
    Inode inode = impl_->openInode(ref, lock, error);
    // Parent 0 lets the entry take any non-DOS name it has.
    return inode && impl_->entryOf(std::move(inode), 0, nullptr, entry, lock, error);
}

bool Volume::lookup(std::string_view path, Entry& entry, std::string& error)
{
    NtfsLibraryLock lock;
    Inode current = impl_->openInode({RootRecord, 0}, lock, error);
    if (!current)
        return false;
    uint64_t parent = 0;
    std::u16string lastName;
    size_t start = 0;
    while (start < path.size()) {
        // find returns npos for the last component, which min turns into the path's end.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view name = path.substr(start, end - start);
        // After the last component this moves past the end and ends the loop.
        start = end + 1;
        // Empty components, from leading, doubled or trailing slashes, and "." are skipped.
        if (name.empty() || name == ".")
            continue;
        // The path up to and including this component, for messages.
        const std::string_view walked = path.substr(0, std::min(end, path.size()));
        if (!isDirectory(current.get())) {
            // Names the path before this component, including its trailing slash.
            error = formatted("Kein Ordner: %1", {walked.substr(0, walked.size() - name.size())});
            return false;
        }
        // A reparse point on the way, such as a symbolic link, is not followed.
        if (current->flags & FILE_ATTR_REPARSE_POINT) {
            error = formatted(
                "Ein Ordner auf dem Weg ist eine symbolische Verknüpfung, der nicht gefolgt wird: %1",
                {walked.substr(0, walked.size() - name.size())});
            return false;
        }
        MFT_REF ref = 0;
        if (!impl_->childRef(current.get(), name, ref, lock, error)) {
            // childRef's message is replaced by one naming the path walked so far.
            error = formatted("Nicht gefunden: %1", {walked});
            return false;
        }
        // The last folder and typed name let the final entry pick the hard link that lives there
        // and matches the typed spelling.
        parent = current->mft_no;
        lastName = volumeName(name);
        current = impl_->openInode(toFileRef(ref), lock, error);
        if (!current)
            return false;
    }
    // With no component walked, parent stays 0 and the root is returned with no name to match.
    return impl_->entryOf(std::move(current), parent, parent ? &lastName : nullptr, entry, lock, error);
}

bool Volume::list(FileRef folderRef, bool withMetafiles, std::vector<Entry>& entries, std::string& error)
{
    NtfsLibraryLock lock;
    Impl& impl = *impl_;
    Inode folder = impl.openInode(folderRef, lock, error);
    if (!folder)
        return false;
    if (!isDirectory(folder.get())) {
        error = translated("Ist kein Ordner");
        return false;
    }
    // Shared buffer; the lock held here keeps other calls from using it meanwhile.
    impl.indexEntries.clear();
    s64 position = 0;
    if (ntfs_readdir(folder.get(), &position, &impl.indexEntries, collectIndexEntry) != 0) {
        error = lock.reason(errno);
        return false;
    }
    const uint64_t folderRecord = folder->mft_no;
    // Worked out before the folder is closed; all its entries share this answer unless they are
    // system records.
    const bool inMetafileFolder = impl.isMetafileFolder(folderRecord);
    // The folder is closed before its entries are opened one by one.
    folder.reset();

    size_t count = 0;
    for (const IndexEntry& found : impl.indexEntries) {
        const uint64_t record = MREF(found.ref);
        if (record == folderRecord)  // the root lists itself as "."
            continue;
        // An entry is a metafile if its folder holds metafiles or it is itself a system record.
        const bool metafile = inMetafileFolder || record < FirstUserRecord;
        if (metafile && !withMetafiles)
            continue;
        // Existing Entry objects in `entries` are reused and only extended when needed; the resize
        // below trims leftovers.
        if (count == entries.size())
            entries.emplace_back();
        Entry& entry = entries[count++];
        entry.name = fromUtf16(found.name);
        entry.isMetafile = metafile;
        // Clears the lock's collected library messages before each child is opened.
        lock.forgetMessages();
        Inode inode{ntfs_inode_open(impl.volume, found.ref)};
        // A fresh Entry replaces the reused slot, so no field from an earlier listing stays beside
        // the error.
        if (!inode) {
            Entry unreadable;
            unreadable.name = std::move(entry.name);
            unreadable.ref = toFileRef(found.ref);
            unreadable.isMetafile = metafile;
            unreadable.error = lock.reason(errno);
            entry = std::move(unreadable);
            continue;
        }
        // The result is not checked: a failure leaves its message in entry.error and the listing
        // goes on.
        impl.fill(entry, inode.get(), lock);
        // Cached so that later lookups under this folder need not climb to find out.
        if (entry.isDirectory)
            impl.folderIsMetafile.emplace(record, metafile);
    }
    entries.resize(count);
    // Sorted by the bytes of the UTF-8 names, not by any case-blind or locale order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

ReadResult Volume::read(FileRef ref, std::string_view streamName, uint64_t offset, size_t length,
                        std::vector<unsigned char>& out, std::string& error)
{
    uint64_t size = 0;
    // The stream's size is read but not passed on.
    return impl_->read(ref, streamName, offset, length, out, size, error);
}

ReadResult Volume::readAll(FileRef ref, std::string_view streamName, size_t limit,
                           std::vector<unsigned char>& out, std::string& error)
{
    uint64_t size = 0;
    const ReadResult result = impl_->read(ref, streamName, 0, limit, out, size, error);
    // Truncated when the stream holds more than `limit`; `out` then holds its first `limit` bytes.
    return result == ReadResult::Ok && size > limit ? ReadResult::Truncated : result;
}

}  // namespace platform::ntfs
