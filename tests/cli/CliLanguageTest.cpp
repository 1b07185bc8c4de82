// The program's language: English texts, dates and numbers for users who read English, exactly
// the German ones for German users and where no language is set; JSON and CSV the same in both.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "CliProcess.h"

namespace {

using clitest::RunResult;
using clitest::TempTree;

// Each language's expected output: the scan line without its leading path, the summary on stderr,
// the start of the help, and the error for an unknown option.
struct Texts {
    std::string line, summary, helpStart, usageError;
};

// The German texts use day.month.year dates and a dot as the thousands separator; the English ones
// use year-month-day dates and a comma.
const Texts german{
    "\t15.06.2021 13:45\t1.234\t------  \tZone.Identifier (26)\tZone 3 (Internet)\n",
    "Einträge: 1, durchsucht: 1 Dateien und 1 Ordner, Gesamtgröße der Dateien: 1.234 Bytes\n",
    "Aufruf: qenads-cli [Optionen] ORDNER...\n",
    "qenads-cli: Unbekannte Option: --colour\nHilfe: qenads-cli --help\n",
};
const Texts english{
    "\t2021-06-15 13:45\t1,234\t------  \tZone.Identifier (26)\tZone 3 (Internet)\n",
    "Entries: 1, searched: 1 files and 1 folders, total size of the files: 1,234 bytes\n",
    "Usage: qenads-cli [options] FOLDER...\n",
    "qenads-cli: Unknown option: --colour\nHelp: qenads-cli --help\n",
};

}  // namespace

TEST(CliLanguage, TextsFollowTheUsersLanguageAndExportsDoNot)
{
    TempTree t;
    // The zone mark is stored as the extended attribute user.Zone.Identifier, so a file system
    // without user attributes cannot run the test.
    if (!t.supportsUserAttributes())
        GTEST_SKIP() << "the temporary folder's file system takes no user. attributes";
    const std::string a = t.file("a.txt", std::string(1234, 'x'));
    TempTree::attribute(a, "user.Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so these fields give 15 June 2021, 13:45.
    tm.tm_year = 2021 - 1900, tm.tm_mon = 5, tm.tm_mday = 15, tm.tm_hour = 13, tm.tm_min = 45;
    // The access and modification times are both set to the same moment.
    const timespec times[2] = {{timegm(&tm), 0}, {timegm(&tm), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), times, 0), 0);

    struct Case {
        std::vector<std::string> environment;
        const Texts& expected;
    };
    // The locales need not exist on the machine: the choice is the program's own.
    const Case cases[] = {
        {{}, german},
        {{"LANG=de_DE.UTF-8"}, german},
        {{"LANG=C", "LANGUAGE=en"}, german},
        {{"LANG=en_US.UTF-8", "LC_MESSAGES=de_CH.UTF-8"}, german},
        {{"LANG=en_US.UTF-8"}, english},
        {{"LANG=de_DE.UTF-8", "LANGUAGE=en:de"}, english},
        {{"LANG=de_DE.UTF-8", "LC_ALL=fr_FR.UTF-8"}, english},
    };
    // These hold the first case's JSON and CSV; every later case must match them byte for byte.
    std::string json, csv;
    for (const Case& c : cases) {
        // The last variable of each case is the one that decides it, so it labels a failure.
        const std::string context = c.environment.empty() ? "no language set" : c.environment.back();
        t.languageEnvironment = c.environment;
        // With --origin the line ends with the zone column, "Zone 3 (Internet)".
        const RunResult scan = t.run({"--origin", t.tree});
        EXPECT_EQ(scan.out, a + c.expected.line) << context;
        EXPECT_EQ(scan.err, c.expected.summary) << context;
        // Only the help's first line is compared, since the rest of it is not fixed here.
        EXPECT_EQ(t.run({"--help"}).out.substr(0, c.expected.helpStart.size()), c.expected.helpStart)
            << context;
        EXPECT_EQ(t.run({"--colour"}).err, c.expected.usageError) << context;

        const std::string jsonHere = t.run({"--json", t.tree}).out, csvHere = t.run({"--csv", t.tree}).out;
        // The zone name in the JSON is "Internet" whatever the language.
        EXPECT_NE(jsonHere.find("\"zone\":\"Internet\""), std::string::npos) << jsonHere;
        if (json.empty())
            json = jsonHere, csv = csvHere;
        EXPECT_EQ(jsonHere, json) << context;
        EXPECT_EQ(csvHere, csv) << context;
    }
}
