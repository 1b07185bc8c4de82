// JSON strings from the engine's text, which holds whatever bytes a file name has. Valid UTF-8 is
// copied as it is; each byte that is not part of valid UTF-8 becomes the lone surrogate \udcXX
// (XX = the byte, the "surrogateescape" convention), so the output is always valid JSON in UTF-8
// and a reader that knows the convention gets the exact bytes back. Control characters (C0, DEL
// and C1) are written as \u escapes, so a JSON line shown on a terminal controls nothing.
#pragma once

#include <string>
#include <string_view>

namespace report {

// Appends `bytes` as a quoted JSON string.
void appendJsonString(std::string& out, std::string_view bytes);

}  // namespace report
