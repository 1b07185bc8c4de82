// One result entry as a JSON object, the shape of `qenads-cli --json` and of the window's JSON
// Lines export: written here once for both.
#pragma once

#include <string>

#include "engine/FileOrigin.h"
#include "engine/mfsADS.h"

namespace report {

// {"path":…,"isFolder":…,"date":…,"size":…,"attributes":…,"attrText":…,"streams":[{"name":…,
// "rawName":…,"platformName":…,"size":…,"streamId":…,"type":…},…]} on one line, no line end. The
// date is the list's text ("dd.mm.yyyy hh:mm"), null when the file's time is not known. A
// stream size the platform cannot tell is null, with "sizeAbove":65536 beside it; an entry whose
// streams could not all be listed has "streamsIncomplete":true after its streams. With an origin
// also "origin":{"zoneId":…,"zone":…,"hostUrl":…,"referrerUrl":…} (null for what the marks do not
// tell) and "otherKeys":{…} when the Zone.Identifier has further keys. Reads the entry only, so
// that it may be written while the result list shows the same entry on another thread.
std::string entryJson(const TFileObject& entry, const FileOrigin* origin = nullptr);

}  // namespace report
