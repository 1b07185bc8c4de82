// The command line's pieces that need no files: option parsing, the progress line and the escape
// of what reaches the terminal.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/CliOptions.h"
#include "cli/ProgressLine.h"
#include "cli/TerminalText.h"

namespace {

// Tests the command line's parsing, the progress line's shortening and the terminal escape without
// running the program or touching files. parseCommandLine turns an argument list into options plus
// an error text; the cases set every option, check defaults and the dump, extract and origin
// commands, then list misuses with their exact German messages. ProgressLine and TerminalStream
// write into an ostringstream, so what a terminal would receive is compared byte for byte.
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
    // Folders are gathered from anywhere among the options, and after -- even -b is a folder.
    EXPECT_EQ(o.folders, (std::vector<std::string>{"a", "-b"}));
    EXPECT_TRUE(o.json);
    EXPECT_EQ(o.sortColumn, 1u);
    EXPECT_TRUE(o.descending);
    // The mask list stays one string, semicolons included.
    EXPECT_EQ(o.includeMasks, "*.exe;*.dll");
    EXPECT_EQ(o.excludeMasks, "x*");
    EXPECT_TRUE(o.caseSensitive);
    EXPECT_EQ(o.minSize, 5);
    // 5000000000 is above 2^32, so sizes are parsed and kept beyond 32 bits.
    EXPECT_EQ(o.maxSize, 5000000000);
    EXPECT_EQ(o.contains, "MZ");
    EXPECT_TRUE(o.containsCase);
    EXPECT_FALSE(o.recurse);
    EXPECT_FALSE(o.hidden);
    EXPECT_TRUE(o.removeZoneIdentifier);

    const auto defaults = cli::parseCommandLine({"dir"}).options;
    EXPECT_EQ(defaults.includeMasks, "*");
    // With no --max-size the limit is NoSizeLimit, and the include mask * takes every file.
    EXPECT_EQ(defaults.maxSize, NoSizeLimit);
    EXPECT_TRUE(defaults.recurse && defaults.hidden);
    EXPECT_FALSE(defaults.sortColumn);

    const auto dump = cli::parseCommandLine({"--dump", "f", "--stream", "Zone.Identifier"});
    EXPECT_EQ(dump.error, "");
    EXPECT_EQ(dump.options.command, cli::Command::Dump);
    EXPECT_EQ(dump.options.dumpPath, "f");
    EXPECT_EQ(dump.options.streamName, "Zone.Identifier");

    const auto extract =
        cli::parseCommandLine({"--extract", "f", "--stream=s", "--output", "-", "--overwrite"});
    EXPECT_EQ(extract.error, "");
    EXPECT_EQ(extract.options.command, cli::Command::Extract);
    EXPECT_EQ(extract.options.extractPath, "f");
    EXPECT_EQ(extract.options.outputPath, "-");
    EXPECT_TRUE(extract.options.overwrite);

    const auto origin = cli::parseCommandLine({"--csv", "--origin", "--zone", "-1", "d"});
    EXPECT_EQ(origin.error, "");
    EXPECT_TRUE(origin.options.csv && origin.options.showOrigin);
    // -1 after --zone is taken as its value, not as an option.
    EXPECT_EQ(origin.options.zone, -1);
    // -h after a folder still selects help.
    EXPECT_EQ(cli::parseCommandLine({"dir", "-h"}).options.command, cli::Command::Help);
}

TEST(CliOptions, RejectsWhatMakesNoSense)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // 99999999999999999999 exceeds the largest signed 64-bit number, about 9.2e18, and is refused
    // rather than wrapped; an empty --zone= value leaves two blanks in its message.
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
        {{"--stream", "s", "d"}, "--stream gilt nur zusammen mit --dump oder --extract"},
        {{"--dump", "f", "d"}, "--dump nimmt keine Ordner: d"},
        {{"--json", "--csv", "d"}, "--json und --csv schließen einander aus"},
        {{"--zone", "Internet", "d"}, "Ungültige Zone: Internet (eine Zahl, z. B. 3 für Internet)"},
        {{"--zone=", "d"}, "Ungültige Zone:  (eine Zahl, z. B. 3 für Internet)"},
        {{"--extract", "f", "--output", "o"}, "--extract braucht --stream NAME"},
        {{"--extract", "f", "--stream", "s"},
         "--extract braucht --output DATEI (oder - für die Standardausgabe)"},
        {{"--extract", "f", "--stream", "s", "--output", "o", "d"}, "--extract nimmt keine Ordner: d"},
        {{"--extract", "f", "--dump", "f", "--stream", "s", "--output", "o"},
         "--dump und --extract schließen einander aus"},
        {{"--output", "o", "d"}, "--output gilt nur zusammen mit --extract"},
        {{"--overwrite", "--dump", "f"}, "--overwrite gilt nur zusammen mit --extract"},
    };
    // Only the error text is compared; the options of a failed parse are not looked at.
    for (const Case& c : cases)
        EXPECT_EQ(cli::parseCommandLine(c.args).error, c.error) << ::testing::PrintToString(c.args);
}

