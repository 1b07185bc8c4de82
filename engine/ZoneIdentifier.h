// Removing the Zone.Identifier stream that browsers attach to downloads.
#pragma once

#include <string>

#include "engine/mfsADS.h"

// The raw name of the stream.
inline const std::string ZoneIdentifierStream = ":Zone.Identifier:$DATA";

enum class ZoneRemoval { NotPresent, Removed, Failed };

// Removes the entry's first stream named exactly ":Zone.Identifier:$DATA", lifting a read-only
// state for the moment. The store entry itself is not changed. On failure `error` says why.
ZoneRemoval RemoveZoneIdentifier(const TFileObject& entry, std::string& error);
