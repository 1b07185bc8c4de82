/*
 * Splits a path into the folder an action starts from and the part below it. Only the whole path
 * and the byte length of the start part are stored.
 */
#include "platform/ObjectBeneath.h"

#include <algorithm>

#include "platform/FileSystem.h"

namespace platform {
namespace {

#ifdef _WIN32
constexpr std::string_view Separators = "\\/";
#else
constexpr std::string_view Separators = "/";
#endif

// The length of the folder part of `path`: up to its last separator, which a root keeps.
size_t folderLength(std::string_view path)
{
    const size_t last = path.find_last_of(Separators);
    if (last == std::string_view::npos)
        return 0;
    // "/a/b" gives 2, so the start is "/a". "/b" gives 1 and keeps the root "/", since dropping
    // its separator would leave nothing.
    return isRootPath(path.substr(0, last + 1)) ? last + 1 : last;
}

}  // namespace

ObjectBeneath::ObjectBeneath(std::string path, size_t startLength)
    : path_(std::move(path)), startLength_(std::min(startLength, path_.size()))
{}

ObjectBeneath::ObjectBeneath(std::string path) : path_(std::move(path)), startLength_(folderLength(path_)) {}

std::string ObjectBeneath::startFolder() const
{
    const std::string folder = withoutTrailingSeparator(std::string_view(path_).substr(0, startLength_));
    return folder.empty() ? "." : folder;
}

std::string_view ObjectBeneath::below() const
{
    const std::string_view rest = std::string_view(path_).substr(startLength_);
    const size_t first = rest.find_first_not_of(Separators);
    // Leading separators are skipped: "/a/b" with a start length of 2 gives "b".
    return first == std::string_view::npos ? std::string_view() : rest.substr(first);
}

}  // namespace platform
