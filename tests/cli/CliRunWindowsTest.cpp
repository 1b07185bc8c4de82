// The real qenads-cli.exe on real Windows trees: output lines, exit codes, messages, sorting,
// filters, Zone.Identifier removal and dumps, also of files that another program holds open.
// Listing hits needs a volume with named streams; where the volume has none, those cases check
// that the scan refuses it (exit code 2) and skip.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "support/TabFields.h"
#include "support/WinProcess.h"

namespace {

using winprocess::Result;

// Runs the built qenads-cli as a child process against temporary folders and checks its exit
// codes, its standard output and its German or English messages. CliRunWindows gives each test a
// fresh tree to scan and a separate output folder. It sets LC_ALL to German before every test, so
// a language change in one test does not carry over. CliScanWindows adds a SetUp that skips the
// listing cases on a volume without named streams, but only after checking that the scan refuses
// such a volume. Helpers split the output into lines and tab fields so names and columns can be
// compared.
const std::string zoneText = "[ZoneTransfer]\r\nZoneId=3\r\n";  // 26 bytes, as browsers write it
// The --dump output expected for zoneText, an offset, hex bytes and a text column per line; the
// tests compare it whole, so any change to the dump's layout shows here.
const std::string zoneDump = "00000000: 5B 5A 6F 6E 65 54 72 61 6E 73 66 65 72 5D 0D 0A  [ZoneTransfer]__\n"
                             "00000010: 5A 6F 6E 65 49 64 3D 33 0D 0A                    ZoneId=3__\n";

// Splits on '\n' and keeps only terminated lines: "a\nb\n" gives {"a", "b"}, while an unterminated
// last line is dropped.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

std::string baseName(std::string path)
{
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    // With no backslash rfind yields npos, and npos + 1 wraps to 0, so the whole string is
    // returned.
    return path.substr(path.rfind('\\') + 1);
}

// Base names of the listed entries, in output order.
std::vector<std::string> listedNames(const Result& r)
{
    std::vector<std::string> names;
    for (const std::string& line : lines(r.out))
        names.push_back(baseName(tabFields(line)[0]));
    return names;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The program's texts are German where LC_ALL says so, whatever the machine's display language.
void useLanguage(const wchar_t* locale) { SetEnvironmentVariableW(L"LC_ALL", locale); }

class CliRunWindows : public ::testing::Test {
protected:
    // Each test gets a new fixture object, so this resets LC_ALL even after a test that changed
    // it; the German messages expected below rely on it.
    CliRunWindows() { useLanguage(L"de_DE.UTF-8"); }
    // TextsFollowTheUsersLanguage relies on the variables set in this process reaching the program
    // started here.
    Result run(const std::vector<std::string>& arguments) const
    {
        return winprocess::run(winprocess::besideThisProgram(QENADS_CLI), arguments, output_.root());
    }
    std::string file(const std::string& relative, const std::string& content = {}) const
    {
        return tree_.file(relative, content);
    }

    TempTree output_;  // the program's output files, apart from the tree it scans
    TempTree tree_;
};

// The cases that list hits: they need named streams on the tree's volume.
class CliScanWindows : public CliRunWindows {
protected:
    void SetUp() override
    {
        if (tree_.hasNamedStreams())
            return;
        // Without named streams the scan is still run, so such a volume at least checks that the
        // program refuses it with exit code 2 and names the folder before the case is skipped.
        const Result refused = run({tree_.root()});
        EXPECT_EQ(refused.exitCode, 2u);
        EXPECT_TRUE(contains(refused.err, tree_.root() + ": Dies ist kein Laufwerk mit NTFS\n"))
            << refused.err;
        GTEST_SKIP() << temptree::NoNamedStreams;
    }
};

}  // namespace

TEST_F(CliRunWindows, ProgramCarriesItsVersionAndManifest)
{
    const std::wstring program = winprocess::besideThisProgram(QENADS_CLI);
    DWORD unused = 0;
    std::vector<unsigned char> block(GetFileVersionInfoSizeW(program.c_str(), &unused));
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The high DWORD packs major and minor: (1 << 16) | 1 is 65537, read as 1.1; a low DWORD of 0
    // gives 0.0 for the other two parts.
    EXPECT_EQ(fixed->dwFileVersionMS, (1u << 16) | 1u) << "1.1";
    EXPECT_EQ(fixed->dwFileVersionLS, 0u) << "0.0";

    // Loaded as a data file, so the resources can be read without running any of the program's
    // code.
    const HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module);
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_TRUE(resource);
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    // The manifest has no terminating zero, so its length comes from SizeofResource; the module is
    // freed only after the bytes are copied into the string.
    const std::string manifest(bytes, SizeofResource(module, resource));
    FreeLibrary(module);
    // Each part is matched as a substring, so layout elsewhere in the manifest does not matter,
    // but these exact spellings do.
    for (const char* part :
         {"level=\"asInvoker\"", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
          ">true</longPathAware>", ">UTF-8</activeCodePage>"})
        EXPECT_TRUE(contains(manifest, part)) << part;
}

