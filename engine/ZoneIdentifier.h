// Removing the Zone.Identifier stream that browsers attach to downloads.
#pragma once

#include <string>

#include "engine/FileObject.h"

enum class ZoneRemoval { NotPresent, Removed, Failed };

// Whether the stream is a Zone.Identifier, as RemoveZoneIdentifier takes them.
bool IsZoneIdentifier(const TStreamRecord& stream);
// Whether the entry carries one.
bool CarriesZoneIdentifier(const TFileObject& entry);

// Removes every stream of the entry named Zone.Identifier in any case, as NTFS compares stream
// names and as the origin is read (OriginMarkOf), each by the platform name it was listed under (on
// POSIX `user.Zone.Identifier`, `user.zone.identifier` and Samba's
// `user.DosStream.Zone.Identifier:$DATA` may all be there), lifting a read-only state for the
// moment; the object is reached as TFileObject::Object says. The file's main data and its other
// streams are never touched, and the store entry is not changed. Failed when any of them could
// not be removed; `error` then says why.
ZoneRemoval RemoveZoneIdentifier(const TFileObject& entry, std::string& error);
