// One result entry as a line of output: the result list's five column texts separated by tabs,
// or one JSON object (JSON Lines). Both make the entry's size and attribute texts on first use,
// as the result list does.
#pragma once

#include <string>

#include "engine/mfsADS.h"

namespace cli {

// FileName, DateText, SizeText, AttrText and the streams text, separated by one tab; control
// characters in the path written as "#%d". No line end.
std::string entryLine(TFileObject& entry);

// {"path":…,"isFolder":…,"date":…,"size":…,"attributes":…,"attrText":…,"streams":[{"name":…,
// "rawName":…,"size":…,"streamId":…,"type":…},…]} on one line, no line end.
std::string entryJson(TFileObject& entry);

}  // namespace cli