TEST_F(CliRunWindows, HelpAndUsageErrors)
{
    const Result help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0u);
    // rfind from position 0 can only match at the start, so this checks that the help begins with
    // the usage line.
    EXPECT_EQ(help.out.rfind("Aufruf: qenads-cli", 0), 0u) << help.out;
    const Result bad = run({"--colour", tree_.root()});
    EXPECT_EQ(bad.exitCode, 2u);
    EXPECT_EQ(bad.out, "");
    EXPECT_TRUE(contains(bad.err, "Unbekannte Option: --colour")) << bad.err;
    EXPECT_EQ(run({}).exitCode, 2u);
}

TEST_F(CliRunWindows, TextsFollowTheUsersLanguage)
{
    const auto helpAndError = [this] {
        // Both prefixes are 18 characters, the English one with a trailing blank. The error run
        // names no folder; the unknown option is still what is reported, with the program's name
        // and a hint to --help.
        return std::make_pair(run({"--help"}).out.substr(0, 18), run({"--colour"}).err);
    };
    const auto german =
        std::make_pair(std::string("Aufruf: qenads-cli"),
                       std::string("qenads-cli: Unbekannte Option: --colour\nHilfe: qenads-cli --help\n"));
    const auto english =
        std::make_pair(std::string("Usage: qenads-cli "),
                       std::string("qenads-cli: Unknown option: --colour\nHelp: qenads-cli --help\n"));
    EXPECT_EQ(helpAndError(), german);
    useLanguage(L"en_US.UTF-8");
    EXPECT_EQ(helpAndError(), english);
    // Without the variables: the display language.
    useLanguage(nullptr);
    SetEnvironmentVariableW(L"LC_MESSAGES", nullptr);
    SetEnvironmentVariableW(L"LANG", nullptr);
    const bool germanDisplay = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN;
    EXPECT_EQ(helpAndError(), germanDisplay ? german : english) << GetUserDefaultUILanguage();
}

TEST_F(CliRunWindows, FolderErrorsAreNamed)
{
    const std::string missing = tree_.path("missing");
    const std::string notAFolder = file("plain file.txt", "x");
    const Result r = run({missing, notAFolder});
    EXPECT_EQ(r.exitCode, 2u);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, "Ordner nicht gefunden: " + missing + "\n")) << r.err;
    EXPECT_TRUE(contains(r.err, "Kein Ordner: " + notAFolder + "\n")) << r.err;
}

TEST_F(CliRunWindows, DumpsFilesWithAnyNameAndPathLength)
{
    std::string deep = "Grüße 日本";
    // Appends 40-character segments until the path is at least 300 bytes, past the 260-character
    // MAX_PATH; the first segment holds letters outside ASCII.
    while (tree_.path(deep).size() < 300)
        deep += "/" + std::string(40, 'L');
    const std::string cases[] = {file("download.txt", zoneText), file("with blank, comma.txt", zoneText),
                                 file(deep + "/tief.txt", zoneText)};
    for (const std::string& path : cases) {
        const Result r = run({"--dump", path});
        EXPECT_EQ(r.exitCode, 0u) << path << "\n" << r.err;
        EXPECT_EQ(r.out, zoneDump) << path;
        // Standard error reports the bytes dumped, 26 for zoneText.
        EXPECT_EQ(r.err, "26 Bytes\n");
    }
}

