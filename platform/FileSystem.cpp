// The parts of FileSystem.h that are the same on every platform.
#include "platform/FileSystem.h"

#include <filesystem>

namespace platform {
namespace {

// Path helpers shared by every platform: dropping a trailing separator while keeping a root,
// making a path absolute by its text alone, and merging file-system attribute bits with a file
// server's DOS bits.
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
    // Only one separator goes, so "a//" becomes "a/".
    if (!path.empty() && isSeparator(path.back()) && !isRootPath(path))
        path.remove_suffix(1);
    return std::string(path);
}

std::string absolutePath(const std::string& path)
{
    // Engine text is the platform's bytes on POSIX and UTF-8 on Windows.
#ifdef _WIN32
    const std::filesystem::path given(std::u8string(path.begin(), path.end()));
#else
    const std::filesystem::path given(path);
#endif
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(given, error);
    // When no absolute path can be made, the given text comes back as it is, not normalised.
    if (error)
        return path;
#ifdef _WIN32
    const std::u8string text = absolute.lexically_normal().u8string();
    return withoutTrailingSeparator(std::string(text.begin(), text.end()));
#else
    return withoutTrailingSeparator(absolute.lexically_normal().string());
#endif
}

uint32_t withDosAttributes(uint32_t fileSystemBits, uint32_t dosBits)
{
    constexpr uint32_t dosOwn = AttrReadOnly | AttrHidden | AttrSystem | AttrArchive;
    // With fileSystemBits 0x12 (folder, hidden dot name) and dosBits 0x20, the result is 0x10 |
    // 0x2 | 0x20 = 0x32; a file-system AttrNormal is dropped.
    uint32_t bits =
        (fileSystemBits & ~(dosOwn | AttrNormal)) | (fileSystemBits & AttrHidden) | (dosBits & dosOwn);
    // An empty result becomes AttrNormal, so the bits are never 0.
    return bits != 0 ? bits : AttrNormal;
}

}  // namespace platform
