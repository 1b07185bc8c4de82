/*
 * Builds one entry's JSON object by appending to a single string: entryJson writes the fixed
 * members, then the streams array, then the volume and origin members only when they apply. Every
 * text value goes through appendJsonString, and appendTextOrNull turns empty text into null. Each
 * helper writes its own leading comma, so the members come out in a fixed order with no stray
 * separators.
 */
#include "report/EntryJson.h"

#include "engine/DateValue.h"
#include "engine/DirectVolume.h"
#include "report/JsonText.h"

namespace report {

namespace {

void appendTextOrNull(std::string& json, std::string_view text)
{
    // Empty text stands for "not told", so a missing URL or zone name is written as null and never
    // as "".
    if (text.empty())
        json += "null";
    else
        appendJsonString(json, text);
}

// Where a hit read from a volume directly lies there: the image or device, the volume in it, the
// path inside it and its MFT record.
void appendVolume(std::string& json, const TFileObject& entry)
{
    // Expects entry.Volume and its Reader to be set; entryJson calls this only for entries where
    // IsReadOnlyHere holds.
    const platform::ntfs::VolumeLocation& location = entry.Volume->Reader->location();
    json += ",\"volume\":{\"path\":";
    appendJsonString(json, location.path);
    json += ",\"offset\":" + std::to_string(location.offset);
    json += ",\"partition\":" + std::to_string(location.partition);
    // These literals also close the "volume" object, so the members after it belong to the entry
    // object again.
    json += location.device ? ",\"kind\":\"device\"}" : ",\"kind\":\"image\"}";
    json += ",\"pathInVolume\":";
    appendJsonString(json, PathInVolume(entry));
    json += ",\"mftRecord\":" + std::to_string(entry.VolumeRef.record);
    json += ",\"mftSequence\":" + std::to_string(entry.VolumeRef.sequence);
}

void appendOrigin(std::string& json, const FileOrigin& origin)
{
    json += ",\"origin\":{\"zoneId\":";
    // Both "zoneId" and "zone" depend on ZoneId, so an origin without one has null in both.
    json += origin.ZoneId ? std::to_string(*origin.ZoneId) : "null";
    json += ",\"zone\":";
    appendTextOrNull(json, origin.ZoneId ? ZoneName(*origin.ZoneId) : std::string_view());
    json += ",\"hostUrl\":";
    appendTextOrNull(json, origin.HostUrl);
    json += ",\"referrerUrl\":";
    appendTextOrNull(json, origin.ReferrerUrl);
    // With no further keys the "otherKeys" member is left out entirely, not written as {}.
    if (!origin.OtherKeys.empty()) {
        // The parser keeps one value per key, so the members' names are unique.
        json += ",\"otherKeys\":{";
        for (size_t i = 0; i < origin.OtherKeys.size(); ++i) {
            if (i > 0)
                json += ',';
            appendJsonString(json, origin.OtherKeys[i].first);
            json += ':';
            appendJsonString(json, origin.OtherKeys[i].second);
        }
        json += '}';
    }
    json += '}';
}

}  // namespace

std::string entryJson(const TFileObject& entry, const FileOrigin* origin)
{
    std::string json = "{\"path\":";
    appendJsonString(json, entry.FileName);
    json += ",\"isFolder\":";
    json += entry.IsFolder ? "true" : "false";
    json += ",\"date\":";
    // The date is the list's display text, and it is written only for a known date.
    if (IsKnownDate(entry.Date))
        appendJsonString(json, entry.DateText.view());
    else
        json += "null";
    json += ",\"size\":" + std::to_string(entry.Size);
    json += ",\"attributes\":" + std::to_string(entry.Attributes);
    json += ",\"attrText\":";
    appendJsonString(json, AttributeText(entry.Attributes));
    json += ",\"streams\":[";
    // The flag puts a comma before every stream but the first; an entry with no streams gets
    // "streams":[].
    bool first = true;
    for (const TStreamRecord& stream : entry.Streams) {
        json += first ? "{\"name\":" : ",{\"name\":";
        first = false;
        appendJsonString(json, stream.Name);
        json += ",\"rawName\":";
        appendJsonString(json, stream.RawName);
        json += ",\"platformName\":";
        appendJsonString(json, stream.PlatformName);
        // For an unknown size, "sizeAbove" carries LargestKnownStreamSize, the bound the platform
        // could still measure.
        if (stream.SizeKnown())
            json += ",\"size\":" + std::to_string(stream.Size);
        else
            json += ",\"size\":null,\"sizeAbove\":" + std::to_string(LargestKnownStreamSize);
        json += ",\"streamId\":" + std::to_string(stream.StreamId);
        json += ",\"type\":";
        appendJsonString(json, stream.TypeName);
        json += '}';
    }
    json += ']';
    // The member appears only when true; readers must treat its absence as false.
    if (entry.StreamsIncomplete)
        json += ",\"streamsIncomplete\":true";
    if (IsReadOnlyHere(entry))
        appendVolume(json, entry);
    if (origin)
        appendOrigin(json, *origin);
    // The entry's closing brace comes after the optional members, so they always stay inside the
    // object.
    json += '}';
    return json;
}

}  // namespace report
