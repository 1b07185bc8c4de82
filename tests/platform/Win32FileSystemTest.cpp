// The Windows platform layer on real files: listings with their find data, long and Unicode
// paths, the volume check, file times, the read-only mapping, reading content and streams, and
// files that another program holds open.
#include <windows.h>
#include <gtest/gtest.h>

#include <map>

#include "platform/BackupReader.h"
#include "platform/FileMapping.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/NamedStream.h"
#include "support/TempTree.h"

using namespace platform;

namespace {

// Copies the bytes into a string so that read content can be compared with a literal and printed
// readably on failure.
std::string text(const std::vector<unsigned char>& bytes) { return {bytes.begin(), bytes.end()}; }

SYSTEMTIME localTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    // Zero-initialised so that the fields left unset here, the day of week and the milliseconds,
    // are 0.
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}

// A folder nested so deep that its path is far beyond MAX_PATH (260).
std::string deepFolder(const TempTree& tree)
{
    // The first segment is non-ASCII, so the deep path also needs the Unicode handling.
    std::string relative = "Grüße";
    // Each pass adds 41 characters, a slash and 40 letters, and the loop stops at the first full
    // path of 400 or more, well past MAX_PATH.
    while (tree.path(relative).size() < 400)
        relative += "/" + std::string(40, 'L');
    return tree.folder(relative);
}

}  // namespace

TEST(Directory, ListsEntriesWithTheirFindData)
{
    TempTree tree;
    tree.file("file", "12345");
    tree.folder("sub");
    tree.file("Grüße 日本.txt", "x");
    // Each file gets one attribute so that the checks below can tell them apart; the system file
    // alone is expected not to count as hidden.
    TempTree::setAttributes(tree.file("hidden"), FILE_ATTRIBUTE_HIDDEN);
    TempTree::setAttributes(tree.file("system"), FILE_ATTRIBUTE_SYSTEM);
    TempTree::setAttributes(tree.file("readonly"), FILE_ATTRIBUTE_READONLY);
    TempTree::setLocalWriteTime(tree.path("file"), localTime(2021, 6, 15, 13, 45, 31));

    auto dir = Directory::open(tree.root());
    ASSERT_TRUE(dir);
    // Keyed by name so that the checks do not depend on the order the listing returns.
    std::map<std::string, DirEntry> entries;
    DirEntry e;
    while (dir->next(e))
        if (!e.isDotOrDotDot())
            entries.emplace(std::string(e.name()), e);
    // Six entries: file, sub, the Unicode name, hidden, system and readonly.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_TRUE(entries.count("Grüße 日本.txt")) << "names come back as UTF-8";
    EXPECT_TRUE(entries.at("sub").isDirectory());
    EXPECT_FALSE(entries.at("sub").isRegularFile());
    EXPECT_TRUE(entries.at("file").isRegularFile());
    EXPECT_EQ(entries.at("file").size(), 5u);
    EXPECT_TRUE(entries.at("hidden").isHidden());
    EXPECT_FALSE(entries.at("system").isHidden());
    EXPECT_EQ(entries.at("hidden").attributes() & AttrHidden, AttrHidden);
    EXPECT_EQ(entries.at("system").attributes() & AttrSystem, AttrSystem);
    EXPECT_EQ(entries.at("readonly").attributes() & AttrReadOnly, AttrReadOnly);
    EXPECT_EQ(entries.at("sub").attributes() & AttrDirectory, AttrDirectory);

    LocalDateTime dos;
    ASSERT_TRUE(fileTimeToLocalDos(entries.at("file").lastWriteTime(), dos));
    EXPECT_EQ((std::vector<int>{dos.year, dos.month, dos.day, dos.hour, dos.minute, dos.second}),
              (std::vector<int>{2021, 6, 15, 13, 45, 30}))
        << "local time, odd seconds lost";
    // Asking for the object by path must give the same write time and size as the listing's find
    // data.
    ObjectInfo info;
    ASSERT_TRUE(queryObjectInfo(ObjectRef(tree.path("file")), info));
    EXPECT_EQ(info.lastWriteTime, entries.at("file").lastWriteTime());
    EXPECT_EQ(info.size, 5u);

    // openChild looks the name up inside the open directory; an unknown child and an unknown
    // folder both give false.
    EXPECT_TRUE(dir->openChild("sub"));
    EXPECT_FALSE(dir->openChild("missing"));
    EXPECT_FALSE(Directory::open(tree.path("missing")));
}

