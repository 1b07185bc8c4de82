/*
 * Tells whether a regular file called `name` lies beside the object and, if so, gives its size; a
 * link there does not count.
 */
#include "platform/SidecarFile.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

bool regularFileBeside(const ObjectRef& object, std::string_view name, uint64_t& size)
{
    std::string path;
    if (object.dirFd() == AT_FDCWD) {
        // A path: the name is its sibling.
        const std::string_view objectPath = object.name();
        const size_t slash = objectPath.rfind('/');
        if (slash != std::string_view::npos)
            path = objectPath.substr(0, slash + 1);
    }
    path += name;
    struct stat st;
    if (fstatat(object.dirFd(), path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

}  // namespace platform
