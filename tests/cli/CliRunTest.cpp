// The real qenads-cli on real trees: output lines and JSON, exit codes, messages, sorting,
// filters, Zone.Identifier removal, dumps and Ctrl+C.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CliProcess.h"
#include "tests/support/LongAttributeList.h"
#include "tests/support/MiniJson.h"
#include "tests/support/SambaValues.h"
#include "tests/support/TabFields.h"

namespace {

using clitest::RunResult;
using clitest::TempTree;

// 26 bytes, as browsers write it.
const std::string zoneText = "[ZoneTransfer]\r\nZoneId=3\r\n";

// Strips one trailing slash, since folder rows end in "/", and then keeps what follows the last
// "/". For example "/tmp/x/sub/" gives "sub". With no "/" at all, rfind returns npos, and npos + 1
// wraps to 0, so the whole string is kept.
std::string baseName(const std::string& path)
{
    const std::string p = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    return p.substr(p.rfind('/') + 1);
}

// Base names of the listed entries, in output order.
std::vector<std::string> listedNames(const RunResult& r)
{
    std::vector<std::string> names;
    // The first tab field of every listing line is the full path, so the names come back in the
    // program's output order.
    for (const std::string& line : r.outLines())
        names.push_back(baseName(tabFields(line)[0]));
    return names;
}

// Builds the time as UTC with timegm and sets both the access and the modification time to it. For
// example 2021-06-15 becomes tm_year 121 and tm_mon 5. AT_SYMLINK_NOFOLLOW makes a link get its
// own times rather than its target's.
void setModificationTime(const std::string& path, int year, int month, int day, int hour, int minute,
                         int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // utimensat takes the access time first and the modification time second. Both get the same
    // whole second, with no nanoseconds.
    const timespec times[2] = {{timegm(&tm), 0}, {timegm(&tm), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Each test gets a fresh TempTree. Every test sets user.* extended attributes, so the whole suite
// is skipped where the temporary folder cannot hold them.
class CliRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!t.supportsUserAttributes())
            GTEST_SKIP() << "the temporary folder's file system takes no user. attributes";
    }
    TempTree t;
};

TEST_F(CliRun, ListsEachEntryWithTheColumnTexts)
{
    // 1234 bytes is shown with a dot as the thousands separator, "1.234".
    const std::string a = t.file("a.txt", std::string(1234, 'x'));
    TempTree::attribute(a, "user.Zone.Identifier", zoneText);
    setModificationTime(a, 2021, 6, 15, 13, 45, 31);
    const std::string sub = t.folder("sub");
    // A Samba-style stream on the folder itself makes the folder a hit too, listed under the
    // stream's own name "folderinfo".
    TempTree::attribute(sub, samba::streamAttribute("folderinfo"), samba::streamValue("abc"));
    // Has no attributes, so it is scanned and counted but not listed.
    t.file("sub/plain.txt", "no streams here");
    const std::string hidden = t.file("sub/.hidden");
    // An attribute with an empty value still counts as a stream of size 0, which makes the file a
    // hit.
    TempTree::attribute(hidden, "user.empty", "");
    const std::string ro = t.file("ro.txt", "12");
    TempTree::attribute(ro, "user.tag", "12345");
    // Mode 0444 shows as the "r" in the third attribute column. The leading dot of ".hidden" gives
    // its "h" in the second.
    chmod(ro.c_str(), 0444);

    const RunResult r = t.run({t.tree});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Rows are keyed by full path and hold the size, the attribute text and the streams field.
    std::map<std::string, std::vector<std::string>> rows;
    for (const std::string& line : r.outLines()) {
        const std::vector<std::string> f = tabFields(line);
        ASSERT_EQ(f.size(), 5u) << line;
        // The date field has no seconds: 13:45:31 is shown as 13:45, as the check further down
        // confirms.
        EXPECT_TRUE(std::regex_match(f[1], std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d)"))) << line;
        rows[f[0]] = {f[2], f[3], f[4]};
    }
    using Row = std::vector<std::string>;
    // a.txt, sub/, .hidden and ro.txt are listed; plain.txt is not, because it has no streams.
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[a], (Row{"1.234", "------  ", "Zone.Identifier (26)"}));
    EXPECT_EQ(rows[sub + "/"], (Row{"0", "------  ", "folderinfo (3)"}));
    EXPECT_EQ(rows[hidden], (Row{"0", "-h----  ", "empty (0)"}));
    EXPECT_EQ(rows[ro], (Row{"2", "--r---  ", "tag (5)"}));
    EXPECT_NE(r.out.find(a + "\t15.06.2021 13:45\t"), std::string::npos) << r.out;
    // The files counted are a.txt, plain.txt, .hidden and ro.txt; the folders are the tree and
    // sub. The total 1.236 is 1234 + 0 + 2 from the listed files only; plain.txt's 15 bytes are
    // not in it.
    EXPECT_NE(
        r.err.find("Einträge: 4, durchsucht: 4 Dateien und 2 Ordner, Gesamtgröße der Dateien: 1.236 Bytes"),
        std::string::npos)
        << r.err;
}

TEST_F(CliRun, StreamsOfOneEntryAreJoinedInOneField)
{
    const std::string f = t.file("two");
    TempTree::attribute(f, "user.Zone.Identifier", zoneText);
    TempTree::attribute(f, samba::streamAttribute("extra"), samba::streamValue("123"));
    const RunResult r = t.run({t.tree});
    ASSERT_EQ(r.outLines().size(), 1u);
    const std::string streams = tabFields(r.outLines()[0])[4];
    // The test fixes no order for the streams of one entry, only that they are joined by one space
    // in a single field.
    EXPECT_TRUE(streams == "Zone.Identifier (26) extra (3)" || streams == "extra (3) Zone.Identifier (26)")
        << streams;
}

TEST_F(CliRun, NothingFoundIsStatusOne)
{
    t.file("plain.txt", "x");
    t.folder("empty");
    // One file and two folders (the tree and "empty") are searched, with no hits.
    const RunResult r = t.run({t.tree});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Keine Treffer"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("durchsucht: 1 Dateien und 2 Ordner"), std::string::npos) << r.err;
}

TEST_F(CliRun, FolderErrorsAreNamedAndTheOtherFoldersScanned)
{
    const std::string hit = t.file("hit");
    TempTree::attribute(hit, "user.s", "1");
    const std::string missing = t.base() + "/missing";
    // The file is created beside the tree rather than in it, so the scan of t.tree cannot list it.
    const std::string notAFolder = t.file("../plainfile");
    // A missing path, a kernel file system, a good folder and a plain file are all given together.
    // Each bad argument must be reported while t.tree is still scanned.
    const RunResult r = t.run({missing, "/proc", t.tree, notAFolder});
    // Any folder error makes the status 2, even with a hit found, and then "Keine Treffer" is not
    // printed.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(listedNames(r), std::vector<std::string>{"hit"});
    EXPECT_NE(r.err.find("Ordner nicht gefunden: " + missing + "\n"), std::string::npos) << r.err;
    EXPECT_NE(
        r.err.find(
            "/proc: Dies ist kein Laufwerk mit NTFS\nqenads-cli: „proc“ ist ein Dateisystem des Kernels"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Kein Ordner: " + notAFolder + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Keine Treffer"), std::string::npos);

    // With nothing but a missing folder the status is still 2, not the 1 of an empty result.
    const RunResult none = t.run({missing});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(none.out, "");
}

TEST_F(CliRun, UnreadableFolderIsNamedAsSuch)
{
    // Root reads every folder, so then the program runs as "nobody".
    const std::optional<uid_t> user = geteuid() == 0 ? std::optional<uid_t>(65534) : std::nullopt;
    std::string unreachable;
    if (user && !t.prepareRunAs(*user, unreachable))
        GTEST_SKIP() << "cannot run the program as another user: " << unreachable;
    // The tree is opened to others so the program, when run as another user, can enter it.
    chmod(t.tree.c_str(), 0755);
    const std::string locked = t.folder("locked");
    const std::string open = t.folder("open");
    TempTree::attribute(t.file("open/hit"), "user.s", "1");
    // The hit and its folder must be readable by others, or the other user would find nothing.
    chmod(t.file("open/hit").c_str(), 0644);
    chmod(open.c_str(), 0755);
    // Mode 0 keeps everyone but root out. Root is why the run switches users.
    chmod(locked.c_str(), 0);
    // Restores access so TempTree can delete the folder afterwards.
    t.onCleanup([locked] { chmod(locked.c_str(), 0700); });

    // A start folder that cannot be read is an error (status 2), and the next start folder is
    // still scanned.
    const RunResult start = t.run({locked, open}, user);
    EXPECT_EQ(start.exitCode, 2) << start.err;
    EXPECT_NE(start.err.find("Ordner kann nicht gelesen werden: " + locked + "\n"), std::string::npos)
        << start.err;
    EXPECT_EQ(listedNames(start), std::vector<std::string>{"hit"});

    // The same folder met during the walk is only counted in the summary and leaves the status at
    // 0.
    const RunResult below = t.run({t.tree}, user);
    EXPECT_EQ(below.exitCode, 0) << "a subfolder that cannot be read is counted, not an error";
    EXPECT_NE(below.err.find("Nicht lesbare Ordner: 1\n"), std::string::npos) << below.err;
}

TEST_F(CliRun, SortsThroughTheStore)
{
    // The sizes are chosen so that size order (C 10, a 20, b 30) differs from name order.
    const std::pair<const char*, size_t> files[] = {{"b", 30}, {"C", 10}, {"a", 20}};
    for (const auto& [name, size] : files)
        TempTree::attribute(t.file(name, std::string(size, '.')), std::string("user.s") + name, "1");
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {{"--sort", "size"}, {"C", "a", "b"}},
        {{"--sort=size", "--descending"}, {"b", "a", "C"}},
        {{"--sort", "name"}, {"a", "b", "C"}},
        {{"--descending"}, {"C", "b", "a"}},
        {{"--sort", "streams", "--descending"}, {"C", "b", "a"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(t.tree);
        const RunResult r = t.run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(listedNames(r), c.order) << ::testing::PrintToString(c.options);
    }
}

// Each folder is walked in the order of its names, byte by byte, whatever order the file system
// lists them in and with any number of threads.
TEST_F(CliRun, WalksEachFolderInNameOrder)
{
    // The expected order is by bytes, not by number or locale. "F1" (0x46) precedes "f10", "f10"
    // precedes "f2" because '1' < '2', and the UTF-8 "ü" and "ä", starting with 0xC3, sort after
    // every ASCII name.
    std::vector<std::string> expected;
    for (const char* folder : {"d014", "d041", "d194", "e", "\xc3\xa4"})
        for (const char* file : {"F1", "f10", "f2", "\xc3\xbc"})
            expected.push_back(t.tree + "/" + folder + "/" + file);
    std::vector<std::string> creation = expected;
    // A fixed seed gives a creation order that differs from name order but is the same on every
    // run.
    std::shuffle(creation.begin(), creation.end(), std::minstd_rand(7));
    for (const std::string& path : creation)
        TempTree::attribute(t.file(path.substr(t.tree.size() + 1)), "user.s", "1");
    // One thread and eight threads must both give exactly this order.
    for (const char* threads : {"1", "8"}) {
        const RunResult r = t.run({"--threads", threads, t.tree});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> listed;
        for (const std::string& line : r.outLines())
            listed.push_back(tabFields(line)[0]);
        EXPECT_EQ(listed, expected) << threads << " threads";
    }
}

// How each output shows the date of the hits in `folder`, by base name.
struct ShownDates {
    std::string text, json, csv;
};
// Runs the program three times, for text, JSON and CSV, on the same folder and records each
// output's date per base name. A name that is missing from one output keeps an empty string there.
std::map<std::string, ShownDates> shownDates(const TempTree& t, const std::string& folder)
{
    std::map<std::string, ShownDates> byName;
    for (const std::string& line : t.run({folder}).outLines())
        byName[baseName(tabFields(line)[0])].text = tabFields(line)[1];
    for (const std::string& line : t.run({"--json", folder}).outLines()) {
        const auto entry = minijson::parse(line);
        const minijson::Value& date = (*entry)["date"];
        byName[baseName((*entry)["path"].text)].json =
            date.kind == minijson::Value::Kind::Null ? "null" : date.text;
    }
    // Matches a CSV row that starts with the quoted path, capturing the base name after the last
    // "/" and the quoted date field that follows. The row must end in "\r", because outLines
    // splits on "\n" and leaves the CR of CRLF. Lines that do not match are skipped.
    const std::regex row(R"re("[^"]*/([^"/]+)","([^"]*)",[^\r]*\r)re");
    for (const std::string& line : t.run({"--csv", folder}).outLines())
        if (std::smatch m; std::regex_match(line, m, row))
            byName[m[1]].csv = m[2];
    return byName;
}

// A file time outside the DOS dates' 1980..2107 shows as it is, and sorts so.
TEST_F(CliRun, DatesOutsideTheDosRangeShowAsTheyAre)
{
    const std::string old = t.file("old", "1"), future = t.file("future", "2"), now = t.file("now", "3");
    setModificationTime(old, 1975, 5, 1, 12, 0, 0);
    setModificationTime(future, 2150, 1, 2, 3, 4, 0);
    for (const std::string& path : {old, future, now})
        TempTree::attribute(path, "user.s", "1");
    // Text and JSON use day.month.year, while CSV uses year-month-day.
    std::map<std::string, ShownDates> dates = shownDates(t, t.tree);
    EXPECT_EQ(dates["old"].text, "01.05.1975 12:00");
    EXPECT_EQ(dates["old"].json, "01.05.1975 12:00");
    EXPECT_EQ(dates["old"].csv, "1975-05-01 12:00");
    EXPECT_EQ(dates["future"].text, "02.01.2150 03:04");
    EXPECT_EQ(dates["future"].csv, "2150-01-02 03:04");
    // Ascending date order puts 1975 first, the current time in the middle and 2150 last.
    EXPECT_EQ(listedNames(t.run({"--sort", "date", t.tree})),
              (std::vector<std::string>{"old", "now", "future"}));
}

// A time no date can show (before 1601, beyond the year 9999; tmpfs keeps such times) is
// "unbekannt" in the text, null in the JSON, an empty CSV cell, and sorts before every known date.
TEST_F(CliRun, DatesNoDateCanShowAreUnknown)
{
    const std::string volume = t.folder("volume");
    // The test mounts its own tmpfs on the folder, and skips when that is not possible.
    TmpfsMount mount(volume);
    if (!mount.mounted())
        GTEST_SKIP() << "skipped: " << mount.whyNot();
    const std::string ancient = t.file("volume/ancient", "1"), remote = t.file("volume/remote", "2"),
                      known = t.file("volume/known", "3");
    setModificationTime(ancient, 1500, 1, 1, 0, 0, 0);
    // A year of 30000 needs a time_t wider than 32 bits; timegm is handed tm_year 28100.
    setModificationTime(remote, 30000, 1, 1, 0, 0, 0);
    setModificationTime(known, 2020, 1, 1, 0, 0, 0);
    for (const std::string& path : {ancient, remote, known})
        TempTree::attribute(path, "user.s", "1");
    std::map<std::string, ShownDates> dates = shownDates(t, volume);
    for (const char* name : {"ancient", "remote"}) {
        EXPECT_EQ(dates[name].text, "unbekannt") << name;
        EXPECT_EQ(dates[name].json, "null") << name;
        EXPECT_EQ(dates[name].csv, "") << name;
    }
    EXPECT_EQ(dates["known"].text, "01.01.2020 00:00");
    // Unknown dates sort before every known one, so "known" is last going up and first going down.
    EXPECT_EQ(listedNames(t.run({"--sort", "date", volume})).back(), "known");
    EXPECT_EQ(listedNames(t.run({"--sort", "date", "--descending", volume})).front(), "known");
}

TEST_F(CliRun, FiltersNarrowTheFiles)
{
    const std::pair<const char*, std::string> files[] = {
        {"big.bin", std::string(5000, '-') + "needle"},
        {"Small.TXT", "has NEEDLE"},
        {"other.txt", "nothing at all"},
        {".dotfile", "abc"},
        {"deep/inner.txt", "inner!"},
    };
    // Every file carries a Zone.Identifier, so only the filters decide what is listed. The folder
    // "deep" has no stream and is never listed itself.
    for (const auto& [name, content] : files)
        TempTree::attribute(t.file(name, content), "user.Zone.Identifier", zoneText);
    struct Case {
        std::vector<std::string> options;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {{}, {"big.bin", "Small.TXT", "other.txt", ".dotfile", "inner.txt"}},
        {{"--include", "*.txt"}, {"Small.TXT", "other.txt", "inner.txt"}},
        {{"--include", "*.txt", "--case-sensitive"}, {"other.txt", "inner.txt"}},
        {{"--include", "big*;.*"}, {"big.bin", ".dotfile"}},
        {{"--exclude", "*.TXT"}, {"big.bin", ".dotfile"}},
        {{"--min-size", "100"}, {"big.bin"}},
        {{"--max-size", "6"}, {".dotfile", "inner.txt"}},
        {{"--min-size", "4", "--max-size", "10"}, {"Small.TXT", "inner.txt"}},
        {{"--contains", "needle"}, {"big.bin", "Small.TXT"}},
        {{"--contains", "needle", "--contains-case"}, {"big.bin"}},
        {{"--no-recurse"}, {"big.bin", "Small.TXT", "other.txt", ".dotfile"}},
        {{"--no-hidden"}, {"big.bin", "Small.TXT", "other.txt", "inner.txt"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(t.tree);
        const RunResult r = t.run(args);
        const std::vector<std::string> listed = listedNames(r);
        // Compared as sets, since this test is about which files pass, not their order.
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), c.names)
            << ::testing::PrintToString(c.options) << "\n"
            << r.err;
    }
}

TEST_F(CliRun, OddNamesStayOneLineAndValidJson)
{
    // The names hold a newline, a tab, a lone byte 0xE9 that is not valid UTF-8, a quote with a
    // backslash, and valid UTF-8.
    const std::vector<std::string> names = {"line\nbreak", "tab\there", "caf\xe9", "q\"uote\\",
                                            "\xc3\xbc"
                                            "ber \xe2\x82\xac"};
    for (const std::string& name : names)
        TempTree::attribute(t.file(name, "x"), "user.s\x01tream", "42");

    const RunResult text = t.run({t.tree});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    ASSERT_EQ(text.outLines().size(), names.size()) << text.out;
    std::set<std::string> shown;
    for (const std::string& line : text.outLines()) {
        const std::vector<std::string> f = tabFields(line);
        ASSERT_EQ(f.size(), 5u) << line;
        shown.insert(baseName(f[0]));
        // Control bytes are shown as "#" and their decimal code, so 0x01 becomes "#1"; the size is
        // the two bytes of "42".
        EXPECT_EQ(f[4], "s#1tream (2)");
    }
    // Newline and tab turn into "#10" and "#9", which keeps each entry on one line with five
    // fields. Quotes, backslashes and bytes of 128 and above are left as they are in the text
    // output.
    EXPECT_EQ(shown, (std::set<std::string>{"line#10break", "tab#9here", "caf\xe9", "q\"uote\\",
                                            "\xc3\xbc"
                                            "ber \xe2\x82\xac"}));

    const RunResult json = t.run({"--json", t.tree});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    ASSERT_EQ(json.outLines().size(), names.size());
    std::set<std::string> paths;
    for (const std::string& line : json.outLines()) {
        const auto v = minijson::parse(line);
        ASSERT_TRUE(v) << "not valid JSON: " << line;
        const minijson::Value& e = *v;
        paths.insert(e["path"].text);
        EXPECT_EQ(e["isFolder"].kind, minijson::Value::Kind::Bool);
        EXPECT_FALSE(e["isFolder"].boolean);
        EXPECT_EQ(e["size"].integer(), 1);
        EXPECT_EQ(e["attributes"].kind, minijson::Value::Kind::Number);
        EXPECT_EQ(e["attrText"].text, "------  ");
        // Sixteen characters is the length of a date like "15.06.2021 13:45".
        EXPECT_EQ(e["date"].text.size(), 16u);
        ASSERT_EQ(e["streams"].items.size(), 1u);
        const minijson::Value& s = e["streams"].items[0];
        EXPECT_EQ(s["name"].text, "s#1tream");
        // rawName keeps the raw 0x01 byte in the ":name:$DATA" form, while name carries the "#1"
        // escape.
        EXPECT_EQ(s["rawName"].text, ":s\x01tream:$DATA");
        EXPECT_EQ(s["size"].integer(), 2);
        EXPECT_EQ(s["streamId"].integer(), 4);
        EXPECT_EQ(s["type"].text, "alternate data");
    }
    std::set<std::string> expected;
    for (const std::string& name : names)
        expected.insert(t.tree + "/" + name);
    EXPECT_EQ(paths, expected) << "the JSON paths must decode to the exact bytes of the names";
    EXPECT_NE(json.out.find("caf\\udce9"), std::string::npos);
}

TEST_F(CliRun, RemovesZoneIdentifiersAndReportsEach)
{
    const std::string a = t.file("a", "1");
    TempTree::attribute(a, "user.Zone.Identifier", zoneText);
    TempTree::attribute(a, "user.keep", "k");
    const std::string ro = t.file("readonly", "2");
    TempTree::attribute(ro, "user.Zone.Identifier", zoneText);
    chmod(ro.c_str(), 0444);
    // A folder with the Samba spelling of the stream, whose attribute name is
    // user.DosStream.Zone.Identifier:$DATA as checked below.
    const std::string share = t.folder("samba");
    TempTree::attribute(share, samba::streamAttribute("Zone.Identifier"), samba::streamValue(zoneText));
    const std::string other = t.file("other", "3");
    TempTree::attribute(other, "user.keep", "k");

    // The status is 0 because every removal succeeds.
    const RunResult r = t.run({"--remove-zone-identifier", t.tree});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.outLines().size(), 4u) << "the listing shows the streams as they were found";
    for (const std::string& path : {a, ro, share + "/"})
        EXPECT_NE(r.err.find("Zone.Identifier entfernt: " + path + "\n"), std::string::npos) << r.err;
    // A file without the stream is never named in a removal report.
    EXPECT_EQ(r.err.find(other + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Zone.Identifier entfernt: 3, nicht entfernt: 0"), std::string::npos) << r.err;

    // Only the Zone.Identifier attribute goes; the file's other attributes stay.
    EXPECT_FALSE(TempTree::hasAttribute(a, "user.Zone.Identifier"));
    EXPECT_TRUE(TempTree::hasAttribute(a, "user.keep"));
    EXPECT_FALSE(TempTree::hasAttribute(ro, "user.Zone.Identifier"));
    EXPECT_FALSE(TempTree::hasAttribute(share, "user.DosStream.Zone.Identifier:$DATA"));
    EXPECT_TRUE(TempTree::hasAttribute(other, "user.keep"));
    struct stat st {};
    ASSERT_EQ(stat(ro.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u) << "the missing owner write bit is restored";
}

TEST_F(CliRun, ZoneIdentifierThatCannotBeRemovedIsAnError)
{
    const std::string locked = t.file("locked", "1");
    TempTree::attribute(locked, "user.Zone.Identifier", zoneText);
    const int fd = open(locked.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // The comma operator sets the flag and calls SETFLAGS only if GETFLAGS worked. Either call
    // failing leaves immutable false.
    const bool immutable = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0
                           && (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    close(fd);
    if (!immutable)
        GTEST_SKIP() << "cannot make a file immutable here (needs root and a file system with the flag)";
    // The immutable flag blocks deletion too, so cleanup clears it before TempTree removes the
    // tree.
    t.onCleanup([locked] {
        const int cleanupFd = open(locked.c_str(), O_RDONLY);
        int f = 0;
        ioctl(cleanupFd, FS_IOC_GETFLAGS, &f);
        f &= ~FS_IMMUTABLE_FL;
        ioctl(cleanupFd, FS_IOC_SETFLAGS, &f);
        close(cleanupFd);
    });

    const RunResult r = t.run({"--remove-zone-identifier", t.tree});
    // A removal that fails makes the status 2, while the listing still shows the one hit.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.outLines().size(), 1u);
    const std::string report = "Zone.Identifier nicht entfernt: " + locked + ": ";
    const size_t at = r.err.find(report);
    ASSERT_NE(at, std::string::npos) << r.err;
    // The character after ": " must not be the line end, so some reason text follows.
    EXPECT_NE(r.err[at + report.size()], '\n') << "the reason is given";
    EXPECT_TRUE(TempTree::hasAttribute(locked, "user.Zone.Identifier"));
}

// Another user swaps their folder in the scanned tree for a link to the user's home, again and
// again, while the user removes Zone.Identifier streams: whenever the scan saw the folder and the
// removal meets the link, the removal of that file ends there. The user's own file of the same
// name keeps its stream however the swaps fall.
TEST_F(CliRun, ZoneIdentifierRemovalNeverFollowsAFolderSwappedForALink)
{
    const std::string theirs = t.file("shared/h/notes.txt", "another user's");
    const std::string victim = t.file("home/notes.txt", "the user's own");
    TempTree::attribute(victim, "user.Zone.Identifier", zoneText);
    const std::string h = t.tree + "/shared/h", spare = t.tree + "/spare";
    // "spare" starts as a link to the user's home. Each exchange below puts it and shared/h in
    // each other's place.
    ASSERT_EQ(symlink((t.tree + "/home").c_str(), spare.c_str()), 0);
    const int theirsFd = open(theirs.c_str(), O_RDONLY);  // follows the file wherever its folder is
    ASSERT_GE(theirsFd, 0);

    // Each state lasts up to a few milliseconds, about as long as the program takes from its scan to
    // its removals.
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // A fixed seed keeps the pattern of pauses the same from run to run.
        std::minstd_rand random(20240611);
        while (!stop) {
            // RENAME_EXCHANGE swaps the two names in a single step, so shared/h is at any moment
            // either the real folder or the link.
            renameat2(AT_FDCWD, h.c_str(), AT_FDCWD, spare.c_str(), RENAME_EXCHANGE);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        }
    });
    int refused = 0;
    // The loop also stops early if the victim loses its stream, which the final check then
    // reports.
    for (int run = 0; run < 60 && TempTree::hasAttribute(victim, "user.Zone.Identifier"); ++run) {
        // The stream is put back through the open descriptor before each run, wherever the folder
        // is at that moment, so every run has a removal to attempt.
        fsetxattr(theirsFd, "user.Zone.Identifier", zoneText.data(), zoneText.size(), 0);
        const RunResult r = t.run({"--remove-zone-identifier", t.tree + "/shared"});
        // Counts the runs in which the removal met the link and refused to follow it.
        if (r.err.find("symbolische Verknüpfung, der nicht gefolgt wird") != std::string::npos)
            ++refused;
    }
    stop = true;
    swapper.join();
    close(theirsFd);
    EXPECT_TRUE(TempTree::hasAttribute(victim, "user.Zone.Identifier"));
    // The count depends on timing, so it is printed but not checked.
    std::cout << "removals that met the link and were refused: " << refused << " of 60\n";
}

// A folder named to control the terminal becomes a link after the scan: the message that the
// removal did not follow it names the folder escaped, as the hit lines do, so the name can neither
// set the window title, write the clipboard (OSC 52), clear the line nor print a line of its own.
TEST_F(CliRun, ErrorsReachTheTerminalEscaped)
{
    const std::string evil =
        "x\x1b]0;owned\x07\x1b]52;c;aGk=\x07\x1b[2K\rqenads-cli: alles in Ordnung\xc2\x9b"
        "2J";
    // Each control character becomes "#" and its code: ESC as #27, BEL as #7, CR as #13, and the
    // two-byte U+009B as #155, which the following "2J" runs into.
    const std::string shown = "x#27]0;owned#7#27]52;c;aGk=#7#27[2K#13qenads-cli: alles in Ordnung#1552J";
    TempTree::attribute(t.file(evil + "/f", "1"), "user.Zone.Identifier", zoneText);
    // More hit lines than a pipe of one page and the program's buffer hold: the program waits to
    // write them, its scan done and its removals to come, until the test reads them.
    for (int i = 0; i < 100; ++i)
        TempTree::attribute(t.file("more/" + std::string(200, 'm') + std::to_string(i), "1"), "user.s", "1");
    int lines[2];
    ASSERT_EQ(pipe2(lines, O_CLOEXEC), 0);
    // Shrinks the pipe to one page so the program blocks early on its output.
    ASSERT_GT(fcntl(lines[1], F_SETPIPE_SZ, 4096), 0);
    const std::string errPath = t.base() + "/stderr";
    // The program's standard output is the pipe's write end, handed over by its /proc path.
    const pid_t cli = clitest::startCli({"--remove-zone-identifier", t.tree},
                                        "/proc/self/fd/" + std::to_string(lines[1]), errPath);
    // Closing the test's own copy of the write end lets the reads below end at EOF once the
    // program exits.
    close(lines[1]);
    std::string out(1, '\0');
    // The first byte shows the scan has finished and the hit lines have started. The folder is
    // swapped for a link now, before the removals reach it.
    ASSERT_EQ(read(lines[0], out.data(), 1), 1);
    ASSERT_EQ(rename((t.tree + "/" + evil).c_str(), (t.tree + "/moved").c_str()), 0);
    ASSERT_EQ(symlink((t.tree + "/moved").c_str(), (t.tree + "/" + evil).c_str()), 0);
    char buffer[4096];
    // Draining the pipe lets the blocked program finish its lines and go on to its removals.
    for (ssize_t n; (n = read(lines[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    close(lines[0]);
    const int exitCode = clitest::waitForExit(cli);
    const std::string err = clitest::readWholeFile(errPath);

    EXPECT_EQ(exitCode, 2) << err;
    EXPECT_NE(out.find(t.tree + "/" + shown + "/f\t"), std::string::npos);
    // 0x9B is searched as a single byte, so it also catches the C1 character written raw without
    // its UTF-8 lead byte.
    EXPECT_EQ(err.find_first_of("\x1b\x07\r\x9b"), std::string::npos) << err;
    EXPECT_NE(
        err.find("qenads-cli: Zone.Identifier nicht entfernt: " + t.tree + "/" + shown
                 + "/f: user.Zone.Identifier: Ein Ordner auf dem Weg ist eine symbolische Verknüpfung, der "
                   "nicht gefolgt wird: "
                 + t.tree + "/" + shown + "\n"),
        std::string::npos)
        << err;
}

// CSV keeps a name's characters for the spreadsheet; a terminal that shows it gets them escaped.
TEST_F(CliRun, CsvShownOnATerminalIsEscaped)
{
    const std::string name = "x\x1b]0;owned\x07";
    TempTree::attribute(t.file(name), "user.s", "1");
    // Written to a pipe, the CSV keeps the raw control bytes of the name.
    EXPECT_NE(t.run({"--csv", t.tree}).out.find("/" + name + "\""), std::string::npos)
        << "a file gets the name";

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo terminals here";
    const std::string slaveName = ptsname(master);
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);  // the terminal stays till it is read
    ASSERT_GE(slave, 0);
    // This time standard output is the pseudo terminal, so the program must escape the name.
    EXPECT_EQ(clitest::waitForExit(clitest::startCli({"--csv", t.tree}, slaveName, t.base() + "/stderr")), 0);
    close(slave);
    std::string terminal;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)  // EIO once it is read
        terminal.append(buffer, static_cast<size_t>(n));
    close(master);
    EXPECT_EQ(terminal.find_first_of("\x1b\x07"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("/x#27]0;owned#7\""), std::string::npos) << terminal;
}

// Beyond the file-size limit (ulimit -f) the program is not ended by the signal: the extraction
// fails with the reason and leaves no temporary file.
TEST_F(CliRun, ExtractBeyondTheFileSizeLimitFailsAndLeavesNothing)
{
    std::string prlimit;
    // When both paths exist the later one, /bin/prlimit, wins.
    for (const char* candidate : {"/usr/bin/prlimit", "/bin/prlimit"})
        if (access(candidate, X_OK) == 0)
            prlimit = candidate;
    if (prlimit.empty())
        GTEST_SKIP() << "prlimit (util-linux) is not installed";
    const std::string f = t.file("download", "x");
    TempTree::attribute(f, "user.blob", std::string(4000, 'b'));
    const std::string out = t.base() + "/out";
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);

    const std::string outPath = t.base() + "/stdout", errPath = t.base() + "/stderr";
    // prlimit runs the program with a file-size limit of 1000 bytes, below the 4000-byte stream.
    const int exitCode = clitest::waitForExit(clitest::startCli(
        {"--fsize=1000", QENADS_CLI, "--extract", f, "--stream", "blob", "--output", out + "/saved.bin"},
        outPath, errPath, std::nullopt, prlimit));
    const std::string err = clitest::readWholeFile(errPath);
    EXPECT_EQ(exitCode, 2) << err;
    // The reason given is the text for EFBIG, so the write failed with that error instead of the
    // program being ended by SIGXFSZ.
    EXPECT_NE(err.find("nicht gespeichert in " + out + "/saved.bin: " + std::strerror(EFBIG)),
              std::string::npos)
        << err;
    // The output folder must be left empty, with no partial file and no temporary file.
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

TEST_F(CliRun, DumpsFileAndStreamContent)
{
    // The file's content and both of its streams hold the same 26 bytes, so all four dumps must
    // give the same lines.
    const std::string f = t.file("download", zoneText);
    TempTree::attribute(f, "user.Zone.Identifier", zoneText);
    TempTree::attribute(f, samba::streamAttribute("samba"), samba::streamValue(zoneText));
    // Each line holds an 8-digit hex offset and 16 bytes, followed by the printable text with "_"
    // for other bytes. The short last line is padded so its text column lines up.
    const std::string expected =
        "00000000: 5B 5A 6F 6E 65 54 72 61 6E 73 66 65 72 5D 0D 0A  [ZoneTransfer]__\n"
        "00000010: 5A 6F 6E 65 49 64 3D 33 0D 0A                    ZoneId=3__\n";
    // The stream can be named short or in raw ":name:$DATA" form, with the value either separate
    // or after "=". The Samba stream is dumped by its short name.
    const std::vector<std::string> cases[] = {
        {"--dump", f},
        {"--dump", f, "--stream", "Zone.Identifier"},
        {"--stream=:Zone.Identifier:$DATA", "--dump=" + f},
        {"--dump", f, "--stream", "samba"},
    };
    for (const auto& args : cases) {
        const RunResult r = t.run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, expected) << ::testing::PrintToString(args);
        EXPECT_EQ(r.err, "26 Bytes\n");
    }
}

// A file carrying one stream name in both spellings (ntfs-3g's or a browser's, and Samba's) has
// two streams: each is dumped by the name the listing gives it, and the removal takes both.
TEST_F(CliRun, TwoSpellingsOfOneStreamAreTwoStreams)
{
    const std::string f = t.file("both", "main data");
    TempTree::attribute(f, "user.Zone.Identifier", "plain");
    TempTree::attribute(f, samba::streamAttribute("Zone.Identifier"), samba::streamValue("from samba"));

    const RunResult json = t.run({"--json", t.tree});
    ASSERT_EQ(json.outLines().size(), 1u) << json.err;
    const auto entry = minijson::parse(json.outLines()[0]);
    ASSERT_TRUE(entry);
    // Both streams share one rawName, so they can only be told apart by platform name.
    std::map<std::string, int64_t> sizes;  // by platform name
    for (const minijson::Value& s : (*entry)["streams"].items) {
        EXPECT_EQ(s["rawName"].text, ":Zone.Identifier:$DATA");
        sizes[s["platformName"].text] = s["size"].integer();
    }
    EXPECT_EQ(sizes, (std::map<std::string, int64_t>{{"user.Zone.Identifier", 5},
                                                     {"user.DosStream.Zone.Identifier:$DATA", 10}}));

    const RunResult plain = t.run({"--dump", f, "--stream", "user.Zone.Identifier"});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, "00000000: 70 6C 61 69 6E                                   plain\n");
    const RunResult fromSamba = t.run({"--dump", f, "--stream=user.DosStream.Zone.Identifier:$DATA"});
    EXPECT_EQ(fromSamba.exitCode, 0) << fromSamba.err;
    EXPECT_EQ(fromSamba.out, "00000000: 66 72 6F 6D 20 73 61 6D 62 61                    from samba\n");
    // The short name and the raw name each fit both streams. The program refuses with status 2 and
    // lists the candidates, including the Samba platform name.
    for (const char* name : {"Zone.Identifier", ":Zone.Identifier:$DATA"}) {
        const RunResult which = t.run({"--dump", f, "--stream", name});
        EXPECT_EQ(which.exitCode, 2);
        EXPECT_EQ(which.out, "");
        EXPECT_NE(which.err.find("mehrfach: "), std::string::npos) << which.err;
        EXPECT_NE(which.err.find("user.DosStream.Zone.Identifier:$DATA"), std::string::npos) << which.err;
    }

    // One removal deletes both spellings and leaves the file's main data alone.
    const RunResult removal = t.run({"--remove-zone-identifier", t.tree});
    EXPECT_EQ(removal.exitCode, 0) << removal.err;
    EXPECT_FALSE(TempTree::hasAttribute(f, "user.Zone.Identifier"));
    EXPECT_FALSE(TempTree::hasAttribute(f, "user.DosStream.Zone.Identifier:$DATA"));
    EXPECT_EQ(clitest::readWholeFile(f), "main data");
}

TEST_F(CliRun, DumpErrorsAreStatusTwo)
{
    const std::string f = t.file("f", "x");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--dump", f, "--stream", "nothere"}, "Stream nothere von " + f + " nicht gefunden"},
        {{"--dump", t.tree + "/missing"}, "Nicht gefunden: " + t.tree + "/missing"},
        {{"--dump", t.tree}, "Ist ein Ordner: " + t.tree},
    };
    for (const Case& c : cases) {
        const RunResult r = t.run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(CliRun, DumpOfLargeContentSaysWhereItWasCut)
{
    const std::string f = t.file("large");
    // 16 MiB plus 5 bytes, a size that does not fill the last dump line.
    ASSERT_EQ(truncate(f.c_str(), (16 << 20) + 5), 0);  // sparse: costs no disk
    const RunResult r = t.run({"--dump", f});
    EXPECT_EQ(r.exitCode, 0);
    // The dump stops after exactly 16 << 20 bytes, which is 1 << 20 lines of 16 bytes.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 << 20);
    // The search starts at size - 2, which skips the final newline and finds the start of the last
    // line; its offset is 0x00FFFFF0.
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1, 10), "00FFFFF0: ");
    EXPECT_NE(r.err.find("16.777.216 Bytes abgeschnitten"), std::string::npos) << r.err;
}

TEST_F(CliRun, HelpAndUsageErrors)
{
    const RunResult help = t.run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 checks that the help text starts with this line.
    EXPECT_EQ(help.out.rfind("Aufruf: qenads-cli", 0), 0u) << help.out;
    const RunResult bad = t.run({"--colour", t.tree});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("Unbekannte Option: --colour"), std::string::npos) << bad.err;
    // Calling the program with no arguments at all is also a usage error.
    EXPECT_EQ(t.run({}).exitCode, 2);
}

// Ctrl+C with standard error on a terminal. Output to the terminal is stopped (XOFF) before the
// program starts, so its first progress line blocks it inside the scan; the interrupt therefore
// always arrives during the walk, and the program must wind down, print what it has, clear its
// progress line and end with 130.
TEST_F(CliRun, CtrlCStopsTheScanWithStatus130)
{
    // Five folders d0 to d4, each holding one hit, give the walk something to interrupt.
    for (char folder = '0'; folder < '5'; ++folder)
        TempTree::attribute(t.file(std::string{'d', folder, '/', 'f'}), "user.s", "1");

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        GTEST_SKIP() << "no pseudo terminals here";
    const std::string slaveName = ptsname(master);
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(slave, &tio), 0);
    // IXON makes the terminal act on XOFF and XON. Turning off canonical mode and echo keeps the
    // control character from being echoed back.
    tio.c_iflag |= IXON;
    tio.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &tio), 0);
    ASSERT_EQ(write(master, "\x13", 1), 1);  // XOFF
    // The line discipline takes input asynchronously.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const pid_t pid = clitest::startCli({t.tree}, t.base() + "/stdout", slaveName);
    // Wait until the program sits in its first write to the stopped terminal.
    const std::string syscallFile = "/proc/" + std::to_string(pid) + "/syscall";
    bool blocked = false;
    // Polls for up to about five seconds, 500 tries of 10 ms each.
    for (int i = 0; i < 500 && !blocked; ++i) {
        blocked = clitest::readWholeFile(syscallFile).rfind("1 0x2 ", 0) == 0;  // write(2, …)
        if (!blocked)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The program is killed and the terminal closed before skipping, so nothing is left running.
    if (!blocked) {
        kill(pid, SIGKILL);
        clitest::waitForExit(pid);
        close(slave);
        close(master);
        GTEST_SKIP() << "cannot see the program blocked on the terminal (" << syscallFile << ")";
    }
    // The interrupt is sent while the write is blocked, and XON then lets the write finish so the
    // program can react to the signal.
    kill(pid, SIGINT);
    ASSERT_EQ(write(master, "\x11", 1), 1);  // XON: let it go on
    // With the slave closed, reading the master ends with EIO once the program has exited.
    close(slave);

    std::string terminal;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        terminal.append(buffer, static_cast<size_t>(n));
    close(master);
    const int status = clitest::waitForExit(pid);

    EXPECT_EQ(status, 130) << terminal;
    const std::string out = clitest::readWholeFile(t.base() + "/stdout");
    // Fewer than five hit lines means the walk did not reach every folder.
    EXPECT_LT(std::count(out.begin(), out.end(), '\n'), 5) << "the walk stopped early";
    EXPECT_NE(terminal.find("\rOrdner: 1  " + t.tree + "/"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("Abgebrochen"), std::string::npos) << terminal;
    // The progress line is blanked out before the summary.
    const size_t summary = terminal.find("Einträge:");
    std::smatch blank;
    // A run of at least 20 spaces between two CRs is the blanked progress line, and it must come
    // before the summary.
    ASSERT_TRUE(std::regex_search(terminal, blank, std::regex("\r {20,}\r"))) << terminal;
    EXPECT_LT(static_cast<size_t>(blank.position(0)), summary);
}

}  // namespace