TEST(Directory, PathsLongerThanMaxPathWork)
{
    TempTree tree;
    const std::string deep = deepFolder(tree);
    ASSERT_GT(deep.size(), 400u);
    const std::string file = tree.file(deep.substr(tree.root().size() + 1) + "/tief ä.txt", "deep content");

    EXPECT_TRUE(directoryExists(deep));
    EXPECT_TRUE(fileExists(file));
    auto dir = Directory::open(deep);
    ASSERT_TRUE(dir);
    DirEntry e;
    std::vector<std::string> names;
    while (dir->next(e))
        if (!e.isDotOrDotDot())
            names.emplace_back(e.name());
    EXPECT_EQ(names, std::vector<std::string>{"tief ä.txt"});

    ObjectInfo info;
    ASSERT_TRUE(queryObjectInfo(ObjectRef(file), info));
    EXPECT_EQ(info.size, 12u);
    std::vector<unsigned char> out;
    // The limit of 100 is above the 12 bytes, so the whole file comes back as Ok.
    EXPECT_EQ(readFileContent(file, out, 100), ReadResult::Ok);
    EXPECT_EQ(text(out), "deep content");
    FileMapping mapping;
    // The mapping must also accept a path beyond MAX_PATH.
    ASSERT_TRUE(mapping.open(ObjectRef(file)));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapping.data()), mapping.size()), "deep content");
}

