// Linux's table of mounts (/proc/self/mountinfo) and what sysfs and the udev database tell of a
// mount's block device: which mount a folder lies on, the device node, the image behind a loop
// device, and whether a FUSE mount is an NTFS volume (ntfs-3g). Everything is read from the
// texts and folders it is given, so that a test can hand it a table and a tree of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MountedVolume.h"

namespace platform::posix {

// One line of mountinfo, its escapes ("\040" for a blank, "\134" for a backslash …) undone.
struct MountEntry {
    uint32_t major = 0;  // the file system's device number
    uint32_t minor = 0;
    std::string
        root;  // the folder of the file system seen at the mount point: "/", or below for a bind mount
    std::string mountPoint;
    std::string mountOptions;  // this mount's: "rw,nosuid,relatime"
    std::string fileSystem;
    std::string source;
    std::string superOptions;  // the file system's, shared by all its mounts: "rw,user_id=0"
};

// A file of the system (/proc, sysfs, the udev database), whole; nothing when it cannot be read.
std::optional<std::string> readSystemFile(const std::string& path);

// The lines of a mountinfo text that can be read; a damaged one is left out.
std::vector<MountEntry> parseMountInfo(std::string_view text);

// The mount that `path` (absolute, without links) lies on, given the device number of its file
// system. A device may be mounted at several points, and a mount may cover another: of the mounts
// of that device whose mount point holds the path, the one nearest to it, and of several at the
// same point the last, which covers the ones before. Null when there is none.
const MountEntry* mountOf(const std::vector<MountEntry>& table, uint32_t major, uint32_t minor,
                          std::string_view path);

// The path inside the file system of `path`, which lies below (or at) the mount's point.
std::string pathInside(const MountEntry& mount, std::string_view path);

// Where the system tells of block devices; the real places unless a test gives others.
struct DeviceFiles {
    std::string sysDevBlock = "/sys/dev/block";  // MAJ:MIN → the device's folder in sysfs
    std::string udevData = "/run/udev/data";  // bMAJ:MIN: what udev found on the device
    std::string dev = "/dev";
};

// Where the streams of a file system are: a kernel NTFS driver shows none, ntfs-3g those up to
// 64 KiB, everything else all it has.
StreamSource streamSourceOf(std::string_view fileSystem, bool ntfs);

// The volume of `mount` as seen from `path`, a folder on it: its block device, the image behind a
// loop device (or mounted directly through FUSE), whether it is NTFS, and where its streams are.
MountedVolume describeMount(const MountEntry& mount, std::string_view path, const DeviceFiles& files);

}  // namespace platform::posix
