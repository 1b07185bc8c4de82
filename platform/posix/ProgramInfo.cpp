#include "platform/ProgramInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

std::string programLinkTarget()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

// The link's text names the running file only while that file is in place: once it is replaced
// or removed (a package upgrade while the program runs), the kernel reads "PATH (deleted)".
// The path counts only when it leads to the very file that runs.
std::string runningProgramPath()
{
    const std::string path = programLinkTarget();
    struct stat named {};
    struct stat running {};
    if (path.empty() || stat(path.c_str(), &named) != 0 || stat("/proc/self/exe", &running) != 0
        || named.st_dev != running.st_dev || named.st_ino != running.st_ino)
        return {};
    return path;
}

const std::string& pathAtStart()
{
    static const std::string path = runningProgramPath();
    return path;
}

// Taken while the program starts, before anything can have replaced its file.
[[maybe_unused]] const bool takenAtStart = !pathAtStart().empty();

}  // namespace

std::string programFilePath() { return pathAtStart(); }

bool programFileVersion(std::array<uint16_t, 4>& version)
{
    version = {QEN_VERSION_MAJOR, QEN_VERSION_MINOR, QEN_VERSION_PATCH, QEN_VERSION_TWEAK};
    return true;
}

unsigned long userId() { return getuid(); }

}  // namespace platform
