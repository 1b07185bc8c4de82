// The stream a user names on the command line (--dump, --extract), found in a listing of the
// object's streams: by the name the platform keeps it under (on Linux the `user.` attribute),
// or by its raw or display name when only one stream of the object has it.
#pragma once

#include <optional>
#include <string>

#include "engine/DirectVolume.h"
#include "engine/ads.h"

namespace cli {

// The stream `name` of the file or folder `path`, among those of its sidecar files too with
// `withSidecars` or when `name` is a sidecar's platform name; none, with a message for the user
// in `problem`, when the path or the stream does not exist or the name fits more than one stream.
std::optional<TStreamRecord> findStream(const std::string& path, const std::string& name, bool withSidecars,
                                        std::string& problem);

// What --dump and --extract read in a volume read directly: the object and its stream ("" the
// unnamed data).
struct VolumeStreamTarget {
    std::shared_ptr<const DirectVolume> volume;
    platform::ntfs::Entry entry;
    std::string stream;
};

// `path` in the form IMAGE@OFFSET//PATH (when no file or folder has that very name), resolved to
// its object and the stream `name` (none: the content). Nothing when `path` is not of that form;
// false, with a message for the user in `problem`, when it is but the object or stream is not there.
std::optional<bool> findVolumeStream(const std::string& path, const std::optional<std::string>& name,
                                     VolumeStreamTarget& target, std::string& problem);

// ntfs-3g: the stream above 64 KiB `stream` of `path`, found on the volume's device, as a target
// to read there; false, with the reason in `problem`, where that cannot be.
bool findStreamOnDevice(const std::string& path, const TStreamRecord& stream, VolumeStreamTarget& target,
                        std::string& problem);

}  // namespace cli
