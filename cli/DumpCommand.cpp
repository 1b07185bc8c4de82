#include "cli/DumpCommand.h"

#include <vector>

#include "cli/StreamLookup.h"
#include "hexdump/DumpSource.h"
#include "hexdump/HexLayout.h"
#include "platform/FileSystem.h"
#include "tools/qenTools.h"

namespace cli {

namespace {

std::string readProblem(const CliOptions& o, platform::ReadResult result)
{
    const std::string path = EscapeControlChars(o.dumpPath);
    if (result == platform::ReadResult::InUse)
        return (o.streamName ? "Stream " + EscapeControlChars(*o.streamName) + " von " + path : path)
               + ": wird von einem anderen Programm verwendet und kann nicht gelesen werden";
    if (!platform::directoryExists(o.dumpPath) && !platform::fileExists(o.dumpPath))
        return "Nicht gefunden: " + path;
    if (o.streamName && result == platform::ReadResult::TooLarge)
        return "Stream " + EscapeControlChars(*o.streamName) + " von " + path + ": "
               + platform::StreamTooLargeText;
    if (o.streamName)
        return "Stream " + EscapeControlChars(*o.streamName) + " von " + path
               + " nicht gefunden oder nicht lesbar";
    if (platform::directoryExists(o.dumpPath))
        return "Ist ein Ordner: " + path + " (--stream NAME gibt einen Stream des Ordners aus)";
    return "Keine lesbare Datei: " + path;
}

}  // namespace

int runDump(const CliOptions& options, std::ostream& out, std::ostream& err)
{
    std::string streamPlatformName;
    if (options.streamName) {
        std::string problem;
        const std::optional<TStreamRecord> stream =
            findStream(options.dumpPath, *options.streamName, options.sidecars, problem);
        if (!stream) {
            err << "qenads-cli: " << problem << '\n';
            return 2;
        }
        streamPlatformName = stream->PlatformName;
    }
    std::vector<unsigned char> data;
    const platform::ReadResult result =
        hexdump::readDumpBytes(options.dumpPath, streamPlatformName, data, dumpLimit);
    if (!platform::readSucceeded(result)) {
        err << "qenads-cli: " << readProblem(options, result) << '\n';
        return 2;
    }

    hexdump::writeDump(out, data);
    out.flush();

    err << Int64ToDottedStr(static_cast<int64_t>(data.size())) << " Bytes";
    if (result == platform::ReadResult::Truncated)
        err << " ausgegeben; der Inhalt ist größer und wurde nach "
            << Int64ToDottedStr(static_cast<int64_t>(dumpLimit)) << " Bytes abgeschnitten";
    err << '\n';
    return 0;
}

}  // namespace cli
