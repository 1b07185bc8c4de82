// The results as CSV for spreadsheet programs (RFC 4180: fields separated by commas, quoted
// where they hold a comma, a quote or a line break, lines ended by CR LF), in UTF-8 with a
// byte-order mark so that umlauts arrive as umlauts. One row per stream: path, date, size,
// attributes, stream name, stream size, zone.
#pragma once

#include <string>

#include "engine/FileOrigin.h"
#include "engine/mfsADS.h"

namespace report {

// The byte-order mark and the header row; what a CSV file starts with.
std::string csvStart();

// The rows of one entry, one per stream, each ending in CR LF. The cells as a spreadsheet reads
// them best: the date as "YYYY-MM-DD hh:mm", sizes as plain numbers, the attributes as the
// letters of the bits that are set ("ar"), the stream's name as the list shows it, its size empty
// where the platform cannot tell it (above 64 KiB on an ntfs-3g volume), and the zone of the
// entry's origin as a number on each of its rows (empty without one). Bytes of a path that are no
// valid UTF-8 become U+FFFD (the JSON keeps them exactly). A text cell that a spreadsheet would
// take for a formula (starting with =, +, -, @, a tab or CR) gets a leading apostrophe, so a file
// name can never compute anything.
std::string entryCsvRows(const TFileObject& entry, const FileOrigin* origin = nullptr);

}  // namespace report
