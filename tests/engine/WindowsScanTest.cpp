// The walker and the result store on Windows trees: Unicode names, paths beyond MAX_PATH, hidden
// and system entries, the size, date and content tests, files that other programs hold open, and
// reparse points. Hits need a volume with named streams; where the volume has none, those cases
// check that the scan refuses it and skip.
#include <windows.h>
#include <gtest/gtest.h>
#include <winioctl.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/ZoneIdentifier.h"
#include "engine/mfsADS.h"
#include "engine/walk/Searches.h"
#include "support/TempTree.h"

namespace {

// Where the volume has no named streams, the scan must refuse it (the search's check); then the
// test skips.
#define SKIP_WITHOUT_NAMED_STREAMS(tree)                                                                     \
    do {                                                                                                     \
        if (!(tree).hasNamedStreams()) {                                                                     \
            EXPECT_FALSE(SupportsStreams((tree).root())) << "a volume without named streams is refused";     \
            GTEST_SKIP() << temptree::NoNamedStreams;                                                        \
        }                                                                                                    \
    } while (false)

// The path below the tree's root, with "/" between the names.
std::string relative(const TempTree& tree, const std::string& path)
{
    // path must begin with the tree's root string; backslashes become "/" so the expected names
    // read the same as the POSIX ones.
    std::string rest = path.substr(tree.root().size());
    std::replace(rest.begin(), rest.end(), '\\', '/');
    return rest;
}

// What a walk reported, in order: "D:/name" for folder entries, "F:/name" for files, each with
// the path below the tree's root.
std::vector<std::string> walk(TMyFF& walker, const TempTree& tree, const std::string& start)
{
    std::vector<std::string> events;
    // The name is joined to the folder path before relative() cuts off the root, and the . and ..
    // entries are dropped.
    walker.OnAddPath = [&](TMyFF&, const std::string& path, const platform::DirEntry& e) {
        if (!e.isDotOrDotDot())
            events.push_back("D:" + relative(tree, path + std::string(e.name())));
    };
    walker.OnAddFile = [&](TMyFF&, const std::string& path, const platform::DirEntry& e) {
        events.push_back("F:" + relative(tree, path + std::string(e.name())));
    };
    walker.FindFiles(start);
    return events;
}

std::set<std::string> asSet(const std::vector<std::string>& events) { return {events.begin(), events.end()}; }

// Set to noon; the store test expects this hour back as "12:00" in DateText.
SYSTEMTIME localTime(WORD year, WORD month, WORD day)
{
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = 12;
    return t;
}

// A folder nested so deep that its path is far beyond MAX_PATH (260).
std::string deepRelative(const TempTree& tree)
{
    // Each step adds 41 bytes until the path reaches 400. If tree.path("Grüße") is 100 bytes long,
    // eight components bring it to 428.
    std::string relative = "Grüße";
    while (tree.path(relative).size() < 400)
        relative += "/" + std::string(40, 'L');
    return relative;
}

// Makes `link` (an empty folder) a junction to `target`; false where the volume has none.
bool makeJunction(const std::string& link, const std::string& target)
{
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all, and
    // FILE_FLAG_OPEN_REPARSE_POINT keeps the handle on the folder itself. The share mode 0 allows
    // no sharing.
    const HANDLE folder =
        CreateFileW(temptree::longPath(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring substitute = L"\\??\\" + temptree::wide(target);
    // UTF-16 bytes without the terminator: a 20-character target gives (4 + 20) × 2 = 48.
    const auto nameBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    // REPARSE_DATA_BUFFER of a mount point: tag, length, reserved; then the offsets and lengths of
    // the substitute and print names, and the names with their terminators.
    std::vector<unsigned char> buffer(8 + 8 + nameBytes + 2 + 2);
    // Stores a 16-bit value low byte first, the order the reparse buffer uses.
    const auto put16 = [&buffer](size_t at, WORD value) {
        buffer[at] = static_cast<unsigned char>(value);
        buffer[at + 1] = static_cast<unsigned char>(value >> 8);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::copy_n(reinterpret_cast<const unsigned char*>(&tag), 4, buffer.begin());
    // The data length leaves out the 8-byte header: with 48 name bytes the buffer is 68 bytes and
    // the length is 60.
    put16(4, static_cast<WORD>(buffer.size() - 8));
    // The substitute name sits at offset 0. The print name starts past it and its 2-byte
    // terminator and has length 0. The zero-filled vector supplies both terminators.
    put16(8, 0);
    put16(10, nameBytes);
    put16(12, static_cast<WORD>(nameBytes + 2));
    put16(14, 0);
    std::copy_n(reinterpret_cast<const unsigned char*>(substitute.data()), nameBytes, buffer.begin() + 16);
    DWORD unused = 0;
    const bool made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                      static_cast<DWORD>(buffer.size()), nullptr, 0, &unused, nullptr);
    CloseHandle(folder);
    return made;
}

}  // namespace

TEST(WindowsWalker, ReportsUnicodeNamesAndHiddenAndSystemEntries)
{
    TempTree tree;
    tree.file("a/1");
    tree.file("a/b/2");
    tree.file("Grüße/日本語.txt");
    tree.file("top");
    tree.file("h/4");
    // Hidden by attribute rather than by name: h is a hidden folder, h5 a hidden file, and sys is
    // only a system file.
    TempTree::setAttributes(tree.path("h"), FILE_ATTRIBUTE_HIDDEN);
    TempTree::setAttributes(tree.file("h5"), FILE_ATTRIBUTE_HIDDEN);
    TempTree::setAttributes(tree.file("sys"), FILE_ATTRIBUTE_SYSTEM);

    TMyFF walker;
    walker.RecurseDirs = true;
    walker.DoHidden = true;
    const std::vector<std::string> events = walk(walker, tree, tree.root() + "\\");
    EXPECT_EQ(asSet(events),
              (std::set<std::string>{"D:/a", "D:/Grüße", "D:/h", "F:/top", "F:/h5", "F:/sys", "F:/a/1",
                                     "D:/a/b", "F:/a/b/2", "F:/Grüße/日本語.txt", "F:/h/4"}));
    const auto position = [&events](const std::string& e) {
        return std::find(events.begin(), events.end(), e);
    };
    EXPECT_LT(position("F:/top"), position("F:/a/1")) << "the start folder's entries come first";
    EXPECT_LT(position("F:/a/1"), position("F:/a/b/2")) << "a folder is listed whole before its subfolders";
    EXPECT_EQ(walker.AllOrdner, 5);  // start, a, a/b, Grüße, h
    // 7 = top, h5, sys, a/1, a/b/2, Grüße/日本語.txt and h/4.
    EXPECT_EQ(walker.AllFiles, 7);

    // Without DoHidden, h together with h/4 and h5 drops out, while sys stays.
    walker.DoHidden = false;
    EXPECT_EQ(asSet(walk(walker, tree, tree.root())),
              (std::set<std::string>{"D:/a", "D:/Grüße", "F:/top", "F:/sys", "F:/a/1", "D:/a/b", "F:/a/b/2",
                                     "F:/Grüße/日本語.txt"}))
        << "system entries are not hidden";

    // Subfolders are listed but not entered; hidden entries stay off from the walk before.
    walker.RecurseDirs = false;
    EXPECT_EQ(asSet(walk(walker, tree, tree.root())),
              (std::set<std::string>{"D:/a", "D:/Grüße", "F:/top", "F:/sys"}));
}

TEST(WindowsWalker, FindsFilesBelowPathsLongerThanMaxPath)
{
    TempTree tree;
    const std::string deep = deepRelative(tree);
    const std::string file = tree.file(deep + "/tief ä.txt", "a needle deep down");
    ASSERT_GT(file.size(), 400u);
    TMyFF walker;
    walker.RecurseDirs = true;
    // An upper-case pattern against lower-case content. The default comparison ignores case, and
    // the file must be read through its long path.
    walker.SetFindString("NEEDLE");
    const std::vector<std::string> events = walk(walker, tree, tree.root());
    EXPECT_NE(std::find(events.begin(), events.end(), "F:/" + deep + "/tief ä.txt"), events.end())
        << "found, and its content searched through the long path";
    // FilesFound counts only the files that passed the content test.
    EXPECT_EQ(walker.FilesFound, 1);
}

TEST(WindowsWalker, SizeDateAndContentTestsUseWholeValues)
{
    TempTree tree;
    tree.file("five", "12345");
    TempTree::resize(tree.file("big"), (uint64_t{5} << 30) + 7);
    tree.file("old", "needle");
    tree.file("new", "NEEDLE and more");
    TempTree::setLocalWriteTime(tree.path("old"), localTime(1999, 12, 24));

    const auto accepted = [&tree](auto configure) {
        TMyFF walker;
        configure(walker);
        return asSet(walk(walker, tree, tree.root()));
    };
    EXPECT_EQ(accepted([](TMyFF& w) {
                  w.SizeMin = 1;
                  w.SizeMax = 10;
              }),
              (std::set<std::string>{"F:/five", "F:/old"}))
        << "5 GiB + 7 bytes is not 7 bytes";
    EXPECT_EQ(accepted([](TMyFF& w) { w.SizeMin = int64_t{5} << 30; }), (std::set<std::string>{"F:/big"}));
    EXPECT_EQ(accepted([](TMyFF& w) {
                  w.SetDateFrom(36526.0);  // 1 January 2000
                  w.SetIncludeMasks("old;new");
              }),
              (std::set<std::string>{"F:/new"}));
    EXPECT_EQ(accepted([](TMyFF& w) {
                  w.SetFindString("needle");
                  w.SizeMax = 100;
              }),
              (std::set<std::string>{"F:/old", "F:/new"}));
    EXPECT_EQ(accepted([](TMyFF& w) {
                  w.SetFindString("needle");
                  w.SetCmpPatternCase(true);
                  w.SizeMax = 100;
              }),
              (std::set<std::string>{"F:/old"}));
}

// The needle fills the last 6 bytes, at offset 2 GiB + 4090 (2147487738), beyond what a signed
// 32-bit offset holds. FindFirst must return that offset in full.
TEST(WindowsFileSearch, FindsAPatternBeyondTwoGibibytes)
{
    TempTree tree;
    const std::string big = tree.file("big");
    const uint64_t size = (uint64_t{2} << 30) + 4096;
    TempTree::resize(big, size);
    TempTree::writeAt(big, size - 6, "needle");
    TFileSearch search;
    search.SetPattern("needle");
    search.SetCaseSensitive(true);
    search.SetFilename(big);
    EXPECT_EQ(search.FindFirst(), static_cast<int64_t>(size - 6));
    // The pattern stays set while the file changes; an empty file gives -1, meaning no match.
    search.SetFilename(tree.file("empty"));
    EXPECT_EQ(search.FindFirst(), -1);
}

TEST(WindowsWalker, ContentTestReadsFilesInUseAndPassesOverLockedOnes)
{
    TempTree tree;
    const std::string log = tree.file("written.log", "a needle in a log");
    const std::string locked = tree.file("locked.db", "a needle in a database");
    // The writer lets others read, so the content test can open written.log. The exclusive handle
    // shares nothing, so every other open of locked.db fails while it lives.
    const HeldOpen writer(log, GENERIC_WRITE, FILE_SHARE_READ);
    const HeldOpen exclusive(locked, GENERIC_READ | GENERIC_WRITE, 0);
    TMyFF walker;
    walker.SetFindString("needle");
    EXPECT_EQ(asSet(walk(walker, tree, tree.root())), (std::set<std::string>{"F:/written.log"}));
    // Both files are counted even though the locked one is not reported.
    EXPECT_EQ(walker.AllFiles, 2);
}

TEST(WindowsWalker, LinksAndJunctionsAreReportedButNeverWalked)
{
    TempTree tree;
    tree.file("sub/inner");
    // The junction is made on an empty folder and points at the root, so following it would loop.
    const std::string junction = tree.folder("junction");
    if (!makeJunction(junction, tree.root()))
        GTEST_SKIP() << "no junctions can be made here (FSCTL_SET_REPARSE_POINT fails with error "
                     << GetLastError() << ")";
    const std::string link = tree.path("link");
    // Making a directory symlink can fail without the needed privilege. The attribute read
    // confirms the link exists, and only then is it expected.
    const bool linked =
        CreateSymbolicLinkW(temptree::longPath(link).c_str(), temptree::longPath(tree.path("sub")).c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
        && GetFileAttributesW(temptree::longPath(link).c_str()) != INVALID_FILE_ATTRIBUTES;

    TMyFF walker;
    walker.RecurseDirs = true;
    std::set<std::string> expected{"D:/sub", "F:/sub/inner", "D:/junction"};
    if (linked)
        expected.insert("D:/link");
    EXPECT_EQ(asSet(walk(walker, tree, tree.root())), expected)
        << "the loop through the junction is not followed";
    // 2 = the start folder and sub; neither the junction nor the link is entered.
    EXPECT_EQ(walker.AllOrdner, 2);
}

TEST(WindowsStore, KeepsEveryFileAndFolderCarryingAStreamWithItsFindData)
{
    TempTree tree;
    SKIP_WITHOUT_NAMED_STREAMS(tree);
    // A stream on the start folder itself makes that folder a hit too.
    TempTree::stream(tree.root(), "on the start folder", "1");
    const std::string a = tree.file("a.txt", "hello");
    TempTree::stream(a, "Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    TempTree::stream(a, "second", "22");
    TempTree::stream(tree.folder("sub"), "folder", "333");
    const std::string hidden = tree.file("sub/hidden");
    // An empty named stream still makes the file a hit.
    TempTree::stream(hidden, "h", "");
    TempTree::setAttributes(hidden, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    tree.file("sub/plain");
    TempTree::setAttributes(a, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    const std::string old = tree.file("1975");
    TempTree::stream(old, "s", "x");
    TempTree::setLocalWriteTime(old, localTime(1975, 5, 1));
    const std::string busy = tree.file("busy.log", "log");
    TempTree::stream(busy, "s", "x");
    const HeldOpen writer(busy, GENERIC_WRITE, FILE_SHARE_READ);

    Tmfs store;
    // Folders points at this local vector, which lives through the Scan call.
    std::vector<std::string> folders{tree.root()};
    myFFRecr criteria;
    criteria.Folders = &folders;
    store.Scan(criteria);
    // Keys come from FileName, which ends in a separator for folders, so sub is keyed "/sub/" and
    // the start folder "/".
    std::map<std::string, const TFileObject*> hits;
    for (int i = 0; i < store.Count(); ++i)
        hits[relative(tree, store[i].FileName)] = &store[i];
    // 6 hits = the start folder, a.txt, sub, sub/hidden, 1975 and busy.log; sub/plain carries no
    // stream.
    ASSERT_EQ(hits.size(), 6u);
    EXPECT_EQ(store[0].FileName, tree.root() + "\\") << "the start folder is examined first";
    EXPECT_TRUE(hits.count("/busy.log")) << "a file that another program is writing is listed";

    const TFileObject& file = *hits.at("/a.txt");
    EXPECT_EQ(file.Size, 5);
    EXPECT_EQ(file.Attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE),
              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    std::map<std::string, int64_t> streams;
    for (const TStreamRecord& s : file.Streams)
        streams[s.RawName] = s.Size;
    // 26 = the 14 bytes of "[ZoneTransfer]", the 8 bytes of "ZoneId=3" and two 2-byte line breaks.
    EXPECT_EQ(streams, (std::map<std::string, int64_t>{{":Zone.Identifier:$DATA", 26}, {":second:$DATA", 2}}))
        << "named streams only, not the main data";
    EXPECT_EQ(hits.at("/sub/hidden")->Attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    const TFileObject& folder = *hits.at("/sub/");
    EXPECT_TRUE(folder.IsFolder);
    // ObjectPath yields the folder's path without the separator that ends its FileName.
    EXPECT_EQ(folder.ObjectPath(), tree.path("sub"));
    EXPECT_EQ(hits.at("/1975")->DateText.view(), "01.05.1975 12:00")
        << "a date before DOS dates shows as it is";
    // The counts cover every file and folder examined, hits or not. That is five files including
    // sub/plain, and two folders, the start folder and sub.
    EXPECT_EQ(store.FileCount, 5);
    EXPECT_EQ(store.FolderCount, 2);
}

TEST(WindowsStore, RemovingAZoneIdentifierRestoresReadOnly)
{
    TempTree tree;
    SKIP_WITHOUT_NAMED_STREAMS(tree);
    const std::string f = tree.file("download.exe", "MZ");
    TempTree::stream(f, "Zone.Identifier", "[ZoneTransfer]");
    TempTree::stream(f, "other", "o");
    // Read-only is set last, after both streams were written.
    TempTree::setAttributes(f, FILE_ATTRIBUTE_READONLY);
    Tmfs store;
    std::vector<std::string> folders{tree.root()};
    myFFRecr criteria;
    criteria.Folders = &folders;
    store.Scan(criteria);
    ASSERT_EQ(store.Count(), 1);
    std::string error;
    // Removal must succeed even though the file is read-only.
    EXPECT_EQ(RemoveZoneIdentifier(store[0], error), ZoneRemoval::Removed) << error;
    // Afterwards the attributes are exactly read-only again, nothing more.
    EXPECT_EQ(GetFileAttributesW(temptree::longPath(f).c_str()), DWORD{FILE_ATTRIBUTE_READONLY});
    EXPECT_EQ(GetFileAttributesW(temptree::longPath(f + ":Zone.Identifier").c_str()),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(temptree::longPath(f + ":other").c_str()), INVALID_FILE_ATTRIBUTES);
    // The same store entry a second time: the stream is gone, so the removal fails.
    EXPECT_EQ(RemoveZoneIdentifier(store[0], error), ZoneRemoval::Failed) << "already gone";
}
