// The file or folder that an action changes (a stream removed or saved, an object moved to the
// trash), named as a scan found it: the folder the scan started in, and the path below it.
//
// The start folder is the user's choice and is taken as its path says, links and all. The path
// below it names what the scan listed there, and a scan never follows a link into a folder; so on
// POSIX it is resolved without following any link (posix/Beneath.h). Whoever may write a folder
// of the tree can swap one of its subfolders for a link after the scan: the action then ends with
// that reason instead of reaching what the link names. On Windows the path is used as it is.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class ObjectBeneath {
public:
    ObjectBeneath() = default;
    // The object at `path` below the start folder that makes up the first `startLength` bytes of
    // the path (as the scan was given it); with `startLength` at the path's length the object is
    // the start folder itself.
    ObjectBeneath(std::string path, size_t startLength);
    // An object the user names directly rather than through a scan: its folder is taken as its
    // path says, only its own name is never followed when it is a link.
    explicit ObjectBeneath(std::string path);

    // The whole path, as the user sees it.
    const std::string& path() const { return path_; }
    // "." for a relative path without a folder.
    std::string startFolder() const;
    // The path below the start folder without a leading separator; empty for the start folder.
    std::string_view below() const;

private:
    std::string path_;
    size_t startLength_ = 0;
};

}  // namespace platform
