// What a scan starts from, for the window and the command line alike: folders walked through the
// file system, NTFS volumes read directly (an image, a device, a kernel NTFS mount), and for
// folders on ntfs-3g the volumes that give their streams above 64 KiB. Opening a volume reads it
// and may flush a mounted one: done on the scan's side, not where the user waits.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/DirectVolume.h"
#include "engine/FolderCheck.h"

struct ScanStarts {
    std::vector<std::string> Folders;
    std::vector<std::shared_ptr<const DirectVolume>> Volumes;
    std::vector<std::shared_ptr<const DirectVolume>> LargeStreamVolumes;
};

// The image or device `argument` names ("IMAGE", "IMAGE@OFFSET", "IMAGE[@OFFSET]//PATH"), or
// nothing for a folder or a path that names neither.
std::optional<VolumePath> ImageArgument(const std::string& argument);

// Adds `folder` as CheckFolder found it: a folder whose streams the file system shows (on
// ntfs-3g with the volume for its large streams where the device can be read), or the volume of a
// kernel NTFS mount read from its device. False, with the reason in `error`, when the volume of
// an NtfsDevice folder cannot be opened or `check` is of a kind that cannot be scanned (whose
// explanation is then the caller's to give; `error` stays empty).
bool AddCheckedFolder(ScanStarts& starts, const std::string& folder, const FolderCheck& check,
                      std::string& error);

// What may make the listing of each volume out of date (marked dirty, a journal not clean,
// hibernated), "NAME: STATE", once per volume however many starts share it.
std::vector<std::string> VolumeStateNotices(const std::vector<std::shared_ptr<const DirectVolume>>& volumes);
