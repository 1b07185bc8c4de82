// The origin of downloads: Zone.Identifier texts in the shapes their writers produce, and the
// xdg marks of Linux downloads read from real files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FileOrigin.h"
#include "support/TempTree.h"
#ifndef _WIN32
#include "support/SambaValues.h"
#endif

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// What one parsed origin should hold. An empty zoneId means no numeric ZoneId was taken. otherKeys
// lists the remaining keys in the order they appear in the text, including a ZoneId whose value
// failed to parse as a number.
struct Expected {
    std::optional<int64_t> zoneId;
    std::string hostUrl;
    std::string referrerUrl;
    Keys otherKeys;
};

// Views the string's own bytes without copying, so embedded NULs and high bytes reach the parser
// exactly as written. The view lives only as long as `s`, which is why each call passes it
// straight into the parser within the same expression.
std::span<const unsigned char> bytesOf(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// The text in UTF-16, little or big endian, with or without a byte-order mark (ASCII only).
std::string utf16(const std::string& ascii, bool bigEndian, bool bom)
{
    // The byte-order mark comes first if asked for. Each character then becomes two bytes with a
    // zero high byte, for example 'Z' gives "Z\0" little endian and "\0Z" big endian, so this only
    // works for ASCII input.
    std::string out = bom ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (const char c : ascii)
        out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return out;
}

// ReferrerUrl comes before HostUrl here, so the key order in the text must not matter. The same
// text is reused below in each encoding.
const std::string chromium = "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://example.org/downloads\r\n"
                             "HostUrl=https://dl.example.org/setup.exe\r\n";
// The one result every encoding of the chromium text must give.
const Expected chromiumOrigin{3, "https://dl.example.org/setup.exe", "https://example.org/downloads", {}};

TEST(ZoneIdentifierText, GivesZoneAddressesAndOtherKeysOfEveryShape)
{
    struct Case {
        const char* what;
        std::string text;
        std::optional<Expected> origin;
    };
    // 100 KiB of 'x', large enough to pass the parser's line limit. The expectation below keeps
    // the ZoneId before that line but drops both the cut line and the ReferrerUrl after it.
    const std::string huge(100 * 1024, 'x');
    const Case cases[] = {
        {"Windows' own, ANSI with CR LF", "[ZoneTransfer]\r\nZoneId=3\r\n", Expected{3, "", "", {}}},
        {"a browser's, with both addresses", chromium, chromiumOrigin},
        {"an app's, with its package",
         "[ZoneTransfer]\r\nLastWriterPackageFamilyName=Microsoft.Office.Desktop_8wekyb3d8bbwe\r\nZoneId="
         "3\r\n"
         "AppZoneId=4\r\n",
         Expected{3,
                  "",
                  "",
                  {{"LastWriterPackageFamilyName", "Microsoft.Office.Desktop_8wekyb3d8bbwe"},
                   {"AppZoneId", "4"}}}},
        {"UTF-16 LE with BOM", utf16(chromium, false, true), chromiumOrigin},
        {"UTF-16 LE without BOM", utf16(chromium, false, false), chromiumOrigin},
        {"UTF-16 BE with BOM", utf16(chromium, true, true), chromiumOrigin},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + chromium, chromiumOrigin},
        {"UTF-8 with BOM and bytes that are none",
         "\xEF\xBB\xBF[ZoneTransfer]\r\nHostUrl=http://a/\xD7\xFF\r\n",
         Expected{std::nullopt, "http://a/\xEF\xBF\xBD\xEF\xBF\xBD", "", {}}},
        {"LF only, no last line end", "[ZoneTransfer]\nZoneId=2\nHostUrl=http://intranet/x",
         Expected{2, "http://intranet/x", "", {}}},
        {"CR only", "[ZoneTransfer]\rZoneId=1\r", Expected{1, "", "", {}}},
        {"any case, blanks around keys and values, a C string's end",
         " [ zonetransfer ] \r\n\tzoneid = 4 \r\n HOSTURL = http://a/b \r\n" + std::string(1, '\0'),
         Expected{4, "http://a/b", "", {}}},
        {"ANSI in Windows-1252",
         "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=http://example.org/M\xFCller\x80.zip\r\n",
         Expected{3, "http://example.org/M\xC3\xBCller\xE2\x82\xAC.zip", "", {}}},
        {"UTF-8 as some tools write it", "[ZoneTransfer]\nHostUrl=http://example.org/M\xC3\xBCller\n",
         Expected{std::nullopt, "http://example.org/M\xC3\xBCller", "", {}}},
        {"the section alone", "[ZoneTransfer]\r\n", Expected{}},
        {"the first of a key given twice; other sections, comments and stray lines ignored",
         "ZoneId=0\r\n[Other]\r\nHostUrl=http://other/\r\n[ZoneTransfer]\r\n;ZoneId=1\r\nno equals sign\r\n"
         "ZoneId=2\r\nZONEID=3\r\n=empty key\r\n",
         Expected{2, "", "", {}}},
        {"zones beyond the named ones stay numbers", "[ZoneTransfer]\r\nZoneId=1000\r\n",
         Expected{1000, "", "", {}}},
        {"a negative zone", "[ZoneTransfer]\r\nZoneId=-1\r\n", Expected{-1, "", "", {}}},
        {"a zone that is no number is kept as written", "[ZoneTransfer]\r\nZoneId=3abc\r\n",
         Expected{std::nullopt, "", "", {{"ZoneId", "3abc"}}}},
        {"a zone beyond 64 bits", "[ZoneTransfer]\r\nZoneId=99999999999999999999\r\n",
         Expected{std::nullopt, "", "", {{"ZoneId", "99999999999999999999"}}}},
        {"an enormous line is cut at the limit and not used",
         "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=http://" + huge + "\r\nReferrerUrl=http://r/\r\n",
         Expected{3, "", "", {}}},
        {"no section", "ZoneId=3\r\nHostUrl=http://a/\r\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), std::nullopt},
        {"an unclosed section", "[ZoneTransfer\r\nZoneId=3\r\n", std::nullopt},
        {"one byte of UTF-16", "\xFF\xFE[", std::nullopt},
    };
    // The ASSERT ends the whole test on the first mismatch in presence, so the dereferences of
    // `origin` and `c.origin` below only run when both hold a value.
    for (const Case& c : cases) {
        const std::optional<FileOrigin> origin = ParseZoneIdentifier(bytesOf(c.text));
        ASSERT_EQ(origin.has_value(), c.origin.has_value()) << c.what;
        if (!origin)
            continue;
        EXPECT_EQ(origin->ZoneId, c.origin->zoneId) << c.what;
        EXPECT_EQ(origin->HostUrl, c.origin->hostUrl) << c.what;
        EXPECT_EQ(origin->ReferrerUrl, c.origin->referrerUrl) << c.what;
        EXPECT_EQ(origin->OtherKeys, c.origin->otherKeys) << c.what;
    }
}

TEST(ZoneIdentifierText, ALastLineThatMayHaveBeenCutIsNotUsed)
{
    // The text has no final line end. The one-argument calls above treat this like the whole
    // content, since the "LF only" case keeps its last HostUrl.
    const std::string text = "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=http://example.org/fi";
    EXPECT_EQ(ParseZoneIdentifier(bytesOf(text), true)->HostUrl, "http://example.org/fi");
    // With false the bytes may have been cut, so the unterminated last line is dropped. The
    // complete ZoneId line before it still counts.
    const std::optional<FileOrigin> cut = ParseZoneIdentifier(bytesOf(text), false);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->ZoneId, 3);
    EXPECT_EQ(cut->HostUrl, "");
}

