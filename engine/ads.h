// TADSObject: lists the named streams of one file or folder by reading its backup stream format
// (headers and names only; the data of every stream is skipped, never read).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/BackupReader.h"

// Stream ids of the backup format (BACKUP_*).
enum : uint32_t {
    BackupInvalid = 0,
    BackupData = 1,
    BackupAlternateData = 4,
};

// Linux: a file system behind FUSE (ntfs-3g) holds streams above the 64 KiB the attribute
// interface reads, and tells no size above that either. Such a stream's size is not known, only
// that it is above LargestKnownStreamSize; its Size is UnknownStreamSize, shown as
// UnknownStreamSizeText.
inline constexpr int64_t LargestKnownStreamSize = 64 * 1024;
inline constexpr int64_t UnknownStreamSize = -1;
inline constexpr const char* UnknownStreamSizeText = "> 64 KiB";

// The raw name of the stream that browsers attach to downloads.
inline const std::string ZoneIdentifierStream = ":Zone.Identifier:$DATA";

// One stream of a file or folder.
struct TStreamRecord {
    uint32_t StreamId = 0;
    int64_t Size = 0;  // UnknownStreamSize where the platform cannot tell it
    bool SizeKnown() const { return Size != UnknownStreamSize; }
    std::string RawName;  // as the header gives it, e.g. ":Zone.Identifier:$DATA"
    // The exact name the platform listed the stream under, by which it is read and deleted: the
    // raw name on Windows, the `user.` attribute on POSIX (two attributes may share a raw name),
    // "./" and the file's name for a WSL sidecar file (platform/SidecarFile.h).
    std::string PlatformName;
    std::string Name;  // RawName without ":" and ":$DATA", control characters as "#%d"
    std::string TypeName;  // StreamTypeName(StreamId) unless given, 14 characters
};

// The 14-character type text of a stream id ("alternate data" for 4, "unbekannt     " beyond 9).
std::string StreamTypeName(uint32_t streamId);

// Writes each character below 32 as "#" and its decimal code, so a name stays on one line.
std::string EscapeControlChars(const std::string& s);

class TADSObject {
public:
    TADSObject() = default;
    ~TADSObject() { Clear(); }
    TADSObject(const TADSObject&) = delete;
    TADSObject& operator=(const TADSObject&) = delete;

    // True when the object has at least one named stream, or when its list of streams could not
    // be read whole (ListIncomplete); Streams then lists those found, in order. An object that
    // cannot be opened yields false and no streams.
    bool ReadStreams(const std::string& path);
    bool ReadStreams(const platform::ObjectRef& object);
    // The parser itself, on any source of the format.
    bool ReadFrom(platform::BackupSource& source);

    // A copy of stream `index`; past the end an empty record of type "invalid stream".
    void GetStream(int index, TStreamRecord& rec) const;
    void Clear();
    void AddStream(TStreamRecord rec);

    std::vector<TStreamRecord> Streams;
    int Count = 0;
    // The DOS attribute bits a file server keeps beside the streams of the object last read
    // (Samba's `user.DOSATTRIB`), when it has them.
    std::optional<uint32_t> DosAttributes;
    // The object last read may have more streams than Streams lists: the platform could not list
    // them all, only ask for some by name (platform::BackupReader::listIncomplete).
    bool ListIncomplete = false;

private:
    platform::BackupReader reader_;
    std::u16string nameBuffer_;
};
