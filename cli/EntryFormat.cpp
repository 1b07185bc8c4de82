#include "cli/EntryFormat.h"

#include "cli/JsonText.h"
#include "engine/ads.h"
#include "tools/qenTools.h"

namespace cli {

std::string entryLine(TFileObject& entry)
{
    entry.MakeDisplayTexts();
    std::string line = EscapeControlChars(entry.FileName);
    for (std::string_view field : {entry.DateText.view(), entry.SizeText.view(), entry.AttrText.view()}) {
        line += '\t';
        line += field;
    }
    line += '\t';
    line += entry.StreamsText();
    return line;
}

std::string entryJson(TFileObject& entry)
{
    entry.MakeDisplayTexts();
    std::string json = "{\"path\":";
    appendJsonString(json, entry.FileName);
    json += ",\"isFolder\":";
    json += entry.IsFolder ? "true" : "false";
    json += ",\"date\":";
    appendJsonString(json, entry.DateText.view());
    json += ",\"size\":" + std::to_string(entry.Size);
    json += ",\"attributes\":" + std::to_string(entry.Attributes);
    json += ",\"attrText\":";
    appendJsonString(json, entry.AttrText.view());
    json += ",\"streams\":[";
    bool first = true;
    for (const TStreamRecord& stream : entry.Streams) {
        json += first ? "{\"name\":" : ",{\"name\":";
        first = false;
        appendJsonString(json, stream.Name);
        json += ",\"rawName\":";
        appendJsonString(json, stream.RawName);
        json += ",\"platformName\":";
        appendJsonString(json, stream.PlatformName);
        json += ",\"size\":" + std::to_string(stream.Size);
        json += ",\"streamId\":" + std::to_string(stream.StreamId);
        json += ",\"type\":";
        appendJsonString(json, stream.TypeName);
        json += '}';
    }
    json += "]}";
    return json;
}

}  // namespace cli
