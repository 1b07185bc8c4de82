// Sidecar files of the Windows Subsystem for Linux. When Windows copies a downloaded file into a
// Linux file system of WSL, the file's Zone.Identifier stream arrives as a separate regular file
// named "NAME:Zone.Identifier" beside NAME. Such a stream is listed under a platform name of its
// own (sidecarPlatformName), by which the named-stream calls (NamedStream.h) read and remove the
// sidecar file instead of an attribute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace platform {

inline constexpr std::string_view SidecarSuffix = ":Zone.Identifier";

// "./" and the sidecar's name: a path relative to the folder of the object the stream is listed
// for, which no attribute name (always "user.…") and no raw stream name (always ":…") can be.
inline std::string sidecarPlatformName(std::string_view sidecarName)
{
    return "./" + std::string(sidecarName);
}
inline bool isSidecarPlatformName(std::string_view platformName)
{
    return platformName.size() > 2 && platformName.substr(0, 2) == "./"
           && platformName.find('/', 2) == std::string_view::npos;
}

// Whether `name`, a bare name in the folder of `object` (an entry of a listing, or a path),
// is a regular file, the name not followed when it is a link; its size then. Never on Windows,
// where a colon in a name names a stream and a sidecar file cannot exist.
bool regularFileBeside(const ObjectRef& object, std::string_view name, uint64_t& size);

}  // namespace platform
