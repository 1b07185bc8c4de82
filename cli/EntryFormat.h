// One result entry as a line of the text output: the result list's five column texts separated
// by tabs (made on first use, as the result list does), and on request the origin column. The
// JSON and CSV output are written by report/.
#pragma once

#include <string>

#include "engine/FileOrigin.h"
#include "engine/mfsADS.h"

namespace cli {

// FileName, DateText ("unbekannt" for a date that is not known), SizeText, AttrText and the
// streams text, separated by one tab; control characters in the path written as "#%d". No line
// end.
std::string entryLine(TFileObject& entry);

// "Zone 3 (Internet); Quelle: URL; Verweis: URL" with the parts the origin has; empty without
// one. Control characters as in the path, so the line stays one line.
std::string originColumn(const FileOrigin* origin);

}  // namespace cli
