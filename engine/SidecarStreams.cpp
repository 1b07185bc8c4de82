/*
 * Adds Zone.Identifier stream records for WSL sidecar files beside a regular file, and reads a
 * path's streams with or without them. Each record's platform name marks it as a sidecar, which is
 * how IsSidecarStream later finds it.
 */
#include "engine/SidecarStreams.h"

#include "engine/ads.h"
#include "platform/SidecarFile.h"

namespace {

// The raw and shown names make a sidecar look like an ordinary Zone.Identifier stream; only
// PlatformName and TypeName tell it apart.
void addSidecarStream(std::string_view sidecarName, uint64_t size, TADSObject& ads)
{
    TStreamRecord stream;
    stream.StreamId = BackupAlternateData;
    stream.Size = static_cast<int64_t>(size);
    stream.RawName = ZoneIdentifierStream;
    stream.PlatformName = platform::sidecarPlatformName(sidecarName);
    stream.Name = "Zone.Identifier";
    stream.TypeName = SidecarTypeName;
    ads.AddStream(std::move(stream));
}

}  // namespace

bool IsSidecarStream(const TStreamRecord& stream)
{
    return platform::isSidecarPlatformName(stream.PlatformName);
}

bool AddSidecarStreams(const platform::ObjectRef& object, std::string_view name, TADSObject& ads)
{
    bool added = false;
    uint64_t size = 0;
    const std::string sidecar = std::string(name) + std::string(platform::SidecarSuffix);
    if (platform::regularFileBeside(object, sidecar, size)) {
        addSidecarStream(sidecar, size, ads);
        added = true;
    }
    // A name that is only the suffix has no main name. For "a.txt:Zone.Identifier" the main name
    // is "a.txt", and the file counts as its own stream only when no regular "a.txt" is beside it.
    if (name.size() > platform::SidecarSuffix.size() && name.ends_with(platform::SidecarSuffix)) {
        const std::string_view mainName = name.substr(0, name.size() - platform::SidecarSuffix.size());
        uint64_t mainSize = 0;
        if (!platform::regularFileBeside(object, mainName, mainSize)
            && platform::regularFileBeside(object, name, size)) {
            addSidecarStream(name, size, ads);
            added = true;
        }
    }
    return added;
}

bool ReadStreamsOf(const std::string& path, bool withSidecars, TADSObject& ads)
{
    bool found = ads.ReadStreams(path);
    if (!withSidecars)
        return found;
    const std::string objectPath = platform::withoutTrailingSeparator(path);
    // After the trailing separator is removed, "dir/" gives "dir". With no separator, rfind gives
    // npos, and npos + 1 is 0, so the whole path is the name.
    const std::string_view name =
        std::string_view(objectPath).substr(objectPath.rfind(platform::PathSeparator) + 1);
    const platform::ObjectRef object(objectPath);
    uint64_t size = 0;
    // Only a regular file gets sidecar streams. AddSidecarStreams is called first, so it runs even
    // when streams were already found.
    if (!name.empty() && platform::regularFileBeside(object, name, size))
        found = AddSidecarStreams(object, name, ads) || found;
    return found;
}