TEST(ZoneIdentifierText, ZoneNames)
{
    // Only zones 0 to 4 have names, and they are German. Any other value, whether 5, negative or
    // far beyond, gives an empty name rather than a failure.
    const std::pair<int64_t, std::string_view> names[] = {{0, "Lokaler Computer"},
                                                          {1, "Lokales Intranet"},
                                                          {2, "Vertrauenswürdige Sites"},
                                                          {3, "Internet"},
                                                          {4, "Eingeschränkte Sites"},
                                                          {5, ""},
                                                          {-1, ""},
                                                          {1000, ""}};
    for (const auto& [zone, name] : names)
        EXPECT_EQ(ZoneName(zone), name) << zone;
}

#ifndef _WIN32  // the marks of real files are user. attributes here
// Builds an entry for a path and fills its streams by reading the file's attributes through
// TADSObject. ReadOrigin then sees them as a scan would present them. The constructor's other
// arguments are left empty or zero.
TFileObject entryOf(const std::string& path)
{
    TFileObject entry("", 0, 0, path, false, 0);
    TADSObject ads;
    ads.ReadStreams(path);
    entry.Streams = ads.Streams;
    return entry;
}

// The marks as the producers write them: curl --xattr and wget --xattr were run against a local
// server (the URL without a terminating NUL); Chromium documents the same two attributes.
TEST(FileOrigin, ReadsTheMarksOfARealFile)
{
    TempTree tree;
    const std::string onlyXdg = tree.file("curl-download", "data");
    // Only xdg marks plus an unrelated MIME attribute, as curl writes them. The origin must come
    // from the xdg marks alone, with no ZoneId.
    TempTree::attribute(onlyXdg, "user.xdg.origin.url", "http://127.0.0.1:8000/served.txt?a=b%20c");
    TempTree::attribute(onlyXdg, "user.xdg.referrer.url", "http://127.0.0.1:8000/page.html");
    TempTree::attribute(onlyXdg, "user.mime_type", "text/plain");

    const std::string both = tree.file("both");
    TempTree::attribute(both, "user.xdg.origin.url", std::string("http://xdg/\0", 11));
    TempTree::attribute(both, "user.xdg.referrer.url", "http://xdg-referrer/");
    // The Zone.Identifier is stored under the attribute name and value layout Samba uses for
    // alternate streams, so it reads as a stream next to the xdg marks.
    TempTree::attribute(both, samba::streamAttribute("Zone.Identifier"),
                        samba::streamValue("[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=http://zone/\r\n"));

    // A Zone.Identifier without a [ZoneTransfer] section, and a file with only an unrelated
    // attribute. Neither may produce an origin.
    const std::string garbage = tree.file("garbage");
    TempTree::attribute(garbage, "user.Zone.Identifier", "not an INI text");
    const std::string plain = tree.file("plain");
    TempTree::attribute(plain, "user.comment", "x");

    const TFileObject curl = entryOf(onlyXdg);
    std::optional<FileOrigin> origin = ReadOrigin(curl);
    ASSERT_TRUE(origin);
    EXPECT_FALSE(origin->ZoneId);
    EXPECT_EQ(origin->HostUrl, "http://127.0.0.1:8000/served.txt?a=b%20c");
    EXPECT_EQ(origin->ReferrerUrl, "http://127.0.0.1:8000/page.html");

    // Both sources together: the Zone.Identifier's HostUrl takes priority over the xdg origin URL,
    // and the ReferrerUrl it lacks is filled from the xdg referrer mark.
    origin = ReadOrigin(entryOf(both));
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->ZoneId, 3);
    EXPECT_EQ(origin->HostUrl, "http://zone/") << "the Zone.Identifier's address comes first";
    EXPECT_EQ(origin->ReferrerUrl, "http://xdg-referrer/") << "what it lacks comes from the xdg mark";

    EXPECT_FALSE(ReadOrigin(entryOf(garbage)));
    EXPECT_FALSE(ReadOrigin(entryOf(plain)));
}
#endif  // _WIN32

