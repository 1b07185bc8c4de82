// One result entry as a line of the text output: the result list's five column texts (made on
// first use, as the result list does), and on request the origin column. The JSON and CSV output
// are written by report/.
#pragma once

#include <ostream>
#include <string>

#include "engine/FileOrigin.h"
#include "engine/mfsADS.h"

namespace cli {

// FileName, DateText, SizeText, AttrText and the streams text, separated by fieldBreak
// (TerminalText.h); no line end. A date that is not known shows as "unbekannt". With `withOrigin`
// the origin column follows: "Zone 3 (Internet); Quelle: URL; Verweis: URL" with the parts the
// origin has, empty without one.
void writeEntryLine(std::ostream& out, TFileObject& entry, bool withOrigin, const FileOrigin* origin);

}  // namespace cli