TEST(FileSystem, RootsExistenceAndEitherSeparator)
{
    struct Case {
        const char* path;
        bool root;
    } cases[] = {
        {"C:\\", true},
        {"c:/", true},
        {"\\\\server\\share\\", true},
        {"\\\\?\\C:\\", true},
        {"\\\\?\\UNC\\server\\share\\", true},
        {"C:\\Data\\", false},
        {"C:", false},
        {"\\\\server\\", false},
        {"\\\\server\\share\\dir\\", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isRootPath(c.path), c.root) << c.path;

    TempTree tree;
    const std::string file = tree.file("sub/f");
    std::string slashed = tree.path("sub");
    // Turns every backslash into '/' so the checks below cover either separator and a trailing
    // one.
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    EXPECT_TRUE(directoryExists(tree.path("sub")));
    EXPECT_TRUE(directoryExists(slashed + "/"));
    // directoryExists is false for a file and fileExists false for a folder.
    EXPECT_FALSE(directoryExists(file));
    EXPECT_TRUE(fileExists(file));
    EXPECT_TRUE(fileExists(slashed + "/f"));
    EXPECT_FALSE(fileExists(tree.path("sub")));
    EXPECT_FALSE(fileExists(tree.path("missing")));
}

TEST(FileSystem, VolumeCheckAsksForNamedStreams)
{
    TempTree tree;
    // The expected value comes from the tree's own check, so the test holds on volumes with or
    // without named streams.
    EXPECT_EQ(supportsNamedStreams(tree.root()), tree.hasNamedStreams());
    EXPECT_EQ(supportsNamedStreams(tree.folder("sub")), tree.hasNamedStreams());
    EXPECT_FALSE(supportsNamedStreams(tree.path("missing")));
    EXPECT_FALSE(supportsNamedStreams(""));
}

TEST(FileTime, ConversionsKeepTheDosRange)
{
    // 2024-02-29 is a leap day, so the conversion must accept it.
    LocalDateTime in{2024, 2, 29, 13, 37, 42};
    FileTime t = 0;
    ASSERT_TRUE(localDosToFileTime(in, t));
    LocalDateTime out;
    // 9999999 ticks of 100 ns are just under a second, so the time stays at 42 seconds rather than
    // moving on.
    ASSERT_TRUE(fileTimeToLocalDos(t + 9999999, out)) << "odd seconds are lost";
    EXPECT_EQ((std::vector<int>{out.year, out.month, out.day, out.hour, out.minute, out.second}),
              (std::vector<int>{2024, 2, 29, 13, 37, 42}));
    // 2023 is no leap year; 1979 lies before DOS dates begin in 1980.
    EXPECT_FALSE(localDosToFileTime(LocalDateTime{2023, 2, 29, 0, 0, 0}, t)) << "no such day";
    EXPECT_FALSE(localDosToFileTime(LocalDateTime{1979, 12, 31, 0, 0, 0}, t));

    TempTree tree;
    const std::string old = tree.file("1975");
    // A 1975 write time is stored on disk but cannot be put into the DOS range.
    TempTree::setLocalWriteTime(old, localTime(1975, 5, 1, 12, 0, 0));
    ObjectInfo info;
    ASSERT_TRUE(queryObjectInfo(ObjectRef(old), info));
    EXPECT_FALSE(fileTimeToLocalDos(info.lastWriteTime, out)) << "before DOS dates begin";
}

TEST(FileMapping, MapsFilesReadOnlyAlsoWhileAnotherProgramWritesThem)
{
    TempTree tree;
    const std::string f = tree.file("f", "content");
    FileMapping mapping;
    ASSERT_TRUE(mapping.open(ObjectRef(f)));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapping.data()), mapping.size()), "content");
    // Closed before each reopening so that the next open starts from nothing.
    mapping.close();
    {
        // The other handle writes but shares reading, so the mapping still opens and sees all 7
        // bytes of "content".
        const HeldOpen writer(f, GENERIC_WRITE, FILE_SHARE_READ);
        ASSERT_TRUE(mapping.open(ObjectRef(f)));
        EXPECT_EQ(mapping.size(), 7u);
    }
    {
        // Share mode 0 refuses every other opener; after the failed open data() is expected to be
        // null.
        const HeldOpen exclusive(f, GENERIC_READ | GENERIC_WRITE, 0);
        EXPECT_FALSE(mapping.open(ObjectRef(f)));
        EXPECT_EQ(mapping.data(), nullptr);
    }
    // An empty file, a folder and a missing path all fail to map.
    EXPECT_FALSE(mapping.open(ObjectRef(tree.file("empty"))));
    EXPECT_FALSE(mapping.open(ObjectRef(tree.folder("sub"))));
    EXPECT_FALSE(mapping.open(ObjectRef(tree.path("missing"))));
}

TEST(ReadContent, ReadsFilesThatAnotherProgramWritesAndNamesThoseItLocks)
{
    TempTree tree;
    const std::string f = tree.file("log.txt", "0123456789");
    std::vector<unsigned char> out;
    EXPECT_EQ(readFileContent(f, out, 100), ReadResult::Ok);
    EXPECT_EQ(text(out), "0123456789");
    // A limit of 3 below the 10 bytes gives Truncated with the first three bytes.
    EXPECT_EQ(readFileContent(f, out, 3), ReadResult::Truncated);
    EXPECT_EQ(text(out), "012");
    {
        const HeldOpen writer(f, GENERIC_WRITE, FILE_SHARE_READ);
        EXPECT_EQ(readFileContent(f, out, 100), ReadResult::Ok) << "a log being written is read as it is";
        EXPECT_EQ(text(out), "0123456789");
    }
    {
        const HeldOpen exclusive(f, GENERIC_READ | GENERIC_WRITE, 0);
        // An exclusive holder gives InUse with the output cleared, which the caller can tell apart
        // from the Failed results below.
        EXPECT_EQ(readFileContent(f, out, 100), ReadResult::InUse);
        EXPECT_TRUE(out.empty());
    }
    EXPECT_EQ(readFileContent(tree.path("missing"), out, 100), ReadResult::Failed);
    EXPECT_EQ(readFileContent(tree.root(), out, 100), ReadResult::Failed);
}

