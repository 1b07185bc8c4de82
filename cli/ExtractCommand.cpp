/*
 * Copies a named stream's bytes to a file or to standard output. runExtract finds the stream
 * either in a volume read directly or by name beside the file, and sends a stream of unknown size
 * to the device route. It then picks the writer by --output: "-" streams the bytes, anything else
 * goes through SaveVolumeStream or SaveStream. Stdout carries only the stream's bytes; counts and
 * messages go to err. Each failure returns 2.
 */
#include "cli/ExtractCommand.h"

#include "cli/StreamLookup.h"
#include "cli/TerminalText.h"
#include "engine/StreamActions.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/NamedStream.h"
#include "platform/Translation.h"

namespace cli {

using platform::formatted;
using platform::groupedNumber;
using platform::translated;

namespace {

// Raw bytes to standard output; false, with the reason, when the stream cannot be read whole
// (what came before the failure has been written) or the output fails.
bool writeToOutput(const platform::ObjectBeneath& object, const TStreamRecord& stream, std::ostream& out,
                   int64_t& written, std::string& error)
{
    // Binary mode keeps line-end translation from changing the stream's bytes on platforms that
    // have it.
    platform::useBinaryStdout();
    const auto sink = [&](std::span<const unsigned char> bytes) {
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // The bytes are counted before the state check, so written includes a chunk whose write
        // failed.
        written += static_cast<int64_t>(bytes.size());
        // Sets the output error only here, so the message tells a full output apart from a read
        // failure reported by copyNamedStream.
        if (!out)
            error = translated("Die Standardausgabe nimmt nichts mehr an");
        return static_cast<bool>(out);
    };
    if (!platform::copyNamedStream(object, stream.PlatformName, sink, error))
        return false;
    if (!out.flush()) {
        error = translated("Die Standardausgabe nimmt nichts mehr an");
        return false;
    }
    return true;
}

// The same for a stream of a volume read directly, read in pieces.
bool writeVolumeStreamToOutput(const VolumeStreamTarget& target, std::ostream& out, int64_t& written,
                               std::string& error)
{
    platform::useBinaryStdout();
    std::vector<unsigned char> bytes;
    // Reads up to 1 MiB at each offset and moves on by what came back. A 2.5 MiB stream is read at
    // 0, 1048576 and 2097152, and the empty read at 2621440 ends the loop.
    for (uint64_t offset = 0;; offset += bytes.size()) {
        // Any result other than Ok ends the copy with false.
        if (target.volume->Reader->read(target.entry.ref, target.stream, offset, 1 << 20, bytes, error)
            != platform::ReadResult::Ok)
            return false;
        if (bytes.empty())
            break;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        written += static_cast<int64_t>(bytes.size());
        if (!out) {
            error = translated("Die Standardausgabe nimmt nichts mehr an");
            return false;
        }
    }
    if (!out.flush()) {
        error = translated("Die Standardausgabe nimmt nichts mehr an");
        return false;
    }
    return true;
}

}  // namespace

int runExtract(const CliOptions& options, std::ostream& out, std::ostream& err)
{
    VolumeStreamTarget target;
    std::string problem;
    // Empty: not a volume path. False: a volume path whose object or stream was not found, with
    // problem saying why. True: target is filled.
    std::optional<bool> inVolume = findVolumeStream(options.extractPath, options.streamName, target, problem);
    if (inVolume && !*inVolume) {
        err << "qenads-cli: " << problem << lineEnd;
        return 2;
    }
    const std::optional<TStreamRecord> found =
        inVolume ? std::nullopt
                 : findStream(options.extractPath, *options.streamName, options.sidecars, problem);
    if (!inVolume && !found) {
        err << "qenads-cli: " << problem << lineEnd;
        return 2;
    }
    // ntfs-3g: what the attribute interface cannot read comes from the device.
    if (found && !found->SizeKnown()) {
        if (!findStreamOnDevice(options.extractPath, *found, target, problem)) {
            err << "qenads-cli: " << problem << lineEnd;
            return 2;
        }
        // From here on the device route is used, so both output branches below read through
        // target.
        inVolume = true;
    }
    // Built on every route, but used only when inVolume is false.
    const platform::ObjectBeneath object(platform::withoutTrailingSeparator(options.extractPath));
    const std::string& stream = *options.streamName;
    const std::string& path = options.extractPath;
    std::string error;
    // This relies on --output having been given. "-" means standard output.
    if (*options.outputPath == "-") {
        int64_t written = 0;
        const bool whole = inVolume ? writeVolumeStreamToOutput(target, out, written, error)
                                    : writeToOutput(object, *found, out, written, error);
        if (!whole) {
            err << "qenads-cli: "
                << formatted("Stream %1 von %2 nicht vollständig ausgegeben: %3", {stream, path, error})
                << lineEnd;
            return 2;
        }
        // The count goes to err so that stdout holds nothing but the stream's bytes.
        err << formatted("%1 Bytes", {groupedNumber(written)}) << lineEnd;
        return 0;
    }
    const bool saved =
        inVolume ? SaveVolumeStream(*target.volume, target.entry.ref, target.stream, *options.outputPath,
                                    options.overwrite, error)
                 : SaveStream(object, found->PlatformName, *options.outputPath, options.overwrite, error);
    if (!saved) {
        err << "qenads-cli: "
            << formatted("Stream %1 von %2 nicht gespeichert in %3: %4",
                         {stream, path, *options.outputPath, error})
            << lineEnd;
        return 2;
    }
    err << formatted("Stream %1 von %2 gespeichert in %3", {stream, path, *options.outputPath}) << lineEnd;
    return 0;
}

}  // namespace cli
