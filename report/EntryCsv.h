// The results as CSV for spreadsheet programs (RFC 4180: fields separated by commas, lines ended
// by CR LF), in UTF-8 with a byte-order mark so that umlauts arrive as umlauts. One row per stream:
// path, date, size, attributes, stream name, stream size, zone. Text cells are always quoted and
// guarded against formulas (entryCsvRows); numbers are bare.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/FileOrigin.h"
#include "engine/mfsADS.h"

namespace report {

// What ends each row, the header's too.
inline constexpr std::string_view CsvRowEnd = "\r\n";

// What a CSV file starts with: the byte-order mark and the header row (without its row end).
std::string csvStart();

// The rows of one entry, one per stream, without their row ends. The cells as a spreadsheet reads
// them best: the date as "YYYY-MM-DD hh:mm" (empty when the file's time is not known), sizes as
// plain numbers, the attributes as the letters of the bits that are set ("ar"), the stream's name
// as the list shows it, its size empty where the platform cannot tell it (above 64 KiB on an
// ntfs-3g volume), and the zone of the entry's origin as a number on each of its rows (empty
// without one). Bytes of a path that are no valid UTF-8 become U+FFFD (the JSON keeps them
// exactly). Every part of a text cell that a spreadsheet could take for a formula (its start and
// what follows each `,` or `;` of it, starting with =, +, -, @, a tab or CR) gets an apostrophe in
// front, so a file name can never compute anything, whichever separator the reader splits at.
std::vector<std::string> entryCsvRows(const TFileObject& entry, const FileOrigin* origin = nullptr);

}  // namespace report
