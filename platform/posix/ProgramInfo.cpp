#include "platform/ProgramInfo.h"

#include <unistd.h>

#include <vector>

namespace platform {

std::string programFilePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

bool programFileVersion(std::array<uint16_t, 4>& version)
{
    version = {QEN_VERSION_MAJOR, QEN_VERSION_MINOR, QEN_VERSION_PATCH, QEN_VERSION_TWEAK};
    return true;
}

}  // namespace platform
