/*
 * Resolves a stream the user names to one stream record, or to an object and stream in a volume
 * read directly, and puts a message for the user in `problem` when that fails. findStream lists
 * the object's streams and takes a platform-name match at once. Otherwise it collects every stream
 * whose raw or display name fits, and accepts the result only when exactly one stream matched.
 * findVolumeStream answers nothing for paths that exist or do not split as a volume path, so the
 * caller can tell "not that form" from "that form, but failed". findStreamOnDevice passes the
 * device lookup's reason on, prefixed with the stream and path.
 */
#include "cli/StreamLookup.h"

#include <vector>

#include "engine/SidecarStreams.h"
#include "platform/FileSystem.h"
#include "platform/SidecarFile.h"
#include "platform/Translation.h"

namespace cli {

using platform::formatted;
using platform::groupedNumber;
using platform::translated;

namespace {

// The raw name for what the user typed: a display name such as "Zone.Identifier" becomes
// ":Zone.Identifier:$DATA"; a name that starts with ":" is raw already.
std::string rawStreamName(const std::string& name)
{
    // An empty name is not taken as raw: it becomes "::$DATA".
    if (!name.empty() && name.front() == ':')
        return name;
    return ":" + name + ":$DATA";
}

// The platform name names exactly one stream; a raw or display name names every spelling of
// that stream there is.
std::vector<TStreamRecord> streamsNamed(const std::string& objectPath, const std::string& name,
                                        bool withSidecars)
{
    TADSObject ads;
    // A listing that fails yields no streams, which findStream reports as not found.
    if (!ReadStreamsOf(objectPath, withSidecars || platform::isSidecarPlatformName(name), ads))
        return {};
    // A platform name picks one stream even when other streams share its raw or display name.
    for (const TStreamRecord& stream : ads.Streams)
        if (stream.PlatformName == name)
            return {stream};
    std::vector<TStreamRecord> named;
    // Raw and display name are tested in one condition, so a stream matching both is added once;
    // for "Zone.Identifier" both ":Zone.Identifier:$DATA" and the display name count.
    for (const TStreamRecord& stream : ads.Streams)
        if (stream.RawName == rawStreamName(name) || stream.Name == name)
            named.push_back(stream);
    return named;
}

}  // namespace

std::optional<TStreamRecord> findStream(const std::string& path, const std::string& name, bool withSidecars,
                                        std::string& problem)
{
    // The listing gets the path without a trailing separator, but the existence check below uses
    // the path as typed.
    const std::vector<TStreamRecord> named =
        streamsNamed(platform::withoutTrailingSeparator(path), name, withSidecars);
    if (named.size() == 1)
        return named.front();
    if (named.empty()) {
        // Separates a path that is not there at all from a stream that is missing or could not be
        // read.
        problem = !platform::directoryExists(path) && !platform::fileExists(path)
                      ? formatted("Nicht gefunden: %1", {path})
                      : formatted("Stream %1 von %2 nicht gefunden oder nicht lesbar", {name, path});
        return std::nullopt;
    }
    std::string names;
    // Lists the platform names so the user can repeat the command with one of them, e.g. "a, b".
    for (size_t i = 0; i < named.size(); ++i)
        names += (i > 0 ? ", " : "") + named[i].PlatformName;
    problem = formatted("Stream %1 gibt es bei %2 mehrfach: %3 (--stream mit einem dieser Namen wählt einen)",
                        {name, path, names});
    return std::nullopt;
}

std::optional<bool> findVolumeStream(const std::string& path, const std::optional<std::string>& name,
                                     VolumeStreamTarget& target, std::string& problem)
{
    // A real file or folder wins even when its name has the volume form.
    if (platform::fileExists(path) || platform::directoryExists(path))
        return std::nullopt;
    const std::optional<VolumePath> split = SplitVolumePath(path);
    if (!split)
        return std::nullopt;
    // Failing to open the object gives false with whatever `problem` OpenVolumeObject was handed.
    if (!OpenVolumeObject(*split, target.volume, target.entry, problem))
        return false;
    // Without a name the unnamed data is meant, which a folder does not have.
    if (!name) {
        if (target.entry.isDirectory) {
            problem =
                formatted("Ist ein Ordner: %1 (--stream NAME gibt einen Stream des Ordners aus)", {path});
            return false;
        }
        target.stream.clear();
        return true;
    }
    const platform::ntfs::Stream* stream = FindVolumeStream(target.entry, *name);
    if (!stream) {
        problem = formatted("Stream %1 von %2 nicht gefunden oder nicht lesbar", {*name, path});
        return false;
    }
    // Keeps the entry's own stream name, not the text the user typed.
    target.stream = stream->name;
    return true;
}

bool findStreamOnDevice(const std::string& path, const TStreamRecord& stream, VolumeStreamTarget& target,
                        std::string& problem)
{
    std::string reason;
    if (FindStreamOnDevice(path, stream, target.volume, target.entry.ref, target.stream, reason))
        return true;
    problem = formatted("Stream %1 von %2: %3", {stream.Name, path, reason});
    return false;
}

}  // namespace cli
