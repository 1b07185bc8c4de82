/*
 * Checks the POSIX platform layer against real files in a temporary tree. BackupReader shows a
 * file's user extended attributes as named streams, each a 20-byte header plus a UTF-16 name, and
 * readAll parses that output the way a consumer would, skipping each stream's data by seeking.
 * Further tests cover AttributeLister's choice between asking for the list size first and passing
 * a buffer at once, Directory listing and child opening, object info, the working-directory
 * fallback for relative attribute calls, path checks, DOS time conversion and file mapping. Most
 * tests need a temporary folder whose file system accepts user attributes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/BackupReader.h"
#include "platform/FileMapping.h"
#include "platform/FileSystem.h"
#include "platform/FileTime.h"
#include "platform/posix/AttributeLister.h"
#include "platform/posix/RelativeXattr.h"
#include "support/SambaValues.h"
#include "support/TempTree.h"

using namespace platform;

namespace {

// One parsed stream header: the numeric id, the data size, the name decoded from UTF-16 and the
// attribute name the reader reports for it.
struct ParsedStream {
    uint32_t id;
    uint64_t size;
    std::u16string name;
    std::string platformName;
};

// Reads the backup format the way the stream enumerator does.
std::vector<ParsedStream> readAll(BackupSource& source)
{
    // The header is little-endian: id in bytes 0–3, data size in bytes 8–15 and the name's length
    // in bytes in 16–19; bytes 4–7 are not read. The loop ends at the first read shorter than 20
    // bytes.
    std::vector<ParsedStream> out;
    unsigned char h[20];
    while (source.read(h, 20) == 20) {
        ParsedStream s{};
        // The top byte is widened to uint32_t first because shifting a promoted int left by 24
        // could reach its sign bit.
        s.id = h[0] | h[1] << 8 | h[2] << 16 | uint32_t(h[3]) << 24;
        for (int i = 0; i < 8; ++i)
            s.size |= uint64_t(h[8 + i]) << (8 * i);
        const uint32_t nameBytes = h[16] | h[17] << 8 | h[18] << 16 | uint32_t(h[19]) << 24;
        std::vector<unsigned char> name(nameBytes);
        // A name cut short drops that stream and ends the parse.
        if (source.read(name.data(), nameBytes) != nameBytes)
            break;
        // Two bytes make one UTF-16 unit, so an odd last byte is ignored.
        for (size_t i = 0; i + 1 < name.size(); i += 2)
            s.name += char16_t(name[i] | name[i + 1] << 8);
        s.platformName = source.platformName();
        out.push_back(s);
        // Seeking by the largest value must skip exactly the stream's data, leaving the reader at
        // the next header; empty streams have nothing to skip, so they are not checked.
        if (s.size > 0) {
            EXPECT_EQ(source.seek(~uint64_t{0}), s.size);
        }
    }
    return out;
}

}  // namespace

// Both spellings, a plain user attribute and one under the DosStream prefix, come out as
// ":name:$DATA" with id 4. The 26 is the byte count of "[ZoneTransfer]\r\nZoneId=3\r\n": 14 + 2 +
// 8 + 2.
TEST(BackupReader, ServesUserAttributesAsNamedStreamsInBothSpellings)
{
    TempTree tree;
    const std::string f = tree.file("a.txt", "main data is never listed");
    TempTree::attribute(f, "user.Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    TempTree::attribute(f, "user.DosStream.Samba stream:$DATA", "abc");
    TempTree::attribute(f, "user.empty", "");

    BackupReader reader;
    ASSERT_TRUE(reader.open(ObjectRef(f)));
    std::vector<ParsedStream> streams = readAll(reader);
    std::map<std::u16string, uint64_t> sizes;
    for (const ParsedStream& s : streams) {
        EXPECT_EQ(s.id, 4u);
        sizes[s.name] = s.size;
    }
    EXPECT_EQ(sizes,
              (std::map<std::u16string, uint64_t>{
                  {u":Zone.Identifier:$DATA", 26}, {u":Samba stream:$DATA", 3}, {u":empty:$DATA", 0}}));

    // A plain file opens and reads nothing; a missing one does not open.
    ASSERT_TRUE(reader.open(ObjectRef(tree.file("plain"))));
    unsigned char byte;
    EXPECT_EQ(reader.read(&byte, 1), 0u);
    EXPECT_FALSE(reader.open(ObjectRef(tree.path("missing"))));
}

// A Windows client sees a Samba stream without the NUL Samba keeps after it, and sees none of
// Samba's own bookkeeping as a stream.
TEST(BackupReader, SambaStreamsWithoutTheirNulAndNoBookkeeping)
{
    // streamValue stores the value as Samba would, and the expected sizes leave out the NUL that
    // Samba keeps after it. A value written by hand without that NUL keeps all 17 bytes of "no NUL
    // at the end".
    TempTree tree;
    const std::string f = tree.file("on a share");
    TempTree::attribute(f, samba::streamAttribute("Zone.Identifier"),
                        samba::streamValue("[ZoneTransfer]\r\nZoneId=3\r\n"));
    TempTree::attribute(f, samba::streamAttribute("empty"), samba::streamValue(""));
    TempTree::attribute(f, samba::streamAttribute("large"), samba::streamValue(std::string(3000, 'x')));
    TempTree::attribute(f, samba::streamAttribute("by hand"), "no NUL at the end");
    TempTree::attribute(f, "user.DOSATTRIB", samba::dosAttrib(0x20));
    TempTree::attribute(f, "user.SAMBA_PAI", std::string("\x02\x00\x00\x00", 4));
    const std::string bookkeepingOnly = tree.file("plain file on a share");
    TempTree::attribute(bookkeepingOnly, "user.DOSATTRIB", samba::dosAttrib(0x20));
    TempTree::attribute(bookkeepingOnly, "user.SAMBA_PAI", std::string("\x02\x00\x00\x00", 4));

    TempTree::attribute(f, "user.Zone.Identifier", "plain spelling beside");

    BackupReader reader;
    ASSERT_TRUE(reader.open(ObjectRef(f)));
    // Keyed by attribute name, because both Zone.Identifier spellings give the same stream name
    // and would collapse if keyed by it.
    std::map<std::string, std::pair<std::u16string, uint64_t>> streams;  // by platform name
    for (const ParsedStream& s : readAll(reader))
        streams[s.platformName] = {s.name, s.size};
    using Stream = std::pair<std::u16string, uint64_t>;
    EXPECT_EQ(streams, (std::map<std::string, Stream>{
                           {"user.DosStream.Zone.Identifier:$DATA", {u":Zone.Identifier:$DATA", 26}},
                           {"user.DosStream.empty:$DATA", {u":empty:$DATA", 0}},
                           {"user.DosStream.large:$DATA", {u":large:$DATA", 3000}},
                           {"user.DosStream.by hand:$DATA", {u":by hand:$DATA", 17}},
                           {"user.Zone.Identifier", {u":Zone.Identifier:$DATA", 21}},
                       }));
    // The DOS attributes come from user.DOSATTRIB, which is never listed as a stream.
    EXPECT_EQ(reader.dosAttributes(), std::optional<uint32_t>(0x20));
    ASSERT_TRUE(reader.open(ObjectRef(bookkeepingOnly)));
    EXPECT_TRUE(readAll(reader).empty());
    // On a file carrying only bookkeeping, the reader finds no stream and leaves the DOS
    // attributes unread.
    EXPECT_FALSE(reader.dosAttributes()) << "read for hits only";
}

// A reader asks for the size of an object's attribute list first while most objects have none,
// and with a buffer at once while most have some: either way it finds exactly the streams.
TEST(BackupReader, OneReaderOverRunsOfObjectsWithAndWithoutAttributes)
{
    // Three runs of 300 files: in run 1 every file carries DOSATTRIB, and in each run the files
    // with i % 10 == 3 (30 per run) carry user.s. This moves the lister between mostly-empty and
    // mostly-listed stretches.
    TempTree tree;
    std::vector<std::pair<std::string, bool>> objects;  // path, carries a stream
    for (int run = 0; run < 3; ++run) {
        for (int i = 0; i < 300; ++i) {
            const std::string f = tree.file("run" + std::to_string(run) + "/f" + std::to_string(i));
            if (run == 1)  // Samba's bookkeeping on every file: a list, but no stream
                TempTree::attribute(f, "user.DOSATTRIB", samba::dosAttrib(0x20));
            const bool stream = i % 10 == 3;
            if (stream)
                TempTree::attribute(f, "user.s", "x");
            objects.emplace_back(f, stream);
        }
    }
    BackupReader reader;
    int wrong = 0;
    for (const auto& [path, stream] : objects) {
        ASSERT_TRUE(reader.open(ObjectRef(path))) << path;
        const std::vector<ParsedStream> streams = readAll(reader);
        // The || operator short-circuits, so streams[0] is read only after the size check has
        // confirmed exactly one stream.
        wrong += streams.size() != (stream ? 1u : 0u) || (stream && streams[0].name != u":s:$DATA");
    }
    EXPECT_EQ(wrong, 0);
}

// A lister that met objects with attributes first (a worker thread whose first folder held the
// hits) goes back to asking for the size alone once attribute-less objects prevail again, asks
// with a buffer at once while most objects carry attributes, and always gives the whole list.
TEST(AttributeLister, FollowsWhatMostObjectsSeenLatelyCarry)
{
    // The callable passed to list behaves like listxattr: size 0 asks only for the length, and a
    // buffer too small fails with ERANGE. buffersForNothing counts calls that passed a buffer for
    // an object that had no list. Each call must return the full length, so the lister has to
    // retry after ERANGE.
    platform::posix::AttributeLister lister;
    std::vector<char> names(platform::posix::AttributeLister::ListSize);
    // Objects carry no list, a short one or one longer than the first buffer.
    auto see = [&](int count, size_t listLength) {
        int buffersForNothing = 0;
        for (int i = 0; i < count; ++i) {
            const ssize_t len = lister.list(
                [&](char* buffer, size_t size) -> ssize_t {
                    if (buffer && listLength == 0)
                        ++buffersForNothing;
                    if (size == 0 || listLength <= size)
                        return static_cast<ssize_t>(listLength);
                    errno = ERANGE;
                    return -1;
                },
                names.data());
            EXPECT_EQ(len, static_cast<ssize_t>(listLength));
        }
        return buffersForNothing;
    };
    // Sixteen objects with a 20-byte list make the lister start passing a buffer at once.
    see(16, 20);
    EXPECT_LE(see(1000, 0), 128) << "back to asking for the size alone within a short while";
    // A run of 1000 objects with a 2000-byte list gives the lister a longer history to outweigh
    // before it stops passing a buffer.
    see(1000, 2000);
    EXPECT_LE(see(1000, 0), 500) << "a long run with attributes takes longer to forget";
    // By this point the lister has settled on asking for the size alone, so none of 200 more
    // attribute-less objects gets a buffer.
    EXPECT_EQ(see(200, 0), 0);
}

// The order of the two attributes is not fixed, so the first stream may be either. Its name has 10
// UTF-16 units, which is 20 bytes.
TEST(BackupReader, ReadsNothingOfAStreamsDataAndStopsThere)
{
    TempTree tree;
    const std::string f = tree.file("a");
    TempTree::attribute(f, "user.one", "12345");
    TempTree::attribute(f, "user.two", "6");
    BackupReader reader;
    ASSERT_TRUE(reader.open(ObjectRef(f)));
    unsigned char buffer[64];
    ASSERT_EQ(reader.read(buffer, 20), 20u);
    // The read stops at the end of the name even though 64 bytes were asked for.
    ASSERT_EQ(reader.read(buffer, 64), 2u * 10);  // the name ":one:$DATA" or ":two:$DATA"
    EXPECT_EQ(reader.read(buffer, 1), 0u) << "data is skipped, never served";
    EXPECT_GT(reader.seek(2), 0u);
    EXPECT_GT(reader.seek(~uint64_t{0}), 0u);
    // Once the stream's data is used up, a seek moves nothing, and the next read returns the
    // second stream's header.
    EXPECT_EQ(reader.seek(1), 0u) << "a seek never runs into the next stream";
    EXPECT_EQ(reader.read(buffer, 20), 20u);
}

// The seven entries are file, sub, .hidden, link, fifo, "." and "..". Each entry is opened through
// ObjectRef(e), relative to the listed folder; a complete 20-byte header read back means the entry
// has at least one stream.
TEST(Directory, ListsNamesAndKindsAndAddressesEntriesRelativeToTheFolder)
{
    TempTree tree;
    tree.file("file", "12345");
    tree.folder("sub");
    tree.file(".hidden");
    ASSERT_EQ(symlink("sub", tree.path("link").c_str()), 0);
    ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0644), 0);
    TempTree::attribute(tree.path("file"), "user.s", "v");

    auto dir = Directory::open(tree.root());
    ASSERT_TRUE(dir);
    std::map<std::string, DirEntry> entries;
    DirEntry e;
    BackupReader reader;
    std::map<std::string, bool> hasStream;
    while (dir->next(e)) {
        entries.emplace(std::string(e.name()), e);
        ASSERT_TRUE(reader.open(ObjectRef(e)));
        unsigned char h[20];
        hasStream[std::string(e.name())] = reader.read(h, 20) == 20;
    }
    ASSERT_EQ(entries.size(), 7u);  // with "." and ".."
    EXPECT_TRUE(entries.at(".").isDotOrDotDot());
    EXPECT_TRUE(entries.at("..").isDotOrDotDot());
    EXPECT_TRUE(entries.at("sub").isDirectory());
    EXPECT_FALSE(entries.at("link").isDirectory()) << "a link to a folder is never walked";
    EXPECT_TRUE(entries.at("file").isRegularFile());
    EXPECT_FALSE(entries.at("fifo").isRegularFile());
    EXPECT_TRUE(entries.at(".hidden").isHidden());
    EXPECT_FALSE(entries.at("file").isHidden());
    EXPECT_TRUE(hasStream.at("file"));
    EXPECT_FALSE(hasStream.at("sub"));

    // openChild opens only real subfolders, and a link to a folder fails.
    auto child = dir->openChild("sub");
    EXPECT_TRUE(child);
    EXPECT_FALSE(dir->openChild("link")) << "opening a subfolder never follows a link";
}

// With mode 0444, read-only is the only attribute reported. The write time is counted in 100-ns
// ticks since 1601, and 116444736000000000 is the number of such ticks before 1970.
TEST(Directory, EntryInfoComesFromTheFileAndIsReadOnlyWhenOwnerCannotWrite)
{
    TempTree tree;
    const std::string f = tree.file("ro", "123456789");
    chmod(f.c_str(), 0444);
    ObjectInfo info;
    ASSERT_TRUE(queryObjectInfo(ObjectRef(f), info));
    EXPECT_EQ(info.size, 9u);
    EXPECT_EQ(info.attributes, AttrReadOnly);
    struct stat st;
    stat(f.c_str(), &st);
    EXPECT_EQ(info.lastWriteTime, 116444736000000000ULL + uint64_t(st.st_mtim.tv_sec) * 10000000
                                      + uint64_t(st.st_mtim.tv_nsec) / 100);
    ASSERT_TRUE(queryObjectInfo(ObjectRef(tree.root()), info));
    EXPECT_EQ(info.attributes & AttrDirectory, AttrDirectory);
    // A folder reports size 0.
    EXPECT_EQ(info.size, 0u);
}

// With the *at calls turned off, listXattrAt reaches the entry through the working directory, and
// the guard restores that directory when its scope ends. The order a, b, a forces a folder to be
// entered a second time.
TEST(RelativeXattr, FallbackThroughTheWorkingDirectoryGivesTheSameAnswersAndRestoresIt)
{
    TempTree tree;
    TempTree::attribute(tree.file("a/x"), "user.s", "v");
    TempTree::attribute(tree.file("b/x"), "user.t", "vv");
    char before[4096];
    ASSERT_TRUE(getcwd(before, sizeof before));
    posix::useXattrAtCalls(false);
    {
        WorkingDirectoryGuard guard;
        auto root = Directory::open(tree.root());
        ASSERT_TRUE(root);
        for (const char* sub : {"a", "b", "a"}) {  // back and forth: the folder must be entered again
            auto dir = root->openChild(sub);
            ASSERT_TRUE(dir);
            DirEntry e;
            while (dir->next(e)) {
                if (e.name() != "x")
                    continue;
                char list[64];
                const ssize_t n =
                    posix::listXattrAt(ObjectRef(e).dirFd(), ObjectRef(e).name(), list, sizeof list);
                // listxattr output is NUL-terminated names, so one attribute gives its name plus
                // one NUL: 7 bytes.
                EXPECT_EQ(std::string(list, size_t(n)),
                          std::string(sub) == "a" ? std::string("user.s\0", 7) : std::string("user.t\0", 7));
            }
        }
    }
    posix::useXattrAtCalls(true);
    char after[4096];
    ASSERT_TRUE(getcwd(after, sizeof after));
    EXPECT_STREQ(before, after);
}

TEST(FileSystem, VolumeCheckAndExistence)
{
    TempTree tree;
    tree.file("f");
    EXPECT_TRUE(supportsNamedStreams(tree.root()));
    // An empty path, a missing path and procfs all report no support for named streams.
    EXPECT_FALSE(supportsNamedStreams(""));
    EXPECT_FALSE(supportsNamedStreams(tree.path("missing")));
    EXPECT_FALSE(supportsNamedStreams("/proc")) << "procfs holds no user attributes";
    EXPECT_TRUE(directoryExists(tree.root()));
    EXPECT_FALSE(directoryExists(tree.path("f")));
    EXPECT_TRUE(fileExists(tree.path("f")));
    EXPECT_FALSE(fileExists(tree.root()));
    EXPECT_TRUE(isRootPath("/"));
    EXPECT_FALSE(isRootPath("/tmp/"));
    // Only one trailing '/' is removed, and "/" stays as it is; a backslash is not a separator
    // here.
    const std::pair<const char*, const char*> separators[] = {
        {"/tmp/", "/tmp"}, {"/tmp//", "/tmp/"}, {"/tmp", "/tmp"}, {"/", "/"}, {"", ""}, {"a\\", "a\\"}};
    for (auto [path, without] : separators)
        EXPECT_EQ(withoutTrailingSeparator(path), without) << path;
}

// 29 February 2024 checks leap-day handling.
TEST(FileTime, LocalDosTimesRoundTripAndStayInTheirRange)
{
    LocalDateTime in{2024, 2, 29, 13, 37, 42};
    FileTime t;
    ASSERT_TRUE(localDosToFileTime(in, t));
    LocalDateTime out;
    // 9999999 ticks is just under one second. DOS times keep two-second steps, so 42.9999999 s
    // still reads back as 42.
    ASSERT_TRUE(fileTimeToLocalDos(t + 9999999, out)) << "odd seconds are lost";
    EXPECT_EQ((std::vector<int>{out.year, out.month, out.day, out.hour, out.minute, out.second}),
              (std::vector<int>{2024, 2, 29, 13, 37, 42}));
    // The DOS range starts in 1980, so both the 1970 instant and 31 December 1979 are rejected.
    EXPECT_FALSE(fileTimeToLocalDos(116444736000000000ULL, out)) << "1970 lies before DOS dates";
    EXPECT_FALSE(localDosToFileTime(LocalDateTime{1979, 12, 31, 0, 0, 0}, t));
}

TEST(FileMapping, MapsRegularFilesOnly)
{
    TempTree tree;
    FileMapping mapping;
    ASSERT_TRUE(mapping.open(ObjectRef(tree.file("f", "content"))));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapping.data()), mapping.size()), "content");
    // An empty file is not mapped, and a fifo is refused without an open that would block.
    EXPECT_FALSE(mapping.open(ObjectRef(tree.file("empty"))));
    ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0644), 0);
    EXPECT_FALSE(mapping.open(ObjectRef(tree.path("fifo")))) << "must neither block nor map";
    // After a failed open, data() is null.
    EXPECT_EQ(mapping.data(), nullptr);
}

TEST(FileMapping, AFileTruncatedWhileMappedFailsTheReadInsteadOfEndingTheProgram)
{
    TempTree tree;
    // The 1 MiB file is truncated to zero after mapping, so the mapped pages no longer have a file
    // behind them.
    const std::string f = tree.file("shrinks", std::string(1 << 20, 'x'));
    FileMapping mapping;
    ASSERT_TRUE(mapping.open(ObjectRef(f)));
    ASSERT_EQ(truncate(f.c_str(), 0), 0);
    volatile unsigned sum = 0;
    // The loop touches one byte every 4096, and the volatile sum keeps those reads from being
    // dropped. readMappedSafely turns the resulting fault into a false return instead of ending
    // the process.
    EXPECT_FALSE(readMappedSafely([&] {
        for (uint64_t i = 0; i < mapping.size(); i += 4096)
            sum = sum + mapping.data()[i];
    }));
    EXPECT_TRUE(readMappedSafely([&] { sum = 1; })) << "and the next read works as before";
}