TEST_F(CliRunWindows, DumpReadsFilesInUseAndNamesThoseKeptLocked)
{
    const std::string log = file("mail.log", zoneText);
    {
        // The writer shares only reading, so the dump succeeds only if the program's open allows
        // others to write; the braces end this hold before the exclusive one, which could not open
        // while it lasts.
        const HeldOpen writer(log, GENERIC_WRITE, FILE_SHARE_READ);
        const Result r = run({"--dump", log});
        EXPECT_EQ(r.exitCode, 0u) << r.err;
        EXPECT_EQ(r.out, zoneDump);
    }
    // Share mode 0 denies every other open, so the program cannot read the file and must exit with
    // 2 and say another program uses it.
    const HeldOpen exclusive(log, GENERIC_READ | GENERIC_WRITE, 0);
    const Result locked = run({"--dump", log});
    EXPECT_EQ(locked.exitCode, 2u);
    EXPECT_EQ(locked.out, "");
    EXPECT_TRUE(contains(locked.err, log + ": wird von einem anderen Programm verwendet")) << locked.err;
}

TEST_F(CliRunWindows, DumpErrorsAndLargeContent)
{
    const std::string folder = tree_.folder("sub");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } errors[] = {
        {{"--dump", tree_.path("missing")}, "Nicht gefunden: " + tree_.path("missing")},
        {{"--dump", folder}, "Ist ein Ordner: " + folder},
    };
    for (const auto& c : errors) {
        const Result r = run(c.args);
        EXPECT_EQ(r.exitCode, 2u);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    }

    const std::string large = file("large");
    // 16 MiB plus 5 bytes: the dump shows exactly 1 << 20 lines of 16 bytes, 16,777,216 bytes, and
    // the message gives that figure with German digit grouping.
    TempTree::resize(large, (16 << 20) + 5);
    const Result r = run({"--dump", large});
    EXPECT_EQ(r.exitCode, 0u);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1 << 20);
    EXPECT_TRUE(contains(r.err, "16.777.216 Bytes abgeschnitten")) << r.err;
}

