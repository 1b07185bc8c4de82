#include "platform/MountedVolume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>

#include "platform/posix/Fd.h"
#include "platform/posix/MountTable.h"

namespace platform {
namespace {

// The path the kernel knows an open folder by: absolute, without links, as the mount table names
// mount points.
std::string pathOf(int fd)
{
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), path, sizeof path);
    return n > 0 && static_cast<size_t>(n) < sizeof path ? std::string(path, static_cast<size_t>(n))
                                                         : std::string();
}

}  // namespace

std::optional<MountedVolume> mountedVolumeOf(const std::string& folder)
{
    // The device number and the path come from one open folder, so both tell of the same one.
    const posix::Fd fd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0)
        return std::nullopt;
    const std::string path = pathOf(fd.get());
    const std::optional<std::string> table = posix::readSystemFile("/proc/self/mountinfo");
    if (path.empty() || !table)
        return std::nullopt;
    const std::vector<posix::MountEntry> mounts = posix::parseMountInfo(*table);
    const posix::MountEntry* mount = posix::mountOf(mounts, major(st.st_dev), minor(st.st_dev), path);
    if (!mount)
        return std::nullopt;
    return posix::describeMount(*mount, path, posix::DeviceFiles{});
}

bool flushFileSystem(const std::string& folder)
{
    const posix::Fd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return fd.valid() && syncfs(fd.get()) == 0;
}

}  // namespace platform
