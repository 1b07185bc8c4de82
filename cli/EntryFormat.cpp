#include "cli/EntryFormat.h"

#include "engine/DateValue.h"
#include "engine/ads.h"
#include "platform/Translation.h"
#include "tools/qenTools.h"

namespace cli {

using platform::formatted;
using platform::translated;

std::string entryLine(TFileObject& entry)
{
    entry.MakeDisplayTexts();
    std::string line = EscapeControlChars(entry.FileName);
    // The entry's own texts are the German ones the window shows; English readers get their
    // date order and digit grouping.
    const bool english = platform::textLanguage() == platform::UserLanguage::English;
    const std::string date = !IsKnownDate(entry.Date) ? translated("unbekannt")
                             : english                ? FormatIsoDateText(entry.Date)
                                                      : std::string(entry.DateText.view());
    const std::string size =
        english ? platform::groupedNumber(entry.Size) : std::string(entry.SizeText.view());
    for (std::string_view field : {std::string_view(date), std::string_view(size), entry.AttrText.view()}) {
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
        const std::string zone = std::to_string(*origin->ZoneId);
        add(name.empty() ? formatted("Zone %1", {zone})
                         : formatted("Zone %1 (%2)", {zone, translated(name)}));
    }
    if (!origin->HostUrl.empty())
        add(formatted("Quelle: %1", {EscapeControlChars(origin->HostUrl)}));
    if (!origin->ReferrerUrl.empty())
        add(formatted("Verweis: %1", {EscapeControlChars(origin->ReferrerUrl)}));
    return text;
}

}  // namespace cli
