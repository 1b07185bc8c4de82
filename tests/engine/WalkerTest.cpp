/*
 * Exercises the folder walker TMyFF in three ways: MatchMask on single names, the include and
 * exclude mask lists, and whole FindFiles walks over TempTree folders. During a walk, a Recorder
 * hooked into OnAddPath and OnAddFile logs each report as a string. The counters AllOrdner,
 * AllFiles and FilesFound are read after the walk returns. Reusing one walker across calls shows
 * that the counters and FindBreak start afresh on each FindFiles call.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <set>

#include "engine/walk/myFF.h"
#include "support/TempTree.h"

namespace {

// What a walk reported, in order: "D:<path><name>" for folder entries, "F:<path><name>" for files.
struct Recorder {
    std::vector<std::string> events;
    // Assigning the handlers replaces any earlier ones, so a later attach on the same walker
    // redirects its reports. The handlers hold this, so the Recorder must outlive the walk.
    void attach(TMyFF& walker, const std::string& root)
    {
        // The root is cut off by its length, so every reported path must begin with exactly that
        // string; root "/tmp/t", path "/tmp/t/a/" and name "b" give "D:/a/b".
        walker.OnAddPath = [this, root](TMyFF&, const std::string& path, const platform::DirEntry& e) {
            // The . and .. entries are dropped so that the expected lists hold real folders only.
            if (!e.isDotOrDotDot())
                events.push_back("D:" + path.substr(root.size()) + std::string(e.name()));
        };
        walker.OnAddFile = [this, root](TMyFF&, const std::string& path, const platform::DirEntry& e) {
            events.push_back("F:" + path.substr(root.size()) + std::string(e.name()));
        };
    }
    std::set<std::string> set() const { return {events.begin(), events.end()}; }
};

}  // namespace

// A mask must cover the whole name: "*.txt" rejects "a.txt.bak", "*" accepts the empty name, and
// an empty mask accepts nothing.
TEST(MatchMask, WildcardsMatchWholeNames)
{
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"abcbc", "*bc", true},
        {"ab", "a?c", false},
        {"", "*", true},
        {"a.txt", "*.txt", true},
        {"a.txt.bak", "*.txt", false},
        {"abc", "a*c*", true},
        {"ac", "a?c", false},
        {"abc", "a?c", true},
        {"grüße.txt", "gr??e.txt", true},  // "?" takes one character, not one byte
        {"x", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMyFF::MatchMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

// A mask without wildcards matches anywhere in a name ("readme" in "the_README_file"), while one
// with wildcards must match all of it ("a*" rejects "cba"). The separators ";", "," and line
// breaks all split masks, and case is folded unless CmpCaseSensitive is set, letters outside ASCII
// included.
TEST(Masks, IncludeAndExcludeListsFollowTheirParsingRules)
{
    struct Case {
        const char* masks;
        bool caseSensitive;
        std::vector<std::pair<const char*, bool>> names;
    } cases[] = {
        {"*", false, {{"anything", true}}},
        {"", false, {{"anything", true}}},
        {"*.txt;*.log", false, {{"a.txt", true}, {"b.log", true}, {"c.doc", false}}},
        {"readme", false, {{"the_README_file", true}, {"read.me", false}}},
        {"a*", false, {{"abc", true}, {"cba", false}}},
        {"*.txt; *.log", false, {{"b.log", false}, {" b.log", true}}},  // blanks are not trimmed
        {"*.txt,*.log\r\n*.md", false, {{"x.md", true}, {"x.log", true}}},
        {"*.TXT", false, {{"a.txt", true}, {"A.Txt", true}}},
        {"*.TXT", true, {{"a.txt", false}, {"A.TXT", true}}},
        {"ÄRGER*", false, {{"ärger.txt", true}}},
    };
    for (const Case& c : cases) {
        TMyFF walker;
        walker.CmpCaseSensitive = c.caseSensitive;
        walker.SetIncludeMasks(c.masks);
        walker.SetExcludeMasks(c.masks);
        for (auto [name, match] : c.names) {
            EXPECT_EQ(walker.MatchesIncludeMasks(name), match) << c.masks << " include " << name;
            // The empty list and "*" are checked only as include lists; for every other list the
            // exclude answer must equal the include answer, name by name.
            if (*c.masks && std::string(c.masks) != "*") {
                EXPECT_EQ(walker.MatchesExcludeMasks(name), match) << c.masks << " exclude " << name;
            }
        }
    }
}

// Links, FIFOs, dot names and sparse files as POSIX makes them; WindowsScanTest.cpp holds the
// Windows counterparts.
#ifndef _WIN32
TEST(Walker, ReportsAFoldersEntriesBeforeEnteringItsSubfoldersAndCounts)
{
    TempTree tree;
    tree.file("top");
    tree.file("c/3");
    tree.file(".hidden/4");
    tree.file("a/b/2");
    tree.file("a/1");
    tree.file(".h5");
    // A link inside a that points back to the root; it is reported and counted as a file entry and
    // never followed into a loop.
    ASSERT_EQ(symlink(tree.root().c_str(), tree.path("a/loop").c_str()), 0);

    TMyFF walker;
    Recorder r;
    r.attach(walker, tree.root());
    walker.RecurseDirs = true;
    walker.DoHidden = true;
    walker.FindFiles(tree.root() + "/");
    // A folder's entries in name order, byte by byte, all before its subfolders' (the link is an
    // entry, never walked).
    EXPECT_EQ(r.events,
              (std::vector<std::string>{"F:/.h5", "D:/.hidden", "D:/a", "D:/c", "F:/top", "F:/.hidden/4",
                                        "F:/a/1", "D:/a/b", "F:/a/loop", "F:/a/b/2", "F:/c/3"}));
    EXPECT_EQ(walker.AllOrdner, 5);  // start, a, a/b, c, .hidden
    EXPECT_EQ(walker.AllFiles, 7) << "the link counts as a file";
    EXPECT_EQ(walker.FilesFound, 0) << "no test ran";

    Recorder hidden;
    hidden.attach(walker, tree.root());
    // AllFiles falling from 7 to 5 shows that the counters restart on each FindFiles call rather
    // than adding up.
    walker.DoHidden = false;
    walker.FindFiles(tree.root());
    EXPECT_EQ(hidden.set().count("F:/.h5") + hidden.set().count("D:/.hidden")
                  + hidden.set().count("F:/.hidden/4"),
              0u);
    // 5 = top, a/1, a/b/2, c/3 and the link a/loop.
    EXPECT_EQ(walker.AllFiles, 5) << "skipped hidden files are not counted";

    Recorder flat;
    flat.attach(walker, tree.root());
    walker.RecurseDirs = false;
    walker.FindFiles(tree.root());
    EXPECT_EQ(flat.set(), (std::set<std::string>{"D:/a", "D:/c", "F:/top"}));
    EXPECT_EQ(walker.AllOrdner, 1);
}

#endif  // _WIN32

// OnAddPath sets FindBreak on its first call. After that no file reaches OnAddFile, and at most
// one reaches OnAddFileonly.
TEST(Walker, FindBreakStopsTheWalkAndTheFileOnlyEventWins)
{
    TempTree tree;
    tree.file("sub/x");
    tree.file("y");
    TMyFF walker;
    walker.RecurseDirs = true;
    int paths = 0, files = 0, onlyFiles = 0;
    walker.OnAddPath = [&](TMyFF& w, const std::string&, const platform::DirEntry&) {
        ++paths;
        w.FindBreak = true;
    };
    walker.OnAddFile = [&](TMyFF&, const std::string&, const platform::DirEntry&) { ++files; };
    walker.OnAddFileonly = [&](TMyFF&, const platform::DirEntry&) { ++onlyFiles; };
    walker.FindFiles(tree.root());
    EXPECT_EQ(paths, 1);
    EXPECT_LE(onlyFiles, 1);
    EXPECT_EQ(files, 0);

    walker.OnAddPath = nullptr;
    onlyFiles = 0;
    walker.FindFiles(tree.root());
    EXPECT_EQ(onlyFiles, 2) << "FindBreak starts false again";

    TMyFF missing;
    missing.FindFiles(tree.path("nope"));
    EXPECT_EQ(missing.AllOrdner, 1);
    EXPECT_EQ(missing.AllFiles, 0);
}

#ifndef _WIN32
TEST(Walker, SizeDateAndContentTestsUseWholeValues)
{
    TempTree tree;
    tree.file("five", "12345");
    const std::string big = tree.file("big");
    ASSERT_EQ(truncate(big.c_str(), (off_t{5} << 30) + 7), 0);  // sparse, 5 GiB and 7 bytes
    tree.file("old", "needle");
    tree.file("new", "NEEDLE and more");
    // With no writer, opening the FIFO for reading would block, so the walk has to pass over it.
    ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0644), 0);
    const struct timespec y1999[2] = {{946000000, 0}, {946000000, 0}};  // December 1999
    utimensat(AT_FDCWD, tree.path("old").c_str(), y1999, 0);

    // A fresh, non-recursing walker per case, so only the files directly in the root are
    // candidates.
    auto accepted = [&](auto configure) {
        TMyFF walker;
        configure(walker);
        Recorder r;
        r.attach(walker, tree.root());
        walker.FindFiles(tree.root());
        return r.set();
    };
    // five (5 bytes) and old (6 bytes) lie within 1..10; new at 15 bytes and big do not.
    EXPECT_EQ(accepted([](TMyFF& w) {
                  w.SizeMin = 1;
                  w.SizeMax = 10;
              }),
              (std::set<std::string>{"F:/five", "F:/old"}))
        << "5 GiB + 7 bytes is not 7 bytes";
    // The int64_t shift avoids the int overflow that 5 << 30 would cause.
    EXPECT_EQ(accepted([](TMyFF& w) { w.SizeMin = int64_t{5} << 30; }), (std::set<std::string>{"F:/big"}));
    EXPECT_EQ(accepted([](TMyFF& w) {
                  w.SizeMin = 10;
                  w.SizeMax = 5;
              }),
              (std::set<std::string>{"F:/five"}));
    EXPECT_EQ(accepted([](TMyFF& w) {
                  w.SetDateFrom(36526.0);
                  w.SetIncludeMasks("old;new");
              }),
              (std::set<std::string>{"F:/new"}));
    // Content matching ignores case by default, so both files match; SizeMax 100 keeps big out of
    // the candidates.
    EXPECT_EQ(accepted([](TMyFF& w) {
                  w.SetFindString("needle");
                  w.SizeMax = 100;
              }),
              (std::set<std::string>{"F:/old", "F:/new"}))
        << "the FIFO is not opened";
    EXPECT_EQ(accepted([](TMyFF& w) {
                  w.SetFindString("needle");
                  // With case-sensitive matching, the "NEEDLE" in new no longer matches.
                  w.SetCmpPatternCase(true);
                  w.SizeMax = 100;
              }),
              (std::set<std::string>{"F:/old"}));
}
#endif  // _WIN32
