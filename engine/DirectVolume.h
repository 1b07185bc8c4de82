// NTFS read from the volume itself, through the reader of platform/NtfsDirect.h, rather than
// through a file system: an image file or a device given directly, a folder on a kernel NTFS
// mount (whose driver shows no named streams), and on ntfs-3g the streams above the 64 KiB the
// attribute interface reads. Nothing is ever written to a volume read this way: a hit read from
// it is read-only here.
//
// Paths of hits in an image or device name the file, the volume's byte offset in it and the path
// inside the volume, "/home/me/win.img@1048576//Users/me/setup.exe": the file's path absolute
// and normalised (it holds no "//"), "@" and the offset always written. A reader splits at the
// first "//", then at the last "@"; NTFS names never hold "/". On a kernel mount the paths are
// the mounted ones, so hits are the user's own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/FileObject.h"
#include "engine/FolderCheck.h"
#include "platform/NamedStream.h"
#include "platform/NtfsDirect.h"

struct DirectVolume {
    std::shared_ptr<platform::ntfs::Volume> Reader;
    // What the path of each hit starts with, and the path inside the volume that stands for, both
    // ending in "/": "/img/win.img@0//" and "/" for an image, "/mnt/win/Users/" and "/Users/" for
    // a folder on a kernel mount.
    std::string ShownRoot;
    std::string InsideRoot;
    // Hits carry the mounted paths (a kernel NTFS mount), not the image's.
    bool Mounted = false;
    // ntfs-3g: hits are listed through the file system and stay changeable there; the volume only
    // gives the sizes and bytes of streams above 64 KiB.
    bool ThroughFileSystem = false;
};

// "/img/win.img@1048576/": the start of the path of everything in the volume at `location`.
std::string VolumePathRoot(const platform::ntfs::VolumeLocation& location);

// A path of the form above, split: the image or device, the offset when one is written, and
// the path inside the volume ("/" when nothing follows the "//"). None when `text` holds no "//".
struct VolumePath {
    std::string Image;
    std::optional<uint64_t> Offset;
    std::string Inside;
};
std::optional<VolumePath> SplitVolumePath(const std::string& text);
// "IMAGE@OFFSET": the image and the offset; none when `text` does not end in "@" and digits.
std::optional<VolumePath> SplitImageOffset(const std::string& text);

// The NTFS volumes of `image` (all of them, or the one at `offset`), each opened to be walked
// from the folder `inside` ("" or "/": the root). A volume that lacks that folder is left out
// when another has it. False, with the reasons line by line in `errors`, when none can be
// walked; volumes that could be are kept in `volumes` even then.
bool OpenImageVolumes(const std::string& image, std::optional<uint64_t> offset, const std::string& inside,
                      std::vector<std::shared_ptr<const DirectVolume>>& volumes,
                      std::vector<std::string>& errors);

// The volume of a folder whose streams are on its device (FolderKind::NtfsDevice), opened to be
// walked from that folder with the mounted paths. A volume mounted for writing is flushed first,
// so the device shows the files as they are now. None, with the reason in `error`, when that fails.
std::shared_ptr<const DirectVolume> OpenMountedVolume(const std::string& folder, const FolderCheck& check,
                                                      std::string& error);

// ntfs-3g (a Streams check with an Image): the volume that gives the streams above 64 KiB of
// the folder's hits. None, with the reason in `error`, when it cannot be read.
std::shared_ptr<const DirectVolume> OpenLargeStreamVolume(const std::string& folder, const FolderCheck& check,
                                                          std::string& error);

// ntfs-3g: where the stream `stream` of the object at `objectPath` (listed through the file
// system, its size above 64 KiB unknown there) lies in the volume read from its device: the
// volume, the object's record and the stream's NTFS name. False, with the reason in `error`,
// when the object's volume is not ntfs-3g's or its device cannot be read.
bool FindStreamOnDevice(const std::string& objectPath, const TStreamRecord& stream,
                        std::shared_ptr<const DirectVolume>& volume, platform::ntfs::FileRef& ref,
                        std::string& streamName, std::string& error);

// The object at a path of the form above ("IMAGE@OFFSET//PATH"), in its volume: the volume
// (its ShownRoot that of the image's root) and the entry. False, with the reason in `error`.
bool OpenVolumeObject(const VolumePath& path, std::shared_ptr<const DirectVolume>& volume,
                      platform::ntfs::Entry& entry, std::string& error);

// The stream of `entry` that `name` names: its NTFS name exactly, else its raw name
// (":NAME:$DATA"), else its name without regard to case as NTFS compares; none when no stream or
// more than one fits.
const platform::ntfs::Stream* FindVolumeStream(const platform::ntfs::Entry& entry, const std::string& name);

// The records of a volume's named streams, as the scan keeps them: the platform name is the
// stream's NTFS name.
std::vector<TStreamRecord> VolumeStreamRecords(const std::vector<platform::ntfs::Stream>& streams);

// ntfs-3g: the exact sizes of the hit's streams above 64 KiB, from `largeStreams`, which also
// gives their bytes from now on (TFileObject::Volume). Sizes stay unknown where the volume has
// no such object or stream.
void CompleteLargeStreams(TFileObject& hit, const std::shared_ptr<const DirectVolume>& largeStreams);

// The hit was read from a volume directly: nothing of it may be changed here.
bool IsReadOnlyHere(const TFileObject& entry);
// The notice for a change asked of such a hit, in the language in use.
std::string ReadOnlyVolumeNotice();
// The path of a hit read from a volume, inside that volume ("/Users/me/a.txt", a folder's ending
// in "/"); empty for any other hit.
std::string PathInVolume(const TFileObject& entry);

// The name in its volume of the entry's stream when its bytes are read from the volume rather than
// the file system (a hit read directly, or a stream above 64 KiB on ntfs-3g); none otherwise.
std::optional<std::string> VolumeStreamName(const TFileObject& entry, const TStreamRecord& stream);

// At most `limit` bytes of a stream of the entry, wherever it is read from: the volume for a hit
// read directly or a stream above 64 KiB on ntfs-3g, else the file system. The one read behind
// hex dumps, origins and saving from a volume.
platform::ReadResult ReadStreamBytes(const TFileObject& entry, const TStreamRecord& stream, size_t limit,
                                     std::vector<unsigned char>& out, std::string& error);
