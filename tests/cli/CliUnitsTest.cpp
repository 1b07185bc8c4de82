// The command line's pieces that need no files: JSON strings, option parsing and the shortening
// of the progress line's path.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MiniJson.h"
#include "cli/CliOptions.h"
#include "cli/JsonText.h"
#include "cli/ProgressLine.h"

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
        {std::string("\x00\x01\n\x1f\x7f", 5), "\"\\u0000\\u0001\\u000a\\u001f\x7f\""},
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
        cli::appendJsonString(json, c.bytes);
        EXPECT_EQ(json, c.json) << ::testing::PrintToString(c.bytes);
        const auto parsed = minijson::parse(json);
        ASSERT_TRUE(parsed) << json;
        EXPECT_EQ(parsed->text, c.bytes) << "decoding gives the bytes back";
    }
}

TEST(CliOptions, ParsesEveryOption)
{
    const auto r = cli::parseCommandLine({"--json",
                                          "--sort",
                                          "date",
                                          "--descending",
                                          "--include=*.exe;*.dll",
                                          "--exclude",
                                          "x*",
                                          "--case-sensitive",
                                          "--min-size",
                                          "5",
                                          "--max-size=5000000000",
                                          "--contains",
                                          "MZ",
                                          "--contains-case",
                                          "--no-recurse",
                                          "--no-hidden",
                                          "--remove-zone-identifier",
                                          "a",
                                          "--",
                                          "-b"});
    ASSERT_EQ(r.error, "");
    const cli::CliOptions& o = r.options;
    EXPECT_EQ(o.command, cli::Command::Scan);
    EXPECT_EQ(o.folders, (std::vector<std::string>{"a", "-b"}));
    EXPECT_TRUE(o.json);
    EXPECT_EQ(o.sortColumn, 1u);
    EXPECT_TRUE(o.descending);
    EXPECT_EQ(o.includeMasks, "*.exe;*.dll");
    EXPECT_EQ(o.excludeMasks, "x*");
    EXPECT_TRUE(o.caseSensitive);
    EXPECT_EQ(o.minSize, 5);
    EXPECT_EQ(o.maxSize, 5000000000);
    EXPECT_EQ(o.contains, "MZ");
    EXPECT_TRUE(o.containsCase);
    EXPECT_FALSE(o.recurse);
    EXPECT_FALSE(o.hidden);
    EXPECT_TRUE(o.removeZoneIdentifier);

    const auto defaults = cli::parseCommandLine({"dir"}).options;
    EXPECT_EQ(defaults.includeMasks, "*");
    EXPECT_EQ(defaults.maxSize, NoSizeLimit);
    EXPECT_TRUE(defaults.recurse && defaults.hidden);
    EXPECT_FALSE(defaults.sortColumn);

    const auto dump = cli::parseCommandLine({"--dump", "f", "--stream", "Zone.Identifier"});
    EXPECT_EQ(dump.error, "");
    EXPECT_EQ(dump.options.command, cli::Command::Dump);
    EXPECT_EQ(dump.options.dumpPath, "f");
    EXPECT_EQ(dump.options.streamName, "Zone.Identifier");
    EXPECT_EQ(cli::parseCommandLine({"dir", "-h"}).options.command, cli::Command::Help);
}

TEST(CliOptions, RejectsWhatMakesNoSense)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{}, "Kein Ordner angegeben"},
        {{"--bogus", "d"}, "Unbekannte Option: --bogus"},
        {{"d", "--sort"}, "Option --sort braucht einen Wert"},
        {{"--sort", "colour", "d"}, "Unbekannte Sortierung: colour (name, date, size, attributes, streams)"},
        {{"--json=yes", "d"}, "Option --json nimmt keinen Wert"},
        {{"--min-size", "-1", "d"}, "Ungültige Größe für --min-size: -1"},
        {{"--max-size", "12k", "d"}, "Ungültige Größe für --max-size: 12k"},
        {{"--max-size", "99999999999999999999", "d"}, "Ungültige Größe für --max-size: 99999999999999999999"},
        {{"--min-size", "10", "--max-size", "9", "d"}, "--min-size ist größer als --max-size"},
        {{"--contains=", "d"}, "--contains braucht einen Text"},
        {{"--stream", "s", "d"}, "--stream gilt nur zusammen mit --dump"},
        {{"--dump", "f", "d"}, "--dump nimmt keine Ordner: d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::parseCommandLine(c.args).error, c.error) << ::testing::PrintToString(c.args);
}

TEST(ProgressLine, ShortensInTheMiddleByCharacters)
{
    EXPECT_EQ(cli::shortenMiddle("abcdef", 6), "abcdef");
    EXPECT_EQ(cli::shortenMiddle("abcdef", 5), "ab…ef");
    EXPECT_EQ(cli::shortenMiddle("abcdef", 4), "ab…f");
    EXPECT_EQ(cli::shortenMiddle("abcdef", 1), "…");
    EXPECT_EQ(cli::shortenMiddle("äöüßéè", 4), "äö…è");
    // Bytes that are not UTF-8 (a Latin-1 name, stray continuation bytes) are a character each,
    // as everywhere else, so such a name is shortened too and the line never wraps.
    EXPECT_EQ(cli::shortenMiddle(std::string(100, '\x80'), 5), "\x80\x80…\x80\x80");
    EXPECT_EQ(cli::shortenMiddle("caf\xe9 \xe4\xf6", 5), "ca…\xe4\xf6");
}

}  // namespace
