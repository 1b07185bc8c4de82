/*
 * Turns --dump into a hex dump on out and a byte count on err. runDump first tries the path as a
 * stream of a volume read directly, then, with --stream, looks the stream up by name and sends one
 * whose size is unknown to the device, and otherwise reads the file through readDumpBytes. Each
 * route that reads ends in writeDumpAndCount. Each failure is written to err with the program
 * prefix and returns 2.
 */
#include "cli/DumpCommand.h"

#include <vector>

#include "cli/StreamLookup.h"
#include "cli/TerminalText.h"
#include "hexdump/DumpSource.h"
#include "hexdump/HexLayout.h"
#include "platform/FileSystem.h"
#include "platform/Translation.h"

namespace cli {

using platform::formatted;
using platform::groupedNumber;
using platform::translated;

namespace {

std::string readProblem(const CliOptions& o, platform::ReadResult result)
{
    const std::string& path = o.dumpPath;
    const std::string stream = o.streamName.value_or(std::string());
    if (result == platform::ReadResult::InUse)
        return o.streamName
                   ? formatted("Stream %1 von %2: wird von einem anderen Programm verwendet und kann nicht "
                               "gelesen werden",
                               {stream, path})
                   : formatted("%1: wird von einem anderen Programm verwendet und kann nicht gelesen werden",
                               {path});
    // Checked after InUse, so a locked file is still reported as in use rather than as missing.
    if (!platform::directoryExists(o.dumpPath) && !platform::fileExists(o.dumpPath))
        return formatted("Nicht gefunden: %1", {path});
    if (o.streamName && result == platform::ReadResult::TooLarge)
        return formatted("Stream %1 von %2: %3", {stream, path, translated(platform::StreamTooLargeText)});
    if (o.streamName)
        return formatted("Stream %1 von %2 nicht gefunden oder nicht lesbar", {stream, path});
    // Reached only without --stream, so a folder given alone gets the hint to name one of its
    // streams.
    if (platform::directoryExists(o.dumpPath))
        return formatted("Ist ein Ordner: %1 (--stream NAME gibt einen Stream des Ordners aus)", {path});
    return formatted("Keine lesbare Datei: %1", {path});
}

void writeDumpAndCount(std::ostream& out, std::ostream& err, const std::vector<unsigned char>& data,
                       platform::ReadResult result)
{
    hexdump::writeDump(out, data);
    // Flushed before anything goes to err, so that on a shared terminal the count comes after the
    // dump and not inside it.
    out.flush();

    const std::string shown = groupedNumber(static_cast<int64_t>(data.size()));
    // Truncated means data holds the first dumpLimit bytes, so the message names 16777216 (16 MiB)
    // as the cut point.
    if (result == platform::ReadResult::Truncated)
        err << formatted("%1 Bytes ausgegeben; der Inhalt ist größer und wurde nach %2 Bytes abgeschnitten",
                         {shown, groupedNumber(static_cast<int64_t>(dumpLimit))});
    else
        err << formatted("%1 Bytes", {shown});
    err << lineEnd;
}

// The dump of an object in a volume read directly (IMAGE@OFFSET//PATH).
int dumpFromVolume(const VolumeStreamTarget& target, const CliOptions& options, std::ostream& out,
                   std::ostream& err)
{
    std::vector<unsigned char> data;
    std::string error;
    // readAll stops at dumpLimit just as the file route does, so both routes report truncation the
    // same way.
    const platform::ReadResult result =
        target.volume->Reader->readAll(target.entry.ref, target.stream, dumpLimit, data, error);
    if (!platform::readSucceeded(result)) {
        err << "qenads-cli: " << options.dumpPath << ": " << error << lineEnd;
        return 2;
    }
    writeDumpAndCount(out, err, data, result);
    return 0;
}

}  // namespace

int runDump(const CliOptions& options, std::ostream& out, std::ostream& err)
{
    VolumeStreamTarget target;
    std::string volumeProblem;
    // An empty result means the path is not a volume path and the file route follows; false means
    // it is one but the object or stream was not found, and volumeProblem says why.
    if (const std::optional<bool> found =
            findVolumeStream(options.dumpPath, options.streamName, target, volumeProblem)) {
        if (!*found) {
            err << "qenads-cli: " << volumeProblem << lineEnd;
            return 2;
        }
        return dumpFromVolume(target, options, out, err);
    }
    std::string streamPlatformName;
    if (options.streamName) {
        std::string problem;
        const std::optional<TStreamRecord> stream =
            findStream(options.dumpPath, *options.streamName, options.sidecars, problem);
        if (!stream) {
            err << "qenads-cli: " << problem << lineEnd;
            return 2;
        }
        // ntfs-3g: what the attribute interface cannot read comes from the device.
        if (!stream->SizeKnown()) {
            // This fills target, so the stream is read through the volume route like an
            // IMAGE@OFFSET path.
            if (!findStreamOnDevice(options.dumpPath, *stream, target, problem)) {
                err << "qenads-cli: " << problem << lineEnd;
                return 2;
            }
            return dumpFromVolume(target, options, out, err);
        }
        // Without --stream this name stays empty, and readDumpBytes gets the file's own content.
        streamPlatformName = stream->PlatformName;
    }
    std::vector<unsigned char> data;
    const platform::ReadResult result =
        hexdump::readDumpBytes(options.dumpPath, streamPlatformName, data, dumpLimit);
    if (!platform::readSucceeded(result)) {
        err << "qenads-cli: " << readProblem(options, result) << lineEnd;
        return 2;
    }

    writeDumpAndCount(out, err, data, result);
    return 0;
}

}  // namespace cli
