// The parts of FileSystem.h that are the same on every platform.
#include "platform/FileSystem.h"

namespace platform {
namespace {

bool isSeparator(char c)
{
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

}  // namespace

std::string withoutTrailingSeparator(std::string_view path)
{
    if (!path.empty() && isSeparator(path.back()) && !isRootPath(path))
        path.remove_suffix(1);
    return std::string(path);
}

uint32_t withDosAttributes(uint32_t fileSystemBits, uint32_t dosBits)
{
    constexpr uint32_t dosOwn = AttrReadOnly | AttrHidden | AttrSystem | AttrArchive;
    uint32_t bits =
        (fileSystemBits & ~(dosOwn | AttrNormal)) | (fileSystemBits & AttrHidden) | (dosBits & dosOwn);
    return bits != 0 ? bits : AttrNormal;
}

}  // namespace platform
