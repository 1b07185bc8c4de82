/*
 * Turns what the user named into scan starts: an argument into an image path, a checked folder
 * into a folder or a directly read volume, and the opened volumes into state notices. Each
 * volume's Reader is reported once, however many starts share it.
 */
#include "engine/ScanStart.h"

#include <algorithm>

#include "platform/FileSystem.h"

// A directory is never an image. An existing file is a whole image read from "/". A split
// VOLUME//PATH form is taken as SplitVolumePath gives it. An IMAGE@OFFSET form counts only when
// its image file exists.
std::optional<VolumePath> ImageArgument(const std::string& argument)
{
    if (platform::directoryExists(argument))
        return std::nullopt;
    if (platform::fileExists(argument))
        return VolumePath{argument, std::nullopt, "/"};
    if (std::optional<VolumePath> path = SplitVolumePath(argument))
        return path;
    if (std::optional<VolumePath> path = SplitImageOffset(argument);
        path && platform::fileExists(path->Image))
        return path;
    return std::nullopt;
}

bool AddCheckedFolder(ScanStarts& starts, const std::string& folder, const FolderCheck& check,
                      std::string& error)
{
    error.clear();
    switch (check.Kind) {
        case FolderKind::Streams:
            starts.Folders.push_back(folder);
            // ntfs-3g: streams above 64 KiB are read from the device where it can be read; without
            // it they are listed with their size unknown, as the file system shows them.
            if (check.Image) {
                // The error of this extra volume is set aside: without it the folder is still
                // added, and true is returned.
                std::string unused;
                if (auto volume = OpenLargeStreamVolume(folder, check, unused))
                    starts.LargeStreamVolumes.push_back(std::move(volume));
            }
            return true;
        case FolderKind::NtfsDevice:
            if (auto volume = OpenMountedVolume(folder, check, error)) {
                starts.Volumes.push_back(std::move(volume));
                return true;
            }
            return false;
        // Any other kind leaves `error` empty for the caller to explain from `check`.
        default:
            return false;
    }
}

std::vector<std::string> VolumeStateNotices(const std::vector<std::shared_ptr<const DirectVolume>>& volumes)
{
    std::vector<std::string> notices;
    // Volumes are told apart by their Reader pointer, so starts that share one Reader give one set
    // of notices.
    std::vector<const platform::ntfs::Volume*> told;
    for (const auto& volume : volumes) {
        const platform::ntfs::Volume* reader = volume->Reader.get();
        if (std::find(told.begin(), told.end(), reader) != told.end())
            continue;
        told.push_back(reader);
        // A mounted volume is named by the root the user sees; otherwise by the root of the
        // reader's location.
        const std::string name = volume->Mounted ? volume->ShownRoot : VolumePathRoot(reader->location());
        for (const std::string& line : platform::ntfs::stateWarnings(reader->state()))
            notices.push_back(name + ": " + line);
    }
    return notices;
}
