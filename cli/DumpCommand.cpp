#include "cli/DumpCommand.h"

#include <algorithm>
#include <span>
#include <vector>

#include "engine/ads.h"
#include "hexdump/HexLayout.h"
#include "platform/FileSystem.h"
#include "platform/NamedStream.h"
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
    if (o.streamName)
        return "Stream " + EscapeControlChars(*o.streamName) + " von " + path
               + " nicht gefunden oder nicht lesbar";
    if (platform::directoryExists(o.dumpPath))
        return "Ist ein Ordner: " + path + " (--stream NAME gibt einen Stream des Ordners aus)";
    return "Keine lesbare Datei: " + path;
}

}  // namespace

std::string rawStreamName(const std::string& name)
{
    if (!name.empty() && name.front() == ':')
        return name;
    return ":" + name + ":$DATA";
}

int runDump(const CliOptions& options, std::ostream& out, std::ostream& err)
{
    std::vector<unsigned char> data;
    const platform::ReadResult result =
        options.streamName
            ? platform::readNamedStream(options.dumpPath, rawStreamName(*options.streamName), data, dumpLimit)
            : platform::readFileContent(options.dumpPath, data, dumpLimit);
    if (result != platform::ReadResult::Ok && result != platform::ReadResult::Truncated) {
        err << "qenads-cli: " << readProblem(options, result) << '\n';
        return 2;
    }

    const std::span<const unsigned char> bytes(data);
    for (size_t offset = 0; offset < bytes.size(); offset += hexdump::maxBytesPerRow) {
        const size_t length = std::min<size_t>(hexdump::maxBytesPerRow, bytes.size() - offset);
        out << hexdump::dumpLine(bytes.subspan(offset, length), offset) << '\n';
    }
    out.flush();

    err << Int64ToDottedStr(static_cast<int64_t>(bytes.size())) << " Bytes";
    if (result == platform::ReadResult::Truncated)
        err << " ausgegeben; der Inhalt ist größer und wurde nach "
            << Int64ToDottedStr(static_cast<int64_t>(dumpLimit)) << " Bytes abgeschnitten";
    err << '\n';
    return 0;
}

}  // namespace cli
