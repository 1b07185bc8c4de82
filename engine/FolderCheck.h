// The one look at a start folder before a scan, for the window and the command line: whether it
// can be scanned, where its named streams are to be read, and where it cannot, why and what
// helps, in a user's words. A volume that shows no streams is never scanned as if it had none:
// that would report "no hits" for a partition full of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/MountedVolume.h"

enum class FolderKind {
    Missing,
    NotAFolder,
    Unreadable,  // a folder this user may not list
    NoStreams,  // its volume shows no named streams
    NtfsDeviceUnreadable,  // a kernel NTFS driver shows no streams, and the volume's device cannot be read
    NtfsDevice,  // a kernel NTFS driver shows no streams: they are on the device, at Image
    Streams,  // the scan reads the streams the file system shows
};

struct FolderCheck {
    FolderKind Kind = FolderKind::Missing;
    // What is the matter and what helps, line by line, in the language in use: for NoStreams the
    // lines after the front end's own first one (none where nothing more is known), for the two
    // NTFS kinds the whole notice.
    std::vector<std::string> Explanation;
    std::optional<platform::MountedVolume> Volume;  // what is known of the folder's volume
    // Where the volume's bytes can be read: for NtfsDevice its streams, for Streams on ntfs-3g
    // what lies above 64 KiB. Before the device is read, a volume mounted for writing is flushed
    // (platform::flushFileSystem on the folder).
    std::optional<platform::VolumeImage> Image;
};

FolderCheck CheckFolder(const std::string& folder);

// The second half of CheckFolder, for a folder that can be listed, from what is known of it: its
// volume (none where that cannot be told), whether its file system shows named streams there,
// and the part of the volume that this user can read.
FolderCheck CheckVolume(std::optional<platform::MountedVolume> volume, bool showsStreams,
                        std::optional<platform::VolumeImage> readable);
