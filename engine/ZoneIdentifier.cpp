/*
 * Deletes the Zone.Identifier streams of an entry one at a time through the platform, leaves its
 * other streams alone, and folds the outcome of each deletion into one result and one joined error
 * text.
 */
#include "engine/ZoneIdentifier.h"

#include <algorithm>

#include "engine/DirectVolume.h"
#include "engine/FileOrigin.h"
#include "platform/NamedStream.h"

bool IsZoneIdentifier(const TStreamRecord& stream)
{
    return OriginMarkOf(stream) == OriginMark::ZoneIdentifier;
}

bool CarriesZoneIdentifier(const TFileObject& entry)
{
    return std::any_of(entry.Streams.begin(), entry.Streams.end(), IsZoneIdentifier);
}

ZoneRemoval RemoveZoneIdentifier(const TFileObject& entry, std::string& error)
{
    // On a volume that is read-only here, an entry without such a stream still counts as
    // NotPresent; only an entry that has one fails.
    if (IsReadOnlyHere(entry)) {
        if (!CarriesZoneIdentifier(entry))
            return ZoneRemoval::NotPresent;
        error = ReadOnlyVolumeNotice();
        return ZoneRemoval::Failed;
    }
    ZoneRemoval result = ZoneRemoval::NotPresent;
    std::string reasons;
    for (const TStreamRecord& stream : entry.Streams) {
        if (!IsZoneIdentifier(stream))
            continue;
        std::string reason;
        if (platform::deleteNamedStream(entry.Object(), stream.PlatformName, reason)) {
            // Removed never replaces Failed: one failed deletion makes the whole call fail,
            // whatever succeeds after it.
            if (result == ZoneRemoval::NotPresent)
                result = ZoneRemoval::Removed;
            continue;
        }
        result = ZoneRemoval::Failed;
        if (!reasons.empty())
            reasons += "; ";
        // With two spellings present, say which one stayed.
        reasons += stream.PlatformName == stream.RawName ? reason : stream.PlatformName + ": " + reason;
    }
    if (result == ZoneRemoval::Failed)
        error = reasons;
    return result;
}
