// The volume a folder lies on, as the system has mounted it: its file system, where the volume's
// bytes can be read, and from where its named streams come. On Linux the kernel's NTFS drivers
// (`ntfs3`, `ntfs`) show no named streams at all, and ntfs-3g shows them only up to 64 KiB: there
// the volume's device, or the image file behind it, holds what the file system does not show.
// On Windows the backup interface shows every stream of a volume that has them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Where the scan finds a volume's named streams.
enum class StreamSource {
    Attributes,  // as the file system shows them (`user.` attributes; on Windows the backup interface)
    AttributesAndDevice,  // ntfs-3g: as attributes, and on the device what lies above 64 KiB
    Device,  // a kernel NTFS driver: on the device only
};

// Where a volume's bytes can be read: a device node or an image file, the volume starting at
// `offset`.
struct VolumeImage {
    std::string path;
    uint64_t offset = 0;
    bool operator==(const VolumeImage&) const = default;
};

struct MountedVolume {
    std::string fileSystem;  // "ntfs3", "fuseblk", "ext4", "proc"; on Windows "NTFS", "FAT32"
    std::string source;  // what the mount table names as mounted: "/dev/sda1", "proc", an image file
    std::string mountPoint;  // where the volume's mount is seen
    std::string pathInside;  // the folder's path inside the file system ("/" for its top)
    std::string options;  // the mount's options and then the file system's, comma-separated
    bool readWrite = false;  // the file system is mounted for writing (by this mount or another)
    bool ntfs = false;  // an NTFS volume, whichever driver mounted it
    uint32_t deviceMajor = 0;  // the file system's device number, as the folder's st_dev gives it
    uint32_t deviceMinor = 0;
    std::string deviceNode;  // the block device, "/dev/sda1"; empty where there is none
    std::string imageFile;  // the file that holds the volume: a loop device's, or one mounted directly
    uint64_t imageOffset = 0;  // where the volume starts in imageFile
    StreamSource streams = StreamSource::Attributes;
};

// The volume of the existing folder `folder` (a link to a folder counts as the folder). Nothing
// when it cannot be told.
std::optional<MountedVolume> mountedVolumeOf(const std::string& folder);

// The first of the volume's device node and its image file (at its offset) that this user can
// read; nothing when neither can be. Only ever opened for reading.
std::optional<VolumeImage> readableImageOf(const MountedVolume& volume);

#ifndef _WIN32
// Writes what the file system of `folder` still holds in memory to its device (syncfs), so that
// a read of the device sees the files as they are now. False when that fails.
bool flushFileSystem(const std::string& folder);
#endif

}  // namespace platform
