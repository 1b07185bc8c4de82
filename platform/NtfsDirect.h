// NTFS read straight from a partition, a device or an image file (Linux), for the volumes whose
// driver shows no named streams (the kernel's ntfs3 and ntfs) and for streams above the 64 KiB
// the attribute interface reads. Built on libntfs-3g behind a device layer of our own that opens
// the file read-only and refuses every write: nothing here ever changes a volume, whatever its
// state. Names are the engine's text made from the volume's UTF-16 by fromUtf16 (Text.h); every
// name a listing gives finds its object and stream again, lone surrogates included.
//
// Threads: libntfs-3g is not thread-safe, so every call into it, for all volumes, runs under one
// lock. Every function and member function here may be called on any thread at any time (a
// scan listing folders on one, a window reading a stream on another); a call waits while
// another one is in the library. A Volume is shared by whatever came from it, and stays open
// until the last holder lets it go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileTime.h"
#include "platform/NamedStream.h"

namespace platform::ntfs {

// Where an NTFS volume lies: a file or device, and the volume's byte range in it.
struct VolumeLocation {
    std::string path;
    uint64_t offset = 0;
    uint64_t length = 0;  // 0: up to the end of the file
    int partition = 0;  // its number in the partition table (as Linux counts); 0 for the whole file
    bool device = false;  // `path` is a block device, not an image file
};

// The NTFS volumes in `path`: the file itself when it starts with an NTFS boot sector, else the
// NTFS partitions of its MBR or GUID partition table. False, with the reason in `error` (the
// user's words, naming the file), when there is none or the file cannot be read.
bool findVolumes(const std::string& path, std::vector<VolumeLocation>& volumes, std::string& error);

// An MFT record and its sequence number: a reference that no longer matches (the record was
// freed and used again) is refused rather than read as another file.
struct FileRef {
    uint64_t record = 0;
    uint16_t sequence = 0;  // 0: any
    friend bool operator==(const FileRef&, const FileRef&) = default;
};

struct Stream {
    std::string name;  // a named $DATA attribute's name
    uint64_t size = 0;  // exact, in bytes
    bool compressed = false;
    bool sparse = false;
    bool encrypted = false;  // its bytes cannot be read without the key
};

// A file or folder as its folder lists it.
struct Entry {
    std::string name;  // "" for the root
    FileRef ref;
    bool isDirectory = false;
    // A symbolic link, junction or other reparse point: never entered.
    bool isReparsePoint = false;
    // One of the volume's own files, which Windows' listing never shows: the MFT records below
    // 16 ($MFT, $LogFile, $Extend, ...) and everything inside $Extend.
    bool isMetafile = false;
    uint32_t attributes = 0;  // FILE_ATTRIBUTE_* bits (FileSystem.h), AttrDirectory for a folder
    uint64_t size = 0;  // of the unnamed data; 0 for a folder
    FileTime lastWriteTime = 0;
    uint32_t linkCount = 0;  // names in folders (hard links), DOS short names not counted
    std::vector<Stream> streams;  // the named data streams, in the order the record keeps them
    // Why the entry could not be read; when it is set, only name and ref are known.
    std::string error;
};

struct VolumeFacts {
    std::string label;
    uint64_t size = 0;  // bytes
    uint32_t clusterSize = 0;
    uint32_t sectorSize = 0;
    uint64_t serialNumber = 0;
    int majorVersion = 0;
    int minorVersion = 0;
};

// What may make the listing differ from what Windows would show: the volume is read as it lies.
struct VolumeState {
    bool dirty = false;  // marked as in use or in need of a check
    bool journalNotClean = false;  // $LogFile holds changes not yet written into the volume
    bool hibernated = false;  // hiberfil.sys holds a hibernated or fast-started Windows
    // $MFTMirr disagreed with $MFT; the volume was opened with the mirror taken from $MFT.
    bool mirrorRebuilt = false;
    bool anyWarning() const { return dirty || journalNotClean || hibernated || mirrorRebuilt; }
};

// The states as lines for the user (German; English through the catalog), one per state set.
std::vector<std::string> stateWarnings(const VolumeState& state);

class Volume {
public:
    // Opens the volume read-only; nothing, with the reason in `error` (libntfs-3g's own words
    // where it refused), when it is no readable NTFS volume.
    static std::shared_ptr<Volume> open(const VolumeLocation& location, std::string& error);
    ~Volume();
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;

    const VolumeLocation& location() const;
    const VolumeFacts& facts() const;
    const VolumeState& state() const;

    // The root folder.
    bool root(Entry& entry, std::string& error);
    // The object at `path` inside the volume ("/Users/me/file.txt"; "/" or "" is the root). Names
    // are compared as NTFS does, without regard to case; the entry has them as stored. A link or
    // junction on the way is not followed.
    bool lookup(std::string_view path, Entry& entry, std::string& error);
    // The object `ref` refers to, named as in one of its folders.
    bool entry(FileRef ref, Entry& entry, std::string& error);
    // The entries of the folder `folder`, sorted by name (bytes of the engine's text), DOS short
    // names left out, metafiles too unless `withMetafiles`. `entries` is reused: its strings and
    // vectors keep their memory for the next folder. An entry that cannot be read is listed with
    // its error (Entry::error).
    bool list(FileRef folder, bool withMetafiles, std::vector<Entry>& entries, std::string& error);

    // Reads up to `length` bytes at `offset` of a stream (`streamName` as listed; "" is the
    // unnamed data) into `out`: Ok with fewer bytes at the end, Failed with the reason in `error`.
    ReadResult read(FileRef ref, std::string_view streamName, uint64_t offset, size_t length,
                    std::vector<unsigned char>& out, std::string& error);
    // Reads a whole stream, at most `limit` bytes of it: Truncated when there is more.
    ReadResult readAll(FileRef ref, std::string_view streamName, size_t limit,
                       std::vector<unsigned char>& out, std::string& error);

private:
    struct Impl;
    explicit Volume(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ntfs
