#include "report/EntryCsv.h"

#include <cstdio>

#include "engine/DateValue.h"
#include "platform/Text.h"

namespace report {

namespace {

// One text field: guarded against formulas, quoted where it must be.
std::string textField(std::string_view bytes)
{
    std::string text = platform::withReplacementChars(bytes);
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        text.insert(text.begin(), '\'');
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string attributeLetters(int32_t attributes)
{
    std::string letters;
    for (const char c : AttributeText(attributes))
        if (c != '-' && c != ' ')
            letters += c;
    return letters;
}

}  // namespace

std::string csvStart() { return "\xEF\xBB\xBFPfad,Datum,Größe,Attribute,Stream,Streamgröße,Zone\r\n"; }

std::string entryCsvRows(const TFileObject& entry, const FileOrigin* origin)
{
    const std::string entryFields = textField(entry.FileName) + ',' + textField(FormatIsoDateText(entry.Date))
                                    + ',' + std::to_string(entry.Size) + ','
                                    + textField(attributeLetters(entry.Attributes)) + ',';
    const std::string zoneField = origin && origin->ZoneId ? std::to_string(*origin->ZoneId) : "";
    std::string rows;
    for (const TStreamRecord& stream : entry.Streams)
        rows += entryFields + textField(stream.Name) + ','
                + (stream.SizeKnown() ? std::to_string(stream.Size) : std::string()) + ',' + zoneField
                + "\r\n";
    if (entry.Streams.empty())  // an entry whose streams are all gone keeps its row
        rows += entryFields + ",," + zoneField + "\r\n";
    return rows;
}

}  // namespace report
