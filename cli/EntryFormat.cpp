/*
 * Writes one result entry as a text line. writeEntryLine first makes the entry's display texts.
 * For English readers it swaps the German date and size texts for an ISO date and a grouped
 * number. With withOrigin, it appends the text that originColumn builds from the zone, the source
 * and the referrer.
 */
#include "cli/EntryFormat.h"

#include "cli/TerminalText.h"
#include "engine/DateValue.h"
#include "platform/Translation.h"

namespace cli {

using platform::formatted;
using platform::translated;

namespace {

// The entry's own texts are the German ones the window shows; English readers get their date
// order and digit grouping.
std::string dateText(const TFileObject& entry, bool english)
{
    if (!IsKnownDate(entry.Date))
        return translated("unbekannt");
    // German readers get the entry's own DateText unchanged.
    return english ? FormatIsoDateText(entry.Date) : std::string(entry.DateText.view());
}

std::string originColumn(const FileOrigin* origin)
{
    if (!origin)
        return {};
    std::string text;
    // The separator goes only between parts, so an origin with just a zone gives "Zone 3
    // (Internet)" with no trailing "; ".
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    if (origin->ZoneId) {
        const std::string_view name = ZoneName(*origin->ZoneId);
        const std::string zone = std::to_string(*origin->ZoneId);
        // An empty zone name gives only the number, as "Zone 7".
        add(name.empty() ? formatted("Zone %1", {zone})
                         : formatted("Zone %1 (%2)", {zone, translated(name)}));
    }
    if (!origin->HostUrl.empty())
        add(formatted("Quelle: %1", {origin->HostUrl}));
    if (!origin->ReferrerUrl.empty())
        add(formatted("Verweis: %1", {origin->ReferrerUrl}));
    return text;
}

}  // namespace

void writeEntryLine(std::ostream& out, TFileObject& entry, bool withOrigin, const FileOrigin* origin)
{
    // Must come first: the size, attribute and date texts read below are made here on first use.
    entry.MakeDisplayTexts();
    const bool english = platform::textLanguage() == platform::UserLanguage::English;
    out << entry.FileName << fieldBreak << dateText(entry, english) << fieldBreak
        << (english ? platform::groupedNumber(entry.Size) : entry.SizeText.str()) << fieldBreak
        << entry.AttrText.view() << fieldBreak << entry.StreamsText();
    if (withOrigin)
        out << fieldBreak << originColumn(origin);
}

}  // namespace cli