TEST(ProgressLine, ShortensInTheMiddleByCharacters)
{
    EXPECT_EQ(cli::shortenMiddle("abcdef", 6), "abcdef");
    // Width counts characters, the ellipsis included: 5 keeps two before and two after, 4 puts the
    // extra one at the front, 1 leaves only the ellipsis, and at 6 the text fits whole.
    EXPECT_EQ(cli::shortenMiddle("abcdef", 5), "ab…ef");
    EXPECT_EQ(cli::shortenMiddle("abcdef", 4), "ab…f");
    EXPECT_EQ(cli::shortenMiddle("abcdef", 1), "…");
    // Six two-byte letters, twelve bytes, shortened to four characters: width is counted in
    // characters, not bytes.
    EXPECT_EQ(cli::shortenMiddle("äöüßéè", 4), "äö…è");
    // Bytes that are not UTF-8 (a Latin-1 name, stray continuation bytes) are a character each,
    // as everywhere else, so such a name is shortened too and the line never wraps.
    EXPECT_EQ(cli::shortenMiddle(std::string(100, '\x80'), 5), "\x80\x80…\x80\x80");
    // Seven bytes are seven characters here, so width 5 keeps "ca", the ellipsis and the last two
    // bytes.
    EXPECT_EQ(cli::shortenMiddle("caf\xe9 \xe4\xf6", 5), "ca…\xe4\xf6");
}

// The folder's name is escaped before it is shortened: the line keeps its width.
TEST(ProgressLine, FolderNameIsEscapedAndFitsTheLine)
{
    std::ostringstream target;
    {
        cli::TerminalStream err(target);
        cli::ProgressLine progress(err, true);
        // Sixty ESC bytes and a C1 CSI: each ESC escapes to #27, three characters, so escaping
        // before shortening is what keeps the line within its width.
        progress.folderWalked("/tmp/" + std::string(60, '\x1b') + "\xc2\x9b");
        const std::string shown = target.str();
        // The carriage return at the start lets each update overwrite the last.
        ASSERT_EQ(shown.front(), '\r');
        EXPECT_EQ(shown.find_first_of("\x1b\n", 0), std::string::npos) << shown;
        // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so the ellipsis
        // counts once; the carriage return is skipped.
        const auto characters = std::count_if(shown.begin() + 1, shown.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        EXPECT_LE(characters, 79) << shown;
    }
}

TEST(TerminalText, EscapesEveryCharacterATerminalActsOn)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    // A character a terminal acts on becomes # and its decimal code: ESC 27, BEL 7, tab 9, line
    // feed 10, carriage return 13, DEL 127, and the C1 range 128 to 159 as UTF-8 or as the lone
    // byte 0x9B; U+00A0, at 160, passes. Other bytes that form no UTF-8 pass unchanged.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"x\x1b]0;title\x07\x1b]52;c;aGk=\x07", "x#27]0;title#7#27]52;c;aGk=#7"},
        {"a\tb\nc\rd", "a#9b#10c#13d"},
        {"del\x7f", "del#127"},
        {"\xc2\x9b"
         "2J",
         "#1552J"},  // the C1 CSI, in UTF-8
        {"\x9b"
         "2J",
         "#1552J"},  // the 8-bit CSI, a byte that is no UTF-8
        {"\xc2\x80\xc2\x9f\xc2\xa0", "#128#159\xc2\xa0"},
        {"\xed\xa0\x9b", "\xed\xa0#155"},  // a surrogate's bytes are no UTF-8 either
        {"caf\xe9 \xff \xc3", "caf\xe9 \xff \xc3"},  // other bytes that are no UTF-8 pass
        {"Gr\xc3\xb6\xc3\x9f"
         "e \xe2\x82\xac",
         "Gr\xc3\xb6\xc3\x9f"
         "e \xe2\x82\xac"},  // the second byte of "ß" is 0x9F: valid UTF-8 passes whole
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cli::escapedForTerminal(c.text), c.shown) << ::testing::PrintToString(c.text);
        // # itself is not escaped, so escaping an escaped text returns it unchanged.
        EXPECT_EQ(cli::escapedForTerminal(c.shown), c.shown) << "nothing is left to escape";
    }
}

TEST(TerminalText, OnlyTheLayoutPassesTheEscape)
{
    std::ostringstream target;
    {
        cli::TerminalStream out(target);
        // fieldBreak, lineEnd and csvRowEnd reach the target as tab, line feed and CR LF;
        // everything written as text is escaped.
        out << "name\x1b[2K" << cli::fieldBreak << "\xc2";
        // The lead byte 0xC2 is held back until the next write completes it, so the pair becomes
        // #155 rather than passing as two bytes.
        out << "\x9b" << cli::lineEnd;  // one character in two writes
        out << "a\nb" << std::flush;
        // After the flush everything written so far is in target, the newline inside "a\nb"
        // escaped as #10.
        EXPECT_EQ(target.str(), "name#27[2K\t#155\na#10b");
        // Checked only after the closing brace, where the TerminalStream is destroyed and passes
        // on what it still holds.
        out << "rest" << cli::csvRowEnd << "end";
    }
    EXPECT_EQ(target.str(), "name#27[2K\t#155\na#10brest\r\nend") << "what is left is passed on at the end";

    std::ostringstream plain;
    // On a plain ostream the layout manipulators write their characters and nothing is escaped,
    // ESC included.
    plain << "x\x1b" << cli::fieldBreak << cli::lineEnd;
    EXPECT_EQ(plain.str(), "x\x1b\t\n") << "another stream takes the layout as text";
}

}  // namespace
