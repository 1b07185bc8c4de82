#include "cli/DumpCommand.h"

#include <vector>

#include "engine/ads.h"
#include "hexdump/DumpSource.h"
#include "hexdump/HexLayout.h"
#include "platform/FileSystem.h"
#include "tools/qenTools.h"

namespace cli {

namespace {

// The raw name for what the user typed: a display name such as "Zone.Identifier" becomes
// ":Zone.Identifier:$DATA"; a name that starts with ":" is raw already.
std::string rawStreamName(const std::string& name)
{
    if (!name.empty() && name.front() == ':')
        return name;
    return ":" + name + ":$DATA";
}

// The streams of the object that `name` names, from a listing of them: the platform name (on
// Linux the `user.` attribute) names exactly one; a raw or display name names every spelling of
// that stream there is.
std::vector<TStreamRecord> streamsNamed(const std::string& objectPath, const std::string& name)
{
    TADSObject ads;
    if (!ads.ReadStreams(objectPath))
        return {};
    for (const TStreamRecord& stream : ads.Streams)
        if (stream.PlatformName == name)
            return {stream};
    std::vector<TStreamRecord> named;
    for (const TStreamRecord& stream : ads.Streams)
        if (stream.RawName == rawStreamName(name) || stream.Name == name)
            named.push_back(stream);
    return named;
}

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

std::string ambiguity(const CliOptions& o, const std::vector<TStreamRecord>& streams)
{
    std::string text = "Stream " + EscapeControlChars(*o.streamName) + " gibt es bei "
                       + EscapeControlChars(o.dumpPath) + " mehrfach: ";
    for (size_t i = 0; i < streams.size(); ++i)
        text += (i > 0 ? ", " : "") + EscapeControlChars(streams[i].PlatformName);
    return text + " (--stream mit einem dieser Namen wählt einen)";
}

}  // namespace

int runDump(const CliOptions& options, std::ostream& out, std::ostream& err)
{
    std::string streamPlatformName;
    if (options.streamName) {
        const std::vector<TStreamRecord> named =
            streamsNamed(platform::withoutTrailingSeparator(options.dumpPath), *options.streamName);
        if (named.size() > 1) {
            err << "qenads-cli: " << ambiguity(options, named) << '\n';
            return 2;
        }
        if (named.empty()) {
            err << "qenads-cli: " << readProblem(options, platform::ReadResult::Failed) << '\n';
            return 2;
        }
        streamPlatformName = named.front().PlatformName;
    }
    std::vector<unsigned char> data;
    const platform::ReadResult result =
        hexdump::readDumpBytes(options.dumpPath, streamPlatformName, data, dumpLimit);
    if (result != platform::ReadResult::Ok && result != platform::ReadResult::Truncated) {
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
