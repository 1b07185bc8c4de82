#include "engine/ZoneIdentifier.h"

#include "platform/NamedStream.h"

ZoneRemoval RemoveZoneIdentifier(const TFileObject& entry, std::string& error)
{
    for (const TStreamRecord& stream : entry.Streams) {
        if (stream.RawName != ZoneIdentifierStream)
            continue;
        return platform::deleteNamedStream(entry.ObjectPath(), stream.RawName,
                                           static_cast<uint32_t>(entry.Attributes), error)
                   ? ZoneRemoval::Removed
                   : ZoneRemoval::Failed;
    }
    return ZoneRemoval::NotPresent;
}
