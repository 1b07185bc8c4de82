// The folder a POSIX path names its last component in.
#pragma once

#include <string>

namespace platform::posix {

// "." for a bare name, "/" for a name right below the root.
inline std::string parentFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace platform::posix
