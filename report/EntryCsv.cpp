#include "report/EntryCsv.h"

#include "engine/DateValue.h"
#include "platform/Text.h"

namespace report {

namespace {

// What makes a spreadsheet take a cell for a formula when it starts the cell.
constexpr std::string_view FormulaStarts = "=+-@\t\r";

// An apostrophe before each part of the text that a spreadsheet could take for a formula: the
// text's start, and the start of every part after a `,` or a `;`, because a program that splits
// rows at `;` (as German spreadsheets do) and meets a quoted cell in mid-field makes a cell of
// each `;`-separated part, and one that splits at `,` does the same with a cell quoted for it.
// Quotes in front of such a part do not hide it: a reader may take them for quoting.
std::string guardedAgainstFormulas(std::string text)
{
    for (size_t partStart = 0; partStart < text.size();) {
        size_t first = partStart;
        while (first < text.size() && text[first] == '"')
            ++first;
        if (first < text.size() && FormulaStarts.find(text[first]) != std::string_view::npos)
            text.insert(first, 1, '\'');
        const size_t separator = text.find_first_of(",;", first);
        if (separator == std::string::npos)
            break;
        partStart = separator + 1;
    }
    return text;
}

// One text field: guarded against formulas and always quoted, so that no reader splits it.
std::string textField(std::string_view bytes)
{
    std::string quoted = "\"";
    for (const char c : guardedAgainstFormulas(platform::withReplacementChars(bytes))) {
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

std::string csvStart() { return "\xEF\xBB\xBFPfad,Datum,Größe,Attribute,Stream,Streamgröße,Zone"; }

std::vector<std::string> entryCsvRows(const TFileObject& entry, const FileOrigin* origin)
{
    const std::string entryFields = textField(entry.FileName) + ',' + textField(FormatIsoDateText(entry.Date))
                                    + ',' + std::to_string(entry.Size) + ','
                                    + textField(attributeLetters(entry.Attributes)) + ',';
    const std::string zoneField = origin && origin->ZoneId ? std::to_string(*origin->ZoneId) : "";
    std::vector<std::string> rows;
    for (const TStreamRecord& stream : entry.Streams)
        rows.push_back(entryFields + textField(stream.Name) + ','
                       + (stream.SizeKnown() ? std::to_string(stream.Size) : std::string()) + ','
                       + zoneField);
    if (entry.Streams.empty())  // an entry whose streams are all gone keeps its row
        rows.push_back(entryFields + textField("") + ",," + zoneField);
    return rows;
}

}  // namespace report
