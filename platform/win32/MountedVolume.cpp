#include "platform/MountedVolume.h"

#include <windows.h>

#include "platform/win32/Handle.h"
#include "platform/win32/WidePath.h"

namespace platform {

// Windows reads every stream of a volume through the backup interface: what is told here is the
// file system's name, for the words of a refusal.
std::optional<MountedVolume> mountedVolumeOf(const std::string& folder)
{
    DWORD previousMode = 0;
    const bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode) != 0;
    const win32::UniqueHandle object(CreateFileW(win32::widePath(folder).c_str(), FILE_READ_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                                 nullptr));
    wchar_t name[MAX_PATH + 1] = {};
    const bool known = object
                       && GetVolumeInformationByHandleW(object.get(), nullptr, 0, nullptr, nullptr, nullptr,
                                                        name, MAX_PATH + 1)
                              != 0;
    if (quiet)
        SetThreadErrorMode(previousMode, nullptr);
    if (!known)
        return std::nullopt;
    MountedVolume volume;
    volume.fileSystem = win32::fromWide(name);
    return volume;
}

std::optional<VolumeImage> readableImageOf(const MountedVolume&) { return std::nullopt; }

}  // namespace platform
