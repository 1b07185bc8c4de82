#include "cli/EntryFormat.h"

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

std::string originColumn(const FileOrigin* origin)
{
    if (!origin)
        return {};
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (origin->ZoneId) {
        const std::string_view name = ZoneName(*origin->ZoneId);
        add("Zone " + std::to_string(*origin->ZoneId) + (name.empty() ? "" : " (" + std::string(name) + ")"));
    }
    if (!origin->HostUrl.empty())
        add("Quelle: " + EscapeControlChars(origin->HostUrl));
    if (!origin->ReferrerUrl.empty())
        add("Verweis: " + EscapeControlChars(origin->ReferrerUrl));
    return text;
}

}  // namespace cli
