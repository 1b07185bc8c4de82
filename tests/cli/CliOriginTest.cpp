// The real qenads-cli on downloads: the origin in the JSON and the text output, the zone filter,
// and a stream's bytes written to a file or to standard output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliProcess.h"
#include "tests/support/LongAttributeList.h"
#include "tests/support/MiniJson.h"
#include "tests/support/TabFields.h"
#include "tests/support/Unprivileged.h"

namespace {

using clitest::RunResult;
using clitest::TempTree;

// Gives qenads-cli a tree of five files whose user. attributes look like downloads: a browser
// Zone.Identifier, a UTF-16 one, curl's xdg origin attributes, an unrelated attribute, and a
// Zone.Identifier that is not zone text. The tests check the origin in JSON and in the sixth text
// column, the --zone filter together with removal, a file whose attributes are too many to list,
// and --extract to a file or stdout, including refusals and the copy's mode. browserZone is the
// value whose URLs the tests read back.
const std::string browserZone = "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://example.org/downloads\r\n"
                                "HostUrl=https://dl.example.org/setup.exe\r\n";

// The text UTF-16 LE with a byte-order mark, as Windows PowerShell's Out-File writes it.
std::string utf16le(const std::string& ascii)
{
    // The byte-order mark FF FE comes first, then each character followed by a zero byte: "Zo"
    // gives FF FE 'Z' 00 'o' 00. This holds only for ASCII input.
    std::string out = "\xFF\xFE";
    for (const char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

// Each test gets a fresh TempTree; SetUp fills it, and it is removed with the fixture.
class CliOrigin : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!t.supportsUserAttributes())
            GTEST_SKIP() << "the temporary folder's file system takes no user. attributes";
        edge = t.file("edge.exe", "MZ");
        TempTree::attribute(edge, "user.Zone.Identifier", browserZone);
        intranet = t.file("intranet.doc", "doc");
        TempTree::attribute(intranet, "user.Zone.Identifier", utf16le("[ZoneTransfer]\r\nZoneId=1\r\n"));
        // As curl --xattr writes them (checked against curl 7.88 here).
        curl = t.file("curl.txt", "hello");
        TempTree::attribute(curl, "user.xdg.origin.url", "http://127.0.0.1:8000/served.txt?a=b%20c");
        TempTree::attribute(curl, "user.xdg.referrer.url", "http://127.0.0.1:8000/page.html");
        TempTree::attribute(curl, "user.mime_type", "text/plain");
        plain = t.file("plain", "p");
        TempTree::attribute(plain, "user.comment", "no origin");
        broken = t.file("broken", "b");
        // Not zone text; the tests expect no origin for it, in JSON or in the text column.
        TempTree::attribute(broken, "user.Zone.Identifier", "\x89PNG garbage");
    }
    TempTree t;
    std::string edge, intranet, curl, plain, broken;
};

TEST_F(CliOrigin, JsonCarriesTheOriginOfEveryEntryThatHasOne)
{
    const RunResult r = t.run({"--json", t.tree});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, minijson::Value> byPath;
    for (const std::string& line : r.outLines()) {
        auto v = minijson::parse(line);
        ASSERT_TRUE(v) << line;
        byPath[(*v)["path"].text] = *v;
    }
    // Five entries: the tree's five files. plain and broken are listed although they carry no
    // origin.
    ASSERT_EQ(byPath.size(), 5u);
    const minijson::Value& e = byPath[edge]["origin"];
    EXPECT_EQ(e["zoneId"].integer(), 3);
    EXPECT_EQ(e["zone"].text, "Internet");
    EXPECT_EQ(e["hostUrl"].text, "https://dl.example.org/setup.exe");
    EXPECT_EQ(e["referrerUrl"].text, "https://example.org/downloads");
    // The zone name comes from the UTF-16 Zone.Identifier, so that encoding is read too.
    EXPECT_EQ(byPath[intranet]["origin"]["zone"].text, "Lokales Intranet");
    const minijson::Value& c = byPath[curl]["origin"];
    // curl sets no zone, so zoneId is null while the URLs are still filled in.
    EXPECT_EQ(c["zoneId"].kind, minijson::Value::Kind::Null);
    EXPECT_EQ(c["hostUrl"].text, "http://127.0.0.1:8000/served.txt?a=b%20c");
    EXPECT_EQ(c["referrerUrl"].text, "http://127.0.0.1:8000/page.html");
    EXPECT_EQ(byPath[plain].members.count("origin"), 0u);
    EXPECT_EQ(byPath[broken].members.count("origin"), 0u) << "a Zone.Identifier that is no such text";
}

