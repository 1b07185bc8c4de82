/*
 * Checks the stream store Tmfs. Scan walks the start folders taken from a myFFRecr, keeps only
 * files and folders that carry streams, and counts every file and folder it passes. OnFound sees
 * each directory entry and may set Cancel; OnHit may take a hit away before it is kept. Further
 * tests cover paths that are very long or very deep, unreadable folders, sorting by each column
 * and deleting by index. They also cover Samba bookkeeping, attribute letters, dates on both sides
 * of 1899 and removing Zone.Identifier in every spelling.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <map>
#include <random>

#include "engine/DateValue.h"
#include "engine/TextCompare.h"
#include "engine/ZoneIdentifier.h"
#include "engine/mfsADS.h"
#include "support/TempTree.h"
#ifndef _WIN32
#include "support/SambaValues.h"
#include "support/Unprivileged.h"
#endif

namespace {

#ifndef _WIN32
// Maps each entry's path below root to its entry; folders keep their trailing separator, so keys
// look like /a.txt or /sub/. The pointers hold only while the store is unchanged.
std::map<std::string, const TFileObject*> byName(const Tmfs& store, const std::string& root)
{
    std::map<std::string, const TFileObject*> out;
    for (int i = 0; i < store.Count(); ++i)
        out[store[i].FileName.substr(root.size())] = &store[i];
    return out;
}
#endif

// Scans one start folder with the given criteria. Scan consumes Folders, so the list cannot be
// reused for another scan.
void scan(Tmfs& store, const std::string& folder, myFFRecr criteria = {})
{
    std::vector<std::string> folders{folder};
    criteria.Folders = &folders;
    store.Scan(criteria);
    EXPECT_TRUE(folders.empty()) << "the scan empties the caller's folder list";
}

// A hand-made entry with one stream whose raw name is streams, for tests that fill a store without
// scanning; date, size, name and attributes go into the entry as given.
std::unique_ptr<TFileObject> entry(const std::string& name, double date, int64_t size, int32_t attributes,
                                   const std::string& streams)
{
    auto o = std::make_unique<TFileObject>("", date, size, name, false, attributes);
    TStreamRecord s;
    s.RawName = streams;
    o->Streams.push_back(s);
    return o;
}

std::vector<std::string> names(const Tmfs& store)
{
    std::vector<std::string> out;
    for (int i = 0; i < store.Count(); ++i)
        out.push_back(store[i].FileName);
    return out;
}

}  // namespace

// The tests on real trees build them with `user.` attributes; WindowsScanTest.cpp holds their
// Windows counterparts.
#ifndef _WIN32
TEST(Store, KeepsEveryFileAndFolderCarryingAStreamWithItsOwnData)
{
    TempTree tree;
    // The start folder carries an attribute itself, so it is a hit and comes first.
    TempTree::attribute(tree.root(), "user.on the start folder", "1");
    const std::string a = tree.file("a.txt", "hello");
    TempTree::attribute(a, "user.Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    TempTree::attribute(a, samba::streamAttribute("second"), samba::streamValue("22"));
    TempTree::attribute(tree.folder("sub"), "user.folder", "333");
    // A hidden file with an empty attribute value is still a hit.
    TempTree::attribute(tree.file("sub/.hidden"), "user.h", "");
    tree.file("sub/plain");
    // Mode 0444 is what gives a.txt the read-only bit 1 checked below.
    chmod(a.c_str(), 0444);

    Tmfs store;
    int found = 0;
    // OnFound gets the store itself as sender; here it only counts.
    store.OnFound = [&](Tmfs& sender, const std::string&, const platform::DirEntry&) {
        EXPECT_EQ(&sender, &store);
        ++found;
    };
    scan(store, tree.root());
    auto hits = byName(store, tree.root());
    // Four hits: the start folder, a.txt, sub and sub/.hidden; sub/plain carries nothing.
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(store[0].FileName, tree.root() + "/") << "the start folder is examined first";
    EXPECT_TRUE(store[0].IsFolder);

    const TFileObject& file = *hits.at("/a.txt");
    EXPECT_FALSE(file.IsFolder);
    // Files get ImageIndex -1, folders 0.
    EXPECT_EQ(file.ImageIndex, -1);
    EXPECT_EQ(file.Size, 5);
    EXPECT_EQ(file.Attributes & 1, 1) << "read-only";
    ASSERT_EQ(file.Streams.size(), 2u);
    std::map<std::string, std::pair<std::string, int64_t>> streams;  // by raw name
    for (const TStreamRecord& s : file.Streams)
        streams[s.RawName] = {s.PlatformName, s.Size};
    using Stream = std::pair<std::string, int64_t>;
    // Raw names take the form :NAME:$DATA whatever the platform name. Sizes are byte counts: 26
    // for the zone text and 2 for the value "22".
    EXPECT_EQ(streams, (std::map<std::string, Stream>{
                           {":Zone.Identifier:$DATA", {"user.Zone.Identifier", 26}},
                           {":second:$DATA", {"user.DosStream.second:$DATA", 2}},
                       }));
    EXPECT_TRUE(file.SizeText.empty()) << "made on first display";
    EXPECT_TRUE(file.AttrText.empty());
    // The date text is made during the scan, 16 characters as in "01.01.2000 12:00".
    EXPECT_EQ(file.DateText.view(), FormatDateText(file.Date));
    EXPECT_EQ(file.DateText.view().size(), 16u);

    const TFileObject& folder = *hits.at("/sub/");
    EXPECT_TRUE(folder.IsFolder);
    EXPECT_EQ(folder.ImageIndex, 0);
    EXPECT_EQ(folder.Size, 0);
    // ObjectPath is the folder's path without its trailing separator.
    EXPECT_EQ(folder.ObjectPath(), tree.path("sub"));
    EXPECT_EQ(folder.Attributes & 16, 16);
    EXPECT_TRUE(hits.count("/sub/.hidden"));

    // Only a.txt has bytes, 5. The 3 files are a.txt, .hidden and plain; the 2 folders are the
    // start folder and sub.
    EXPECT_EQ(store.TotalSize, 5 + 0);
    EXPECT_EQ(store.FileCount, 3);
    EXPECT_EQ(store.FolderCount, 2);
    EXPECT_GE(found, 1);

    // A start folder given with its separator is the same folder, examined once.
    scan(store, tree.root() + "/");
    // The same store again: Count is 4, so a scan clears earlier entries, and the root given with
    // a trailing / is not listed twice.
    ASSERT_EQ(store.Count(), 4);
    EXPECT_EQ(store[0].FileName, tree.root() + "/");
    EXPECT_EQ(byName(store, tree.root()).count("/a.txt"), 1u);
}

#endif  // _WIN32

TEST(Store, ATreeWithoutStreamsGivesNothingButCounts)
{
    TempTree tree;
    tree.file("x/y");
    Tmfs store;
    scan(store, tree.root());
    // No stream anywhere: nothing is kept, yet file y and the folders root and x are counted.
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.FileCount, 1);
    EXPECT_EQ(store.FolderCount, 2);
    scan(store, tree.path("missing"));
    // FolderCount falls from 2 to 1, so the counts restart with each scan.
    EXPECT_EQ(store.FolderCount, 1) << "a missing start folder still counts";
}

#ifndef _WIN32
TEST(Store, CancelFromOnFoundStopsBeforeTheNextEntry)
{
    TempTree tree;
    for (const char* f : {"a/f", "b/f", "c/f"})
        TempTree::attribute(tree.file(f), "user.s", "x");
    Tmfs store;
    int reports = 0;
    // The first entry that is not . or .. sets Cancel. With reports staying at 1 the walk reported
    // nothing after it, and none of the three hits was kept.
    store.OnFound = [&](Tmfs& s, const std::string&, const platform::DirEntry& e) {
        if (!e.isDotOrDotDot() && ++reports == 1)
            s.Cancel = true;
    };
    scan(store, tree.root());
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(store.Count(), 0);
}

TEST(Store, AHitTakenByOnHitIsNotKeptAndOneLeftIsKept)
{
    TempTree tree;
    for (const char* f : {"a", "b", "c", "d", "e"})
        TempTree::attribute(tree.file(f), "user.s", "x");
    Tmfs store;
    std::vector<std::unique_ptr<TFileObject>> taken;
    int offered = 0;
    // The 1st, 3rd and 5th hits are taken by moving them out of hit; the 2nd and 4th are left in
    // place and the store keeps them.
    store.OnHit = [&](Tmfs&, std::unique_ptr<TFileObject>& hit) {
        if (++offered % 2 == 1)
            taken.push_back(std::move(hit));
    };
    scan(store, tree.root());
    EXPECT_EQ(offered, 5);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(store.Count(), 2);
    // Taken as the store would have kept it: below the start folder it was found in.
    EXPECT_EQ(taken[0]->StartFolderLength, tree.root().size());
    EXPECT_EQ(taken[0]->Streams.size(), 1u);
}

TEST(Store, FindsAFileBelowAPathLongerThanPathMax)
{
    TempTree tree;
    int dir = open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
    const std::string level(40, 'L');
    size_t length = tree.root().size();
    while (length < 5000) {  // built relative to each level: the full path is too long for mkdir
        ASSERT_EQ(mkdirat(dir, level.c_str(), 0755), 0);
        int next = openat(dir, level.c_str(), O_RDONLY | O_DIRECTORY);
        close(dir);
        dir = next;
        length += level.size() + 1;
    }
    // deep.txt is created and tagged through the open folder descriptor, as its full path is
    // beyond what path-based calls accept.
    int f = openat(dir, "deep.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(fsetxattr(f, "user.Zone.Identifier", "z", 1, 0), 0);
    close(f);
    close(dir);
    Tmfs store;
    scan(store, tree.root());
    ASSERT_EQ(store.Count(), 1);
    // The store still reports the whole path, more than 5000 bytes long.
    EXPECT_GT(store[0].FileName.size(), 5000u);
    EXPECT_TRUE(store[0].FileName.ends_with("/deep.txt"));
    EXPECT_EQ(store[0].Streams.at(0).Size, 1);
}

TEST(Store, WalksTreesDeeperThanTheOpenFileLimit)
{
    TempTree tree;
    std::string chain = tree.root();
    // 300 nested folders named d, with one hit beside the chain at level 5 (zz/side) and one at
    // the bottom.
    for (int level = 0; level < 300; ++level) {
        chain += "/d";
        ASSERT_EQ(mkdir(chain.c_str(), 0755), 0);
        if (level == 5)
            TempTree::attribute(tree.file(chain.substr(tree.root().size() + 1) + "/zz/side"), "user.s", "x");
    }
    TempTree::attribute(tree.file(chain.substr(tree.root().size() + 1) + "/bottom"), "user.s", "x");
    // In a child process: the limit cannot be raised again by a process that is not root.
    const pid_t child = fork();
    if (child == 0) {
        // At most 100 open files, soft and hard, far fewer than the 300 levels. The child exits 0
        // only if both hits are kept and no folder failed.
        const struct rlimit low = {100, 100};
        setrlimit(RLIMIT_NOFILE, &low);
        Tmfs store;
        std::vector<std::string> folders{tree.root()};
        myFFRecr criteria;
        criteria.Folders = &folders;
        store.Scan(criteria);
        _exit(store.Count() == 2 && store.FailedFolders == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "both hits found, no folder lost";
}

TEST(Store, UnreadableFoldersAreCountedAndNamedUpToACap)
{
    // One folder that cannot be read, deep in the tree: counted and named as it is.
    TempTree one;
    // Mode 0755 lets the unprivileged user enter the root; only the locked folder is closed to it.
    ASSERT_EQ(chmod(one.root().c_str(), 0755), 0);
    const std::string locked = one.folder("a/b/locked");
    TempTree::attribute(one.file("a/hit"), "user.s", "x");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    Tmfs store;
    {
        Unprivileged asNobody;  // root could read it
        scan(store, one.root());
    }
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.FailedFolders, 1);
    // The failed folder is named by its full path as created.
    EXPECT_EQ(store.FailedFolderPaths, std::vector<std::string>{locked});

    // More than are kept: every one is counted, the first ones are named.
    TempTree many;
    ASSERT_EQ(chmod(many.root().c_str(), 0755), 0);
    // MaxFailedFolderPaths + 5 unreadable folders, all directly below the root.
    const int count = static_cast<int>(MaxFailedFolderPaths) + 5;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(chmod(many.folder("f" + std::to_string(i)).c_str(), 0), 0);
    {
        Unprivileged asNobody;
        scan(store, many.root());
    }
    // Exactly count, so the failure from the first scan with this store is not carried over.
    EXPECT_EQ(store.FailedFolders, count);
    ASSERT_EQ(store.FailedFolderPaths.size(), MaxFailedFolderPaths);
    // Which folders get named depends on walk order, so only the prefix root/f is checked.
    for (const std::string& path : store.FailedFolderPaths)
        EXPECT_EQ(path.rfind(many.root() + "/f", 0), 0u) << path;
}

#endif  // _WIN32

TEST(Store, SortsByEveryColumnBothWays)
{
    Tmfs store;
    store.Add(entry("/b/Ärger", 3, 30, 32, ":x:$DATA"));
    store.Add(entry("/a/zebra", 1, 10, 1, ":Zone.Identifier:$DATA"));
    store.Add(entry("/a/Apfel", 2, 20, 2048, ":a:$DATA"));
    const std::vector<std::string> byNameAsc{"/a/Apfel", "/a/zebra", "/b/Ärger"};
    // Columns as the cases show: 0 name, 1 date, 2 size, 3 attributes, 4 the streams' raw names.
    // Column 3 orders by the bits 1, 32, 2048; column 4 puts :a before :x before :Zone.
    struct Case {
        unsigned column;
        std::vector<std::string> ascending;
    } cases[] = {
        {0, byNameAsc},
        {1, {"/a/zebra", "/a/Apfel", "/b/Ärger"}},
        {2, {"/a/zebra", "/a/Apfel", "/b/Ärger"}},
        {3, {"/a/zebra", "/b/Ärger", "/a/Apfel"}},
        {4, {"/a/Apfel", "/b/Ärger", "/a/zebra"}},
    };
    for (const Case& c : cases) {
        store.SortBy(c.column, true);
        EXPECT_EQ(names(store), c.ascending) << "column " << c.column;
        store.SortBy(c.column, false);
        EXPECT_EQ(names(store), std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend()));
    }
    const auto before = names(store);
    // Column 5 is none of these: the order stays as it was.
    store.SortBy(5, true);
    EXPECT_EQ(names(store), before);
}

// The name and streams columns sort by keys made once per entry; the order must be exactly the
// one the full comparison gives, on names built to tie at every level (case, accents, bytes
// that are no UTF-8, prefixes of each other, a long shared start).
TEST(Store, KeyedSortGivesTheFullComparisonsOrder)
{
    const char* pieces[] = {
        "a",    "A", "\xc3\xa4", "\xc3\x84", "b", "B",        "/",        "\xc3\xa9", "E",           "\xff",
        "\xc3", "z", "\xc3\x9f", "\xc5\xbf", " ", "\xce\xa9", "\xcf\x89", "1",        "\xe2\x82\xac"};
    // A fixed seed, so every run builds the same 3000 entries.
    std::mt19937 random(7);
    // Half the texts start with a long shared folder path, followed by up to most - 1 pieces: up
    // to 5 for names and 2 inside each stream name.
    auto randomText = [&](size_t most) {
        std::string text = random() % 2 ? "/home/user/Downloads/" : "";
        for (size_t n = random() % most; n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        return text;
    };
    for (unsigned column : {0u, 4u}) {
        Tmfs store;
        for (int i = 0; i < 3000; ++i) {
            auto o = std::make_unique<TFileObject>("", 0, 0, randomText(6), false, 0);
            for (size_t n = 1 + random() % 2; n > 0; --n) {
                TStreamRecord stream;
                stream.RawName.append(":").append(randomText(3)).append(":$DATA");
                o->Streams.push_back(stream);
            }
            store.Add(std::move(o));
        }
        // The text the reference order compares: the file name for column 0, the entry's raw
        // stream names joined for column 4.
        auto textOf = [column](const TFileObject& o) {
            std::string text = column == 0 ? o.FileName : "";
            if (column == 4)
                for (const TStreamRecord& stream : o.Streams)
                    text += stream.RawName;
            return text;
        };
        for (bool ascending : {true, false}) {
            std::vector<std::string> expected;
            for (int i = 0; i < store.Count(); ++i)
                expected.push_back(textOf(store[i]));
            // The reference is std::sort with CompareTextIgnoreCase itself. Since that comparison
            // breaks ties by bytes, only identical texts tie, so the sequences must match exactly.
            std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
                const int r = CompareTextIgnoreCase(a, b);
                return ascending ? r < 0 : r > 0;
            });
            store.SortBy(column, ascending);
            std::vector<std::string> got;
            for (int i = 0; i < store.Count(); ++i)
                got.push_back(textOf(store[i]));
            EXPECT_EQ(got, expected) << "column " << column << (ascending ? " ascending" : " descending");
        }
    }
}

TEST(Store, DeleteIndexesRemovesTheGivenEntries)
{
    // A new store of five entries named 0 to 4 for each part.
    auto five = [] {
        auto s = std::make_unique<Tmfs>();
        for (int i = 0; i < 5; ++i)
            s->Add(entry(std::to_string(i), 0, 0, 0, ":s:$DATA"));
        return s;
    };
    auto store = five();
    // -1 is passed over without error, unlike the other negative index below.
    store->DeleteIndexes({-1, -1});
    EXPECT_EQ(store->Count(), 5);
    store->DeleteIndexes({0, 2});
    EXPECT_EQ(names(*store), (std::vector<std::string>{"1", "3", "4"}));
    store = five();
    store->DeleteIndexes({3, 1, 3, 1});
    EXPECT_EQ(names(*store), (std::vector<std::string>{"0", "2", "4"})) << "an index given twice counts once";
    store = five();
    EXPECT_THROW(store->DeleteIndexes({1, 9}), std::out_of_range);
    EXPECT_EQ(names(*store), (std::vector<std::string>{"0", "1", "2", "3", "4"}))
        << "the walk runs backwards: the bad index comes first";
    // With {-5, 3} entry 3 is deleted first, then -5 throws, leaving 0, 1, 2 and 4.
    EXPECT_THROW(store->DeleteIndexes({-5, 3}), std::out_of_range);
    EXPECT_EQ(names(*store), (std::vector<std::string>{"0", "1", "2", "4"})) << "deletions before it stay";
}

// A Samba share's files all carry Samba's bookkeeping; only their streams make them hits, and
// their attribute bits are those Samba keeps, as the share's clients see them.
#ifndef _WIN32  // Samba keeps its bookkeeping in user. attributes
TEST(Store, SambaBookkeepingIsNoStreamButGivesTheAttributes)
{
    TempTree tree;
    const std::string plain = tree.file("plain on a share", "x");
    // Bookkeeping alone: this file carries no stream and must not be a hit.
    TempTree::attribute(plain, "user.DOSATTRIB", samba::dosAttrib(0x20));
    TempTree::attribute(plain, "user.SAMBA_PAI", std::string("\x02\0\0\0", 4));
    const std::string marked = tree.file("marked on a share", "x");  // mode 0644: writable here
    TempTree::attribute(marked, "user.DOSATTRIB", samba::dosAttrib(0x20 | 0x4 | 0x2 | 0x1));
    TempTree::attribute(marked, samba::streamAttribute("Zone.Identifier"), samba::streamValue("z"));
    const std::string folder = tree.folder("folder on a share");
    TempTree::attribute(folder, "user.DOSATTRIB", samba::dosAttrib(0x20));
    TempTree::attribute(folder, samba::streamAttribute("s"), samba::streamValue("f"));
    const std::string oldText = tree.file(".older samba", "x");
    TempTree::attribute(oldText, "user.DOSATTRIB", std::string("0x4\0", 4));
    TempTree::attribute(oldText, "user.s", "1");
    const std::string damaged = tree.file("damaged record", "x");
    chmod(damaged.c_str(), 0444);
    TempTree::attribute(damaged, "user.DOSATTRIB", "damaged");
    TempTree::attribute(damaged, "user.s", "1");

    Tmfs store;
    scan(store, tree.root());
    const auto hits = byName(store, tree.root());
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_FALSE(hits.count("/plain on a share"));
    // 0x27 is 0x20 | 0x4 | 0x2 | 0x1 from the Samba record, read-only included, although the mode
    // is writable.
    EXPECT_EQ(hits.at("/marked on a share")->Attributes, 0x27);
    // The folder bit 0x10 joins the 0x20 from the record.
    EXPECT_EQ(hits.at("/folder on a share/")->Attributes, 0x10 | 0x20) << "still a folder";
    // A record in the older text form still gives 0x4, and the dot name adds 0x2.
    EXPECT_EQ(hits.at("/.older samba")->Attributes, 0x4 | 0x2) << "a dot name stays hidden";
    // An unreadable record is ignored and the mode 0444 gives read-only, 0x1.
    EXPECT_EQ(hits.at("/damaged record")->Attributes, 0x1) << "the file system's bits";
}
#endif  // _WIN32

TEST(Store, AttributeLetters)
{
    // Each letter has its own place, a h r s t c, then two blanks: 32 a, 2 h, 1 r, 4 s, 256 t,
    // 2048 c; an unset bit shows '-'.
    const std::pair<int32_t, const char*> table[] = {{0, "------  "},
                                                     {2048 + 1, "--r--c  "},
                                                     {32 + 1, "a-r---  "},
                                                     {32 | 2 | 1 | 4 | 256 | 2048, "ahrstc  "}};
    for (auto [bits, text] : table) {
        TFileObject o("", 0, 0, "x", false, 0);
        o.SetAttrText(bits);
        EXPECT_EQ(o.AttrText.view(), text);
        // SetAttrText also stores the bits in Attributes.
        EXPECT_EQ(o.Attributes, bits);
    }
}

namespace {

// The file time of noon UTC on a day: the same local day in every time zone.
platform::FileTime noonUtc(long year, unsigned month, unsigned day)
{
    // Day count from a fixed epoch. Years are counted from March so the leap day ends the year,
    // and 400-year eras of 146097 days handle negative years. doy is the day within the
    // March-based year.
    const auto daysFromCivil = [](long y, unsigned m, unsigned d) {
        y -= m <= 2;
        const long era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        return era * 146097 + static_cast<long>(yoe * 365 + yoe / 4 - yoe / 100 + doy);
    };
    // Subtracting the count for 1 January 1601 gives days since the file-time start. Then 86400
    // seconds a day, 12 hours for noon, and 10000000 ticks a second.
    const long days = daysFromCivil(year, month, day) - daysFromCivil(1601, 1, 1);
    return (static_cast<platform::FileTime>(days) * 86400 + 12 * 3600) * 10000000ULL;
}

}  // namespace

// Every time the platform converts shows its real date, DOS dates or not; the others, and a time
// the file system did not give, are unknown: no text, and before every known date when sorted.
TEST(Store, DatesOfEveryYearAndUnknownOnes)
{
    struct Case {
        platform::FileTime time;
        std::string day;  // empty: unknown
    };
    // Years 1700 to 9999 are expected known, year 30000 and UnknownFileTime unknown.
    const Case cases[] = {
        {noonUtc(1700, 6, 15), "1700-06-15"}, {noonUtc(1975, 6, 15), "1975-06-15"},
        {noonUtc(2024, 2, 29), "2024-02-29"}, {noonUtc(2200, 6, 15), "2200-06-15"},
        {noonUtc(9999, 6, 15), "9999-06-15"}, {noonUtc(30000, 6, 15), ""},
        {platform::UnknownFileTime, ""},
    };
    for (const Case& c : cases) {
        const double date = FileTimeToLocalDate(c.time);
        EXPECT_EQ(IsKnownDate(date), !c.day.empty()) << c.day;
        EXPECT_EQ(FormatIsoDateText(date).substr(0, 10), c.day);
        EXPECT_EQ(FormatDateText(date).empty(), c.day.empty());
    }
    // Date value 0 is 30.12.1899 at midnight; 36526.5 is 36526 days later and half a day on, noon
    // of 1 January 2000.
    EXPECT_EQ(FormatDateText(0.0), "30.12.1899 00:00");
    EXPECT_EQ(FormatDateText(36526.5), "01.01.2000 12:00");

    // Before 1899 a date value counts its days backwards and its time of day forwards.
    const double morning1700 = EncodeDateValue({1700, 6, 15, 6, 0, 0});
    EXPECT_EQ(FormatDateText(morning1700), "15.06.1700 06:00");
    Tmfs store;
    store.Add(entry("/2", 2.0, 0, 0, ":s:$DATA"));
    store.Add(entry("/1700 evening", EncodeDateValue({1700, 6, 15, 18, 0, 0}), 0, 0, ":s:$DATA"));
    store.Add(entry("/unknown", UnknownDate, 0, 0, ":s:$DATA"));
    store.Add(entry("/1700 morning", morning1700, 0, 0, ":s:$DATA"));
    store.Add(entry("/1", 1.0, 0, 0, ":s:$DATA"));
    // The expected order puts the 1700 morning before its evening, so dates sort by the moment
    // they stand for. The unknown date comes before all of them.
    const std::vector<std::string> ascending{"/unknown", "/1700 morning", "/1700 evening", "/1", "/2"};
    store.SortBy(1, true);
    EXPECT_EQ(names(store), ascending);
    store.SortBy(1, false);
    EXPECT_EQ(names(store), std::vector<std::string>(ascending.rbegin(), ascending.rend()));

#ifndef _WIN32
    TempTree tree;
    const std::string old = tree.file("1975");
    TempTree::attribute(old, "user.s", "x");
    const struct timespec t1975[2] = {{172065600, 0}, {172065600, 0}};  // 15 June 1975, noon UTC
    utimensat(AT_FDCWD, old.c_str(), t1975, 0);
    scan(store, tree.root());
    // Count 1: the scan cleared the five hand-added entries, and the file time set above shows as
    // 15.06.1975 in the date text.
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store[0].DateText.view().substr(0, 10), "15.06.1975");
#endif
}

TEST(TextOrder, CaseAndAccentsFollowTheBaseLetter)
{
    // Each neighbour pair must compare below both ways round: Ä follows a, and Zebra comes before
    // zebra2 whatever the case.
    const std::vector<std::string> sorted{"a", "Ä", "äb", "B", "c", "Zebra", "zebra2", "\xff"};
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_LT(CompareTextIgnoreCase(sorted[i], sorted[i + 1]), 0) << sorted[i] << " < " << sorted[i + 1];
        EXPECT_GT(CompareTextIgnoreCase(sorted[i + 1], sorted[i]), 0);
    }
    EXPECT_EQ(CompareTextIgnoreCase("same", "same"), 0);
    EXPECT_NE(CompareTextIgnoreCase("ABC", "abc"), 0) << "a total order: ties broken by bytes";
    EXPECT_LT(CompareTextIgnoreCase("/dir/ä", "/dir/b"), 0) << "after a shared prefix too";
    // The shared bytes end inside "é" of the shorter text; in the longer one the same byte is no
    // UTF-8, which sorts after every letter.
    EXPECT_LT(CompareTextIgnoreCase("z\xc3\xa9", "z\xc3"
                                                 "Ab"),
              0);
    EXPECT_GT(CompareTextIgnoreCase("z\xc3"
                                    "Ab",
                                    "z\xc3\xa9"),
              0);
}

#ifndef _WIN32
// Zone.Identifier is one name in every case, as NTFS and the zone filter see it, and in both Linux
// spellings; names that only contain it are other streams.
TEST(ZoneIdentifier, RemovesEverySpellingAndNothingElse)
{
    struct Spelling {
        std::string attribute;
        bool isZoneIdentifier;
    };
    // Five spellings are Zone.Identifier and four are other attributes; all nine go onto one file.
    const Spelling spellings[] = {
        {"user.Zone.Identifier", true},
        {"user.zone.identifier", true},
        {"user.ZONE.IDENTIFIER", true},
        {samba::streamAttribute("Zone.Identifier"), true},
        {samba::streamAttribute("zone.IDENTIFIER"), true},
        {"user.Zone.Identifier.bak", false},
        {"user.xZone.Identifier", false},
        {samba::streamAttribute("Zone.Identifier2"), false},
        {"user.other", false},
    };
    TempTree tree;
    const std::string f = tree.file("download.exe", "main data");
    for (const Spelling& s : spellings)
        TempTree::attribute(f, s.attribute, "[ZoneTransfer]");
    TempTree::attribute(tree.file("no-zone"), "user.other", "o");
    const std::string half = tree.file("half gone");
    TempTree::attribute(half, "user.Zone.Identifier", "z");
    TempTree::attribute(half, samba::streamAttribute("Zone.Identifier"), samba::streamValue("z"));
    // The file is made read-only, and its mode is checked unchanged after the removal.
    chmod(f.c_str(), 0555);
    Tmfs store;
    scan(store, tree.root());
    auto hits = byName(store, tree.root());
    // Each of the nine spellings is a stream of the entry.
    ASSERT_EQ(hits.at("/download.exe")->Streams.size(), std::size(spellings));

    std::string error;
    EXPECT_EQ(RemoveZoneIdentifier(*hits.at("/download.exe"), error), ZoneRemoval::Removed) << error;
    // Only the five Zone.Identifier spellings are gone; the other four attributes remain.
    for (const Spelling& s : spellings)
        EXPECT_EQ(lgetxattr(f.c_str(), s.attribute.c_str(), nullptr, 0) >= 0, !s.isZoneIdentifier)
            << s.attribute;
    struct stat st;
    stat(f.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0555u);
    EXPECT_EQ(st.st_size, 9) << "the main data stays";
    // A file with no zone stream gives NotPresent. download.exe's entry still lists its removed
    // spellings, so a second removal finds them gone and reports Failed.
    EXPECT_EQ(RemoveZoneIdentifier(*hits.at("/no-zone"), error), ZoneRemoval::NotPresent);
    EXPECT_EQ(RemoveZoneIdentifier(*hits.at("/download.exe"), error), ZoneRemoval::Failed) << "already gone";

    // One spelling vanished since the search: the other is still removed, and the report names
    // the one that could not be.
    ASSERT_EQ(lremovexattr(half.c_str(), "user.Zone.Identifier"), 0);
    error.clear();
    // The error begins with the vanished attribute's name and ": ", and the Samba spelling is
    // removed all the same.
    EXPECT_EQ(RemoveZoneIdentifier(*hits.at("/half gone"), error), ZoneRemoval::Failed);
    EXPECT_EQ(error.rfind("user.Zone.Identifier: ", 0), 0u) << error;
    EXPECT_LT(lgetxattr(half.c_str(), "user.DosStream.Zone.Identifier:$DATA", nullptr, 0), 0);
}
#endif  // _WIN32