TEST_F(CliScanWindows, ListsEachEntryWithTheColumnTexts)
{
    const std::string a = file("a.txt", std::string(1234, 'x'));
    TempTree::stream(a, "Zone.Identifier", zoneText);
    // Year, month, day of week, day, hour, minute, second, milliseconds: the listing shows
    // 15.06.2021 13:45, without the seconds.
    SYSTEMTIME june{2021, 6, 2, 15, 13, 45, 31, 0};
    TempTree::setLocalWriteTime(a, june);
    const std::string sub = tree_.folder("sub");
    TempTree::stream(sub, "folderinfo", "abc");
    // A file without named streams is not listed, hence four rows: a.txt, sub, hidden and ro.txt.
    file("sub/plain.txt", "no streams here");
    const std::string hidden = file("sub/hidden");
    // An empty stream still counts and is listed as empty (0).
    TempTree::stream(hidden, "empty", "");
    TempTree::setAttributes(hidden, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    const std::string ro = file("ro.txt", "12");
    TempTree::stream(ro, "tag", "12345");
    TempTree::setAttributes(ro, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

    const Result r = run({tree_.root()});
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    std::map<std::string, std::vector<std::string>> rows;
    for (const std::string& line : lines(r.out)) {
        const std::vector<std::string> f = tabFields(line);
        // Fields are path, date, size, attributes and streams; the map keeps the last three by
        // path.
        ASSERT_EQ(f.size(), 5u) << line;
        rows[f[0]] = {f[2], f[3], f[4]};
    }
    using Row = std::vector<std::string>;
    // Checked before the lookups, because operator[] inserts an empty row for any path not listed.
    EXPECT_EQ(rows.size(), 4u);
    // Sizes use German digit grouping: 1234 is shown as 1.234.
    EXPECT_EQ(rows[a].at(0), "1.234");
    EXPECT_EQ(rows[a].at(2), "Zone.Identifier (26)");
    EXPECT_EQ(rows[sub + "\\"], (Row{"0", "------  ", "folderinfo (3)"}));
    // Each attribute has a fixed place with a dash when unset: archive first, hidden second,
    // read-only third, system fourth, as these rows show.
    EXPECT_EQ(rows[hidden], (Row{"0", "-h-s--  ", "empty (0)"}));
    EXPECT_EQ(rows[ro], (Row{"2", "a-r---  ", "tag (5)"}));
    // Bounded by the path and a tab on both sides, so the date field must be exactly this text.
    EXPECT_TRUE(contains(r.out, a + "\t15.06.2021 13:45\t")) << r.out;
}

TEST_F(CliScanWindows, SortsAndFilters)
{
    const std::pair<const char*, std::string> files[] = {
        {"b.bin", std::string(30, '.') + "needle"}, {"C.TXT", std::string(10, '.')}, {"a.txt", "NEEDLE"}};
    for (const auto& [name, content] : files)
        TempTree::stream(file(name, content), "Zone.Identifier", zoneText);
    TempTree::setAttributes(tree_.path("C.TXT"), FILE_ATTRIBUTE_HIDDEN);
    // By size: a.txt, C.TXT, b.bin; by name case is ignored, putting C.TXT last; *.txt matches
    // C.TXT unless --case-sensitive; --contains finds NEEDLE in a.txt until --contains-case; size
    // bounds are inclusive, as C.TXT's 10 bytes pass --min-size 10. Cases without --sort list one
    // entry, so order does not matter there.
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> listed;
    } cases[] = {
        {{"--sort", "size"}, {"a.txt", "C.TXT", "b.bin"}},
        {{"--sort=size", "--descending"}, {"b.bin", "C.TXT", "a.txt"}},
        {{"--sort", "name"}, {"a.txt", "b.bin", "C.TXT"}},
        {{"--sort", "name", "--include", "*.txt"}, {"a.txt", "C.TXT"}},
        {{"--include", "*.txt", "--case-sensitive"}, {"a.txt"}},
        {{"--sort", "name", "--contains", "needle"}, {"a.txt", "b.bin"}},
        {{"--contains", "needle", "--contains-case"}, {"b.bin"}},
        {{"--sort", "name", "--no-hidden"}, {"a.txt", "b.bin"}},
        {{"--min-size", "10", "--max-size", "20"}, {"C.TXT"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(tree_.root());
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 0u) << r.err;
        EXPECT_EQ(listedNames(r), c.listed) << ::testing::PrintToString(c.options);
    }
}

TEST_F(CliScanWindows, RemovesZoneIdentifiersAndDumpsStreams)
{
    const std::string a = file("a", "1");
    TempTree::stream(a, "Zone.Identifier", zoneText);
    TempTree::stream(a, "keep", "k");
    const std::string ro = file("readonly", "2");
    TempTree::stream(ro, "Zone.Identifier", zoneText);
    TempTree::setAttributes(ro, FILE_ATTRIBUTE_READONLY);

    // --stream takes the plain name or the :NAME:$DATA form, in either order with --dump and in
    // the --option=value spelling.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--dump", a, "--stream", "Zone.Identifier"},
          std::vector<std::string>{"--stream=:Zone.Identifier:$DATA", "--dump=" + ro}}) {
        const Result r = run(args);
        EXPECT_EQ(r.exitCode, 0u) << r.err;
        EXPECT_EQ(r.out, zoneDump);
    }

    // Removal is reported on standard error, one line per file, the read-only one included.
    const Result r = run({"--remove-zone-identifier", tree_.root()});
    EXPECT_EQ(r.exitCode, 0u) << r.err;
    for (const std::string& path : {a, ro})
        EXPECT_TRUE(contains(r.err, "Zone.Identifier entfernt: " + path + "\n")) << r.err;
    const Result after = run({tree_.root()});
    // Only a keeps a stream, keep; ro has none left and is not listed.
    EXPECT_EQ(lines(after.out).size(), 1u) << "only a's other stream is left";
    EXPECT_TRUE(contains(after.out, "keep (1)"));
    // Exactly FILE_ATTRIBUTE_READONLY: the flag is set again after removal and no other attribute
    // is added.
    EXPECT_EQ(GetFileAttributesW(temptree::longPath(ro).c_str()), DWORD{FILE_ATTRIBUTE_READONLY})
        << "read-only again";
}