TEST_F(CliOrigin, TextShowsTheOriginColumnOnlyWhenAsked)
{
    const RunResult plainText = t.run({"--sort", "name", t.tree});
    for (const std::string& line : plainText.outLines())
        EXPECT_EQ(tabFields(line).size(), 5u) << line;

    const RunResult r = t.run({"--origin", "--sort", "name", t.tree});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::string> column;
    for (const std::string& line : r.outLines()) {
        const std::vector<std::string> f = tabFields(line);
        ASSERT_EQ(f.size(), 6u) << line;
        // With --origin, the sixth field (index 5) holds the origin text.
        column[f[0]] = f[5];
    }
    EXPECT_EQ(column[edge], "Zone 3 (Internet); Quelle: https://dl.example.org/setup.exe; Verweis: "
                            "https://example.org/downloads");
    EXPECT_EQ(column[intranet], "Zone 1 (Lokales Intranet)");
    EXPECT_EQ(column[curl],
              "Quelle: http://127.0.0.1:8000/served.txt?a=b%20c; Verweis: http://127.0.0.1:8000/page.html");
    EXPECT_EQ(column[plain], "");
    EXPECT_EQ(column[broken], "");
}

// The zone filter and the removal take Zone.Identifier in any case alike, and the summary's total
// is that of the files listed.
TEST_F(CliOrigin, ZoneKeepsTheEntriesOfThatZoneForOutputAndRemoval)
{
    // A lowercase attribute name with 10 bytes of content. The --zone and removal code must treat
    // it like "user.Zone.Identifier".
    const std::string lower = t.file("lower.msi", "0123456789");
    TempTree::attribute(lower, "user.zone.identifier", browserZone);

    const RunResult internet = t.run({"--zone", "3", "--remove-zone-identifier", t.tree});
    EXPECT_EQ(internet.exitCode, 0) << internet.err;
    ASSERT_EQ(internet.outLines().size(), 2u) << internet.out;
    // Zone 3 picks edge.exe and lower.msi, in that order. The total is 2 ("MZ") + 10 = 12 bytes,
    // out of 6 files scanned.
    EXPECT_EQ(tabFields(internet.outLines()[0])[0], edge);
    EXPECT_EQ(tabFields(internet.outLines()[1])[0], lower);
    EXPECT_NE(
        internet.err.find("Einträge: 2, durchsucht: 6 Dateien und 1 Ordner, Gesamtgröße der Dateien: 12 "
                          "Bytes\n"),
        std::string::npos)
        << internet.err;
    EXPECT_NE(internet.err.find("Zone.Identifier entfernt: 2, nicht entfernt: 0\n"), std::string::npos)
        << internet.err;
    EXPECT_FALSE(TempTree::hasAttribute(edge, "user.Zone.Identifier"));
    EXPECT_FALSE(TempTree::hasAttribute(lower, "user.zone.identifier"));
    // intranet is zone 1 and broken has no readable zone, so removal leaves both.
    EXPECT_TRUE(TempTree::hasAttribute(intranet, "user.Zone.Identifier")) << "another zone is left alone";
    EXPECT_TRUE(TempTree::hasAttribute(broken, "user.Zone.Identifier"));

    const RunResult none = t.run({"--zone=2", t.tree});
    // No hit gives status 1 and "Keine Treffer", with empty stdout.
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("Keine Treffer"), std::string::npos);
}