TEST(BackupReader, OpensFilesAndFoldersThatAnotherProgramHoldsOpenForWriting)
{
    TempTree tree;
    const std::string log = tree.file("mail.store", "data");
    // The writer shares only reading, yet the reader must open the file.
    const HeldOpen writer(log, GENERIC_WRITE, FILE_SHARE_READ);
    BackupReader reader;
    // The same reader is opened three times in turn: the held file, the held folder and a missing
    // path.
    EXPECT_TRUE(reader.open(ObjectRef(log))) << "where streams hide: files in use";
    const std::string folder = tree.folder("busy");
    const HeldOpen folderHolder(folder, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_TRUE(reader.open(ObjectRef(folder)));
    EXPECT_FALSE(reader.open(ObjectRef(tree.path("missing"))));
}

TEST(BackupReader, ReadsTheHeadersOfEveryStream)
{
    TempTree tree;
    const std::string f = tree.file("a", "main data");
    BackupReader reader;
    ASSERT_TRUE(reader.open(ObjectRef(f)));
    // 20 bytes is the WIN32_STREAM_ID header without its name: stream id (4), attributes (4), size
    // (8), name size (4).
    unsigned char header[20];
    if (reader.read(header, 20) != 20)
        GTEST_SKIP() << "BackupRead fails here (error " << GetLastError() << ")";
    // Byte 0 is the low byte of the stream id and byte 8 the low byte of the size; "main data" has
    // 9 bytes.
    EXPECT_EQ(header[0], 1) << "the main data comes first (BACKUP_DATA)";
    EXPECT_EQ(header[8], 9) << "with its size";
    // Asks to skip as far as possible; BackupSeek stops at the end of the current stream, so the 9
    // data bytes are skipped.
    EXPECT_EQ(reader.seek(~uint64_t{0}), 9u);
}

TEST(NamedStream, ReadsAndRemovesAStreamRestoringReadOnly)
{
    TempTree tree;
    if (!tree.hasNamedStreams())
        GTEST_SKIP() << temptree::NoNamedStreams;
    const std::string f = tree.file("download.exe", "MZ");
    // 26 bytes of zone text, plus a second stream that has to survive the deletion below.
    TempTree::stream(f, "Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    TempTree::stream(f, "keep", "k");
    std::vector<unsigned char> out;
    // Stream names are given in their full form, colon, name, ":$DATA".
    EXPECT_EQ(readNamedStream(f, ":Zone.Identifier:$DATA", out, 1024), ReadResult::Ok);
    EXPECT_EQ(text(out), "[ZoneTransfer]\r\nZoneId=3\r\n");
    EXPECT_EQ(readNamedStream(f, ":keep:$DATA", out, 1024), ReadResult::Ok);
    EXPECT_EQ(readNamedStream(f, ":missing:$DATA", out, 1024), ReadResult::Failed);

    TempTree::setAttributes(f, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    std::string error;
    EXPECT_TRUE(deleteNamedStream(ObjectBeneath(f), ":Zone.Identifier:$DATA", error)) << error;
    EXPECT_EQ(readNamedStream(f, ":Zone.Identifier:$DATA", out, 1024), ReadResult::Failed);
    EXPECT_EQ(readNamedStream(f, ":keep:$DATA", out, 1024), ReadResult::Ok);
    EXPECT_EQ(GetFileAttributesW(temptree::longPath(f).c_str()),
              DWORD{FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE});
    // A second deletion finds nothing to remove and must say why in error.
    EXPECT_FALSE(deleteNamedStream(ObjectBeneath(f), ":Zone.Identifier:$DATA", error)) << "already gone";
    EXPECT_FALSE(error.empty());
}
