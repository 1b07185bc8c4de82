// The writers of the result entries for other programs: JSON strings, the entry object with its
// origin, and CSV fields that spreadsheets read as they are meant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/EntryCsv.h"
#include "report/EntryJson.h"
#include "report/JsonText.h"
#include "tests/support/MiniJson.h"

namespace {

TEST(JsonText, EscapesWhatJsonNeedsAndEveryInvalidByte)
{
    struct Case {
        std::string bytes;
        std::string json;
    };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {"a\"b\\c/", R"("a\"b\\c/")"},
        {std::string("\x00\x01\n\x1f\x7f", 5), R"("\u0000\u0001\u000a\u001f\u007f")"},
        {"\xc2\x80\xc2\x9b\xc2\xa0", "\"\\u0080\\u009b\xc2\xa0\""},  // C1 controls; U+00A0 is none
        {"\xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80", "\"\xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"caf\xe9", R"("caf\udce9")"},
        {"\xc3", R"("\udcc3")"},  // cut short at the end
        {"\xe2\x82"
         "A",
         R"("\udce2\udc82A")"},  // cut short before a letter
        {"\xc0\xaf", R"("\udcc0\udcaf")"},  // overlong "/"
        {"\xed\xa0\x80", R"("\udced\udca0\udc80")"},  // a surrogate in UTF-8
        {"\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},  // above U+10FFFF
        {"\x80\xff", R"("\udc80\udcff")"},
    };
    for (const Case& c : cases) {
        std::string json;
        report::appendJsonString(json, c.bytes);
        EXPECT_EQ(json, c.json) << ::testing::PrintToString(c.bytes);
        const auto parsed = minijson::parse(json);
        ASSERT_TRUE(parsed) << json;
        EXPECT_EQ(parsed->text, c.bytes) << "decoding gives the bytes back";
    }
}

TFileObject downloadEntry()
{
    // The attributes 0x21 come out as "ar" in the CSV rows below.
    TFileObject entry("15.06.2021 13:45", 44362.573, 1234, "/data/setup.exe", false, 0x21);
    TStreamRecord zone;
    zone.RawName = ":Zone.Identifier:$DATA";
    zone.PlatformName = "user.Zone.Identifier";
    zone.Name = "Zone.Identifier";
    zone.Size = 26;
    zone.StreamId = 4;
    zone.TypeName = "alternate data";
    // Two copies of one zone stream; the second gets a name that is a formula holding quotes and a
    // comma, and 3 bytes.
    entry.Streams = {zone, zone};
    entry.Streams[1].Name = "=HYPERLINK(\"http://x\",\"a, b\")";
    entry.Streams[1].Size = 3;
    return entry;
}

TEST(EntryJson, CarriesTheOriginWithNullForWhatIsUnknown)
{
    TFileObject entry = downloadEntry();
    FileOrigin origin;
    // 1000 is a zone with no name, so "zone" is expected to be null rather than left out.
    origin.ZoneId = 1000;
    origin.HostUrl = "http://example.org/a\"b";
    origin.OtherKeys = {{"AppZoneId", "4"}, {"LastWriterPackageFamilyName", "App_123"}};
    const auto withOrigin = minijson::parse(report::entryJson(entry, &origin));
    ASSERT_TRUE(withOrigin);
    const minijson::Value& o = (*withOrigin)["origin"];
    EXPECT_EQ(o["zoneId"].integer(), 1000);
    EXPECT_EQ(o["zone"].kind, minijson::Value::Kind::Null) << "a zone without a name";
    EXPECT_EQ(o["hostUrl"].text, "http://example.org/a\"b");
    EXPECT_EQ(o["referrerUrl"].kind, minijson::Value::Kind::Null);
    EXPECT_EQ(o["otherKeys"]["AppZoneId"].text, "4");
    EXPECT_EQ(o["otherKeys"]["LastWriterPackageFamilyName"].text, "App_123");

    // Reset so that only the zone id is set: zone 3 gets the name "Internet" and, with no other
    // keys, "otherKeys" is left out.
    origin = FileOrigin{};
    origin.ZoneId = 3;
    const auto internet = minijson::parse(report::entryJson(entry, &origin));
    ASSERT_TRUE(internet);
    EXPECT_EQ((*internet)["origin"]["zone"].text, "Internet");
    EXPECT_EQ((*internet)["origin"].members.count("otherKeys"), 0u);

    // Without an origin the entry has no "origin" member at all.
    const auto without = minijson::parse(report::entryJson(entry));
    ASSERT_TRUE(without);
    EXPECT_EQ(without->members.count("origin"), 0u);
    EXPECT_EQ((*without)["streams"].items.size(), 2u);
}

TEST(EntryCsv, OneRowPerStreamWithFieldsASpreadsheetReadsAsMeant)
{
    // The bytes EF BB BF are the UTF-8 byte order mark, which lets spreadsheets read the German
    // headings as UTF-8.
    EXPECT_EQ(report::csvStart(), "\xEF\xBB\xBFPfad,Datum,Größe,Attribute,Stream,Streamgröße,Zone");
    TFileObject entry = downloadEntry();
    FileOrigin origin;
    origin.ZoneId = 3;
    // One row per stream; the date is written as year-month-day; the zone column takes 3 from the
    // origin; the formula name gets an apostrophe in front and its quotes doubled.
    EXPECT_EQ(
        report::entryCsvRows(entry, &origin),
        (std::vector<std::string>{
            "\"/data/setup.exe\",\"2021-06-15 13:45\",1234,\"ar\",\"Zone.Identifier\",26,3",
            "\"/data/setup.exe\",\"2021-06-15 13:45\",1234,\"ar\",\"'=HYPERLINK(\"\"http://x\"\",\"\"a, "
            "b\"\")\",3,3"}));

    // Every text cell is quoted; a part that a reader splitting at `,` or at `;` would make a cell
    // of cannot start a formula.
    struct Case {
        std::string path;
        std::string field;
    };
    // Each part that starts after ',' or ';' with =, +, -, @ or a tab gets an apostrophe; a
    // carriage return, or a space before '=', leaves the part as it is.
    const Case cases[] = {
        {"/plain", "\"/plain\""},
        {"/with, comma", "\"/with, comma\""},
        {"/line\nbreak", "\"/line\nbreak\""},
        {"/q\"uote", "\"/q\"\"uote\""},
        {"/caf\xe9", "\"/caf\xEF\xBF\xBD\""},  // no UTF-8: the replacement character
        {"/\xc3\xbc", "\"/\xc3\xbc\""},
        {"+1", "\"'+1\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"-2", "\"'-2\""},
        {"/a;=2+3;", "\"/a;'=2+3;\""},
        {"/x;=cmd|' /C calc'!A0;", "\"/x;'=cmd|' /C calc'!A0;\""},
        {"/a,@b;-c,\t;\rd", "\"/a,'@b;'-c,'\t;'\rd\""},
        {"/a;\"=1", "\"/a;\"\"'=1\""},  // a quote in front hides nothing
        {"/a; =1,b=2", "\"/a; =1,b=2\""},
    };
    for (const Case& c : cases) {
        // With no streams the stream columns are empty, with no origin the zone is empty, and 0
        // for the second value gives the date 1899-12-30 00:00.
        TFileObject odd("", 0, 0, c.path, true, 0);
        const std::vector<std::string> rows = report::entryCsvRows(odd, nullptr);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], c.field + ",\"1899-12-30 00:00\",0,\"\",\"\",,");
    }
}

}  // namespace