// A download whose attributes are too many to be listed keeps its zone: it is found, named as not
// read whole, and cleaned.
TEST_F(CliOrigin, ZoneFindsADownloadWithMoreAttributesThanCanBeListed)
{
    const std::string volume = t.folder("volume");
    // A tmpfs of its own, where makeAttributeListTooLong can add attributes; without it the test
    // is skipped.
    TmpfsMount mount(volume);
    if (!mount.mounted())
        GTEST_SKIP() << "skipped: " << mount.whyNot();
    const std::string download = t.file("volume/setup.exe", "MZ");
    TempTree::attribute(download, "user.Zone.Identifier", browserZone);
    if (const std::string whyNot = makeAttributeListTooLong(download); !whyNot.empty())
        GTEST_SKIP() << "skipped: " << whyNot;

    const RunResult found = t.run({"--zone", "3", "--json", volume});
    EXPECT_EQ(found.exitCode, 0) << found.err;
    ASSERT_EQ(found.outLines().size(), 1u) << found.err;
    const std::optional<minijson::Value> parsed = minijson::parse(found.outLines()[0]);
    ASSERT_TRUE(parsed) << found.out;
    const minijson::Value& entry = *parsed;
    EXPECT_EQ(entry["path"].text, download);
    // Only the Zone.Identifier stream is reported, and streamsIncomplete says the list is partial.
    EXPECT_EQ(entry["streams"].items.size(), 1u);
    EXPECT_EQ(entry["origin"]["hostUrl"].text, "https://dl.example.org/setup.exe");
    EXPECT_TRUE(entry["streamsIncomplete"].boolean);
    EXPECT_NE(
        found.err.find("Nicht alle Streams lesbar (mehr Attribute, als sich auflisten lassen): " + download),
        std::string::npos)
        << found.err;
    EXPECT_NE(found.err.find("Nicht vollständig lesbare Einträge: 1\n"), std::string::npos) << found.err;

    const RunResult removal = t.run({"--zone", "3", "--remove-zone-identifier", volume});
    EXPECT_EQ(removal.exitCode, 0) << removal.err;
    EXPECT_NE(removal.err.find("Zone.Identifier entfernt: " + download), std::string::npos) << removal.err;
    EXPECT_FALSE(TempTree::hasAttribute(download, "user.Zone.Identifier"));
}

TEST_F(CliOrigin, ExtractWritesTheStreamsBytesToAFileOrStandardOutput)
{
    // The explicit length of 10 keeps the leading NUL, CR LF and 0x1A in the value.
    const std::string binary("\0\x01\xFF\r\n\x1A text", 10);
    TempTree::attribute(edge, "user.binary", binary);
    const std::string target = t.base() + "/zone.txt";

    RunResult r = t.run({"--extract", edge, "--stream", "Zone.Identifier", "--output", target});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(clitest::readWholeFile(target), browserZone);

    // The target already exists, so without --overwrite the run fails with status 2 and the file
    // keeps its old content.
    r = t.run({"--extract", edge, "--stream", "binary", "--output", target});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Die Datei gibt es schon"), std::string::npos) << r.err;
    EXPECT_EQ(clitest::readWholeFile(target), browserZone);
    r = t.run({"--extract", edge, "--stream", "binary", "--output", target, "--overwrite"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(clitest::readWholeFile(target), binary);

    // The stream can also be named with its "user." prefix. stdout gets the bytes unchanged and
    // stderr gets the count.
    r = t.run({"--extract", edge, "--stream", "user.binary", "--output", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, binary) << "raw bytes, nothing added";
    EXPECT_EQ(r.err, "10 Bytes\n");

    // Writing over the source file is refused even with --overwrite, and the source keeps "MZ".
    r = t.run({"--extract", edge, "--stream", "Zone.Identifier", "--output", edge, "--overwrite"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Das Ziel ist die Datei, aus der kopiert wird"), std::string::npos) << r.err;
    EXPECT_EQ(clitest::readWholeFile(edge), "MZ");

    r = t.run({"--extract", edge, "--stream", "missing", "--output", t.base() + "/missing"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Stream missing von " + edge + " nicht gefunden"), std::string::npos) << r.err;
    struct stat st;
    // A failed extraction creates no output file.
    EXPECT_NE(stat((t.base() + "/missing").c_str(), &st), 0);
}

// The stream of a private file (0600 in a 0700 folder) is extracted as privately: another user
// cannot read the copy, even in a folder open to everyone.
TEST_F(CliOrigin, ExtractOfAPrivateFilesStreamStaysPrivate)
{
    const std::string home = t.folder("home");
    const std::string secret = t.file("home/tax return.pdf", "%PDF");
    TempTree::attribute(secret, "user.Zone.Identifier", browserZone);
    chmod(secret.c_str(), 0600);
    chmod(home.c_str(), 0700);
    // The base folder is open to all, so only the copy's own mode can keep it private.
    chmod(t.base().c_str(), 0755);
    const std::string copy = t.base() + "/zone.txt";

    // With umask 022, a new file would normally be readable by others; the copy must still be 0600
    // like its source.
    const mode_t before = umask(022);  // the program's, as a login shell sets it
    const RunResult r = t.run({"--extract", secret, "--stream", "Zone.Identifier", "--output", copy});
    umask(before);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The check as another user runs only as root and only when that user can reach the base
    // folder.
    if (geteuid() == 0 && Unprivileged::reaches(t.base())) {
        const Unprivileged nobody;
        const int fd = open(copy.c_str(), O_RDONLY);
        EXPECT_LT(fd, 0) << "another user reads the copy";
        if (fd >= 0)
            close(fd);
    }
}

}  // namespace
