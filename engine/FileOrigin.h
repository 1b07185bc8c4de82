// Where a file came from, as the marks a download carries tell it: the Zone.Identifier stream
// that Windows and the browsers on Windows attach (a small INI text with the security zone and
// the addresses), and on Linux the `user.xdg.origin.url` and `user.xdg.referrer.url` marks that
// browsers and download tools set (the streams "xdg.origin.url" and "xdg.referrer.url"). What
// the marks hold is only ever text here: nothing in them is opened, fetched or run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/mfsADS.h"

struct FileOrigin {
    std::optional<int64_t> ZoneId;  // as written; only 0..4 have a name
    std::string HostUrl;  // where the file was fetched from; empty when unknown
    std::string ReferrerUrl;  // the page that led there; empty when unknown
    // The Zone.Identifier's other keys (LastWriterPackageFamilyName, AppZoneId…), as written and
    // in their order; also a ZoneId that is no number.
    std::vector<std::pair<std::string, std::string>> OtherKeys;
};

// The zone's name as Windows' security settings show it: 0 "Lokaler Computer", 1 "Lokales
// Intranet", 2 "Vertrauenswürdige Sites", 3 "Internet", 4 "Eingeschränkte Sites"; empty for any
// other number.
std::string_view ZoneName(int64_t zoneId);

// At most this much of a mark is looked at: a Zone.Identifier is a few hundred bytes, and an
// attribute cannot hold more anyway.
inline constexpr size_t OriginTextLimit = 64 * 1024;

// The origin a Zone.Identifier text gives, or none when the bytes hold no [ZoneTransfer]
// section. The text may be ANSI (Windows-1252; valid UTF-8 is taken as such) or UTF-16 LE or BE,
// with or without a byte-order mark, its lines ended by CR LF, LF or CR. Keys are found as
// Windows finds them: in any case, blanks around keys and values ignored, the first of a key
// given twice. The texts of the result are UTF-8. `complete`: the bytes are the whole stream;
// when they are not (or are above OriginTextLimit), a last line that may have been cut is not
// used, so no address is ever given shortened.
std::optional<FileOrigin> ParseZoneIdentifier(std::span<const unsigned char> bytes, bool complete = true);

// What a stream is as an origin mark, by its raw name.
enum class OriginMark { None, ZoneIdentifier, OriginUrl, ReferrerUrl };
OriginMark OriginMarkOf(const TStreamRecord& stream);

// The origin one stream's bytes give: a Zone.Identifier's, or the address an origin mark holds.
// None for any other stream and for a mark that says nothing.
std::optional<FileOrigin> OriginOfStream(const TStreamRecord& stream, std::span<const unsigned char> bytes,
                                         bool complete = true);

// The entry's origin, read from its marks on the disk (one read of at most OriginTextLimit bytes
// per mark): the zone and addresses of its first readable Zone.Identifier, addresses it lacks
// taken from the xdg marks. None when the entry has no mark or none of them can be read.
std::optional<FileOrigin> ReadOrigin(const TFileObject& entry);