TEST(FileOrigin, KnowsTheMarksByTheirRawNames)
{
    // Matching on "Zone.Identifier" ignores case, but the rest of the name must match exactly. A
    // suffix such as .bak, another xdg key, or a bare name without the leading colon and ":$DATA"
    // type all give None.
    const std::pair<const char*, OriginMark> names[] = {
        {":Zone.Identifier:$DATA", OriginMark::ZoneIdentifier},
        {":zone.identifier:$DATA", OriginMark::ZoneIdentifier},
        {":xdg.origin.url:$DATA", OriginMark::OriginUrl},
        {":xdg.referrer.url:$DATA", OriginMark::ReferrerUrl},
        {":Zone.Identifier.bak:$DATA", OriginMark::None},
        {":xdg.origin.email.from:$DATA", OriginMark::None},
        {"Zone.Identifier", OriginMark::None},
    };
    for (const auto& [raw, mark] : names) {
        TStreamRecord stream;
        stream.RawName = raw;
        EXPECT_EQ(OriginMarkOf(stream), mark) << raw;
    }
    TStreamRecord url;
    url.RawName = ":xdg.origin.url:$DATA";
    // For an xdg URL stream the bytes themselves are the address. It becomes HostUrl only when the
    // bytes are known to be complete and not empty.
    EXPECT_EQ(OriginOfStream(url, bytesOf("http://a/"))->HostUrl, "http://a/");
    EXPECT_FALSE(OriginOfStream(url, bytesOf("http://a/"), false)) << "an address that may be cut";
    EXPECT_FALSE(OriginOfStream(url, bytesOf("")));
}

}  // namespace
