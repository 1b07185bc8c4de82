// The NTFS reader on real volumes: made with mkntfs, written through ntfs-3g, unmounted, then
// read by the reader and checked against The Sleuth Kit, an independent NTFS reader (fls, istat,
// icat, fsstat). Damaged and odd volumes are copies of these with bytes changed where the
// on-disk layout puts them, each checked against ntfs-3g's own verdict where it has one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sys/xattr.h>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/NtfsDirect.h"
#include "support/NtfsVolume.h"
#include "support/Shell.h"
#include "support/TempTree.h"
#include "support/Unprivileged.h"

using namespace platform::ntfs;
using namespace std::string_literals;
using platform::ReadResult;

namespace {

bool haveTool(const char* tool) { return shell(std::string("command -v ") + tool).size() > 0; }

// `command -v` prints the tool's path only when the shell finds it, so any output at all counts as
// installed.
void writeAt(const std::string& path, uint64_t offset, const std::string& data)
{
    // Opening with in|out writes over bytes in place and keeps the file's length; the file must
    // already exist, since this mode does not create one.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string readFile(const std::string& path)
{
    // Reads the whole file as raw bytes, with no newline translation, so binary offsets hold.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

uint64_t little(const std::string& data, size_t at, size_t size)
{
    // Walks the bytes from the highest index down, so the first byte ends up least significant:
    // bytes 34 12 with size 2 give 0x1234.
    uint64_t value = 0;
    for (size_t i = size; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

// Where the volume in `image` keeps its MFT, its mirror and their records (the boot sector's
// fields, as fsstat reads them too).
struct Layout {
    // All three are byte offsets or byte counts within the image, not cluster numbers.
    uint64_t mft = 0, mirror = 0, recordSize = 0;
};
Layout layoutOf(const std::string& image)
{
    // The cluster size is the two-byte field at 0x0B times the byte at 0x0D, for example 512 × 8 =
    // 4096, and the MFT and mirror cluster numbers are scaled by it. The record size byte is
    // signed: a positive value counts clusters, and a negative value n gives 2^-n bytes, so -10
    // gives 1024.
    const std::string boot = readFile(image).substr(0, 512);
    const uint64_t cluster = little(boot, 0x0B, 2) * static_cast<unsigned char>(boot[0x0D]);
    const auto perRecord = static_cast<int8_t>(boot[0x40]);
    return {little(boot, 0x30, 8) * cluster, little(boot, 0x38, 8) * cluster,
            perRecord > 0 ? perRecord * cluster : uint64_t(1) << -perRecord};
}

// Replaces every occurrence of `from` by `to` (same length) in the file; how many there were.
int replaceAll(const std::string& path, const std::string& from, const std::string& to)
{
    std::string data = readFile(path);
    int count = 0;
    // Each search resumes just past the text it replaced. Since `to` has the same length, later
    // offsets stay valid and a replacement is never matched again.
    for (size_t at = data.find(from); at != std::string::npos; at = data.find(from, at + from.size())) {
        data.replace(at, from.size(), to);
        ++count;
    }
    // Rewrites the whole file with the changed bytes.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
    return count;
}

std::string utf16le(const std::u16string& text)
{
    std::string out;
    // Each code unit is written low byte first. A lone surrogate passes through unpaired, which is
    // how the lone-surrogate test spells names that ntfs-3g cannot write.
    for (char16_t unit : text) {
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
    return out;
}

// ---- What The Sleuth Kit sees ----

struct TskData {
    // The MFT entry, the $DATA attribute id and the stream's size, which are all icat needs to
    // fetch the bytes.
    uint64_t inode = 0;
    int id = 0;
    uint64_t size = 0;
};
struct TskView {
    std::set<std::string> paths;  // every file and folder, "" for the root
    std::map<std::string, TskData> streams;  // "path:name" (":name" on the root)
    std::map<std::string, TskData> contents;  // the unnamed data of files
};

TskView sleuthKitView(const std::string& image)
{
    // Builds the expected listing from fls's recursive listing, then runs istat once per inode to
    // learn which $DATA attribute id has which name and size. The root is put in by hand because
    // fls lists only what lies below it.
    TskView view;
    view.paths.insert("");
    // $DATA attribute ids of each inode: their names and sizes.
    std::map<uint64_t, std::map<int, std::pair<std::string, uint64_t>>> dataOf;
    // Captures the attribute id, the name ("N/A" for the unnamed stream) and the size from each
    // $DATA line of istat.
    const std::regex dataLine(
        R"(Type: \$DATA \(128-(\d+)\)\s+Name: (.*?)\s+(?:Non-Resident|Resident)[^\n]*?size: (\d+))");
    // Captures the type letters, an optional "* " for deleted entries, the inode, an optional
    // type-id pair and the path.
    const std::regex line(R"(^(\S)/(\S) (?:\* )?(\d+)(?:-(\d+)-(\d+))?:\t(.*)$)");
    std::istringstream listing(shell("fls -r -p -u " + shellQuoted(image)));
    for (std::string text; std::getline(listing, text);) {
        std::smatch m;
        // Entries of type "V" are skipped, as are lines that do not parse.
        if (!std::regex_match(text, m, line) || m[1] == "V")
            continue;
        std::string path = m[6];
        // Orphaned entries are skipped because the reader's walk only reaches what folders index.
        if (path.rfind("$OrphanFiles", 0) == 0)
            continue;
        const uint64_t inode = std::stoull(m[3]);
        if (m[4] != "128") {  // a folder, or an index of a metafile ("$Secure:$SDH")
            // The colon is looked for only after the last slash, so "$Secure:$SDH" yields
            // "$Secure" and a colon in a folder name above cannot cut the path.
            const size_t colon = path.find(':', path.rfind('/') + 1);
            view.paths.insert(path.substr(0, colon));
            continue;
        }
        // istat runs at most once per inode, however many streams that inode has.
        if (!dataOf.count(inode)) {
            const std::string stat = shell("istat " + shellQuoted(image) + " " + std::to_string(inode));
            for (std::sregex_iterator it(stat.begin(), stat.end(), dataLine), end; it != end; ++it)
                dataOf[inode][std::stoi((*it)[1])] = {(*it)[2], std::stoull((*it)[3])};
        }
        const int id = std::stoi(m[5]);
        const auto& [name, size] = dataOf[inode][id];
        // The unnamed stream is the file's content, and its path is the file itself.
        if (name == "N/A") {
            view.paths.insert(path);
            view.contents[path] = {inode, id, size};
            continue;
        }
        // Strips ":name" from the path; for example, "a.txt:Zone.Identifier" with the name
        // "Zone.Identifier" leaves "a.txt". The root's streams come back with "." as their owner
        // and are filed under "".
        std::string owner = path.substr(0, path.size() - name.size() - 1);
        if (owner == ".")
            owner = "";
        else if (owner.size() >= 2 && owner.compare(owner.size() - 2, 2, "/.") == 0)
            continue;  // a folder's stream, listed once more inside it
        view.paths.insert(owner);
        view.streams[owner + ":" + name] = {inode, id, size};
    }
    return view;
}

std::string tskBytes(const std::string& image, const TskData& data)
{
    // icat addresses the attribute as inode-128-id, that is, the $DATA type with its id.
    return shell("icat " + shellQuoted(image) + " " + std::to_string(data.inode) + "-128-"
                 + std::to_string(data.id));
}

// ---- What the reader sees ----

struct Walked {
    std::string path;
    Entry entry;
};

void walk(Volume& volume, const Entry& folder, const std::string& path, bool withMetafiles,
          std::vector<Walked>& out)
{
    // ASSERT in a void helper returns only from this call, so a failed listing stops this branch
    // while the rest of the walk goes on.
    std::vector<Entry> entries;
    std::string error;
    ASSERT_TRUE(volume.list(folder.ref, withMetafiles, entries, error)) << path << ": " << error;
    for (const Entry& entry : entries) {
        const std::string itsPath = path.empty() ? entry.name : path + "/" + entry.name;
        out.push_back({itsPath, entry});
        // Reparse points are not descended into, so the junction's target is never followed.
        if (entry.isDirectory && !entry.isReparsePoint)
            walk(volume, entry, itsPath, withMetafiles, out);
    }
}

std::vector<Walked> walkAll(Volume& volume, bool withMetafiles = true)
{
    Entry root;
    std::string error;
    // EXPECT rather than ASSERT, because this helper returns a value.
    EXPECT_TRUE(volume.root(root, error)) << error;
    // The root goes in first under the path "", matching the root that sleuthKitView inserts.
    std::vector<Walked> all{{"", root}};
    walk(volume, root, "", withMetafiles, all);
    return all;
}

// The reader's listing in The Sleuth Kit's terms; a stream listed twice fails the test.
TskView readerView(const std::vector<Walked>& walked)
{
    TskView view;
    // Only sizes are compared later, so the inode here is the record number and the id stays 0.
    for (const auto& [path, entry] : walked) {
        EXPECT_EQ(entry.error, "") << path;
        view.paths.insert(path);
        // Folders have no entry in contents, just as fls gives no unnamed $DATA for them.
        if (!entry.isDirectory)
            view.contents[path] = {entry.ref.record, 0, entry.size};
        for (const Stream& stream : entry.streams)
            EXPECT_TRUE(view.streams.emplace(path + ":" + stream.name, TskData{0, 0, stream.size}).second)
                << "listed twice: " << path << ":" << stream.name;
    }
    return view;
}

void expectSameAsSleuthKit(Volume& volume, const std::string& image)
{
    const TskView tsk = sleuthKitView(image);
    // Paths must match exactly, with metafiles included, since walkAll lists them by default.
    const TskView ours = readerView(walkAll(volume));
    EXPECT_EQ(ours.paths, tsk.paths);
    // Only the sizes of streams are compared, because the reader's view has no attribute ids.
    std::map<std::string, uint64_t> tskSizes, ourSizes;
    for (const auto& [key, data] : tsk.streams)
        tskSizes[key] = data.size;
    for (const auto& [key, data] : ours.streams)
        ourSizes[key] = data.size;
    EXPECT_EQ(ourSizes, tskSizes);
    for (const auto& [path, data] : tsk.contents)
        EXPECT_EQ(ours.contents.count(path) ? ours.contents.at(path).size : UINT64_MAX, data.size) << path;
}

std::shared_ptr<Volume> openWhole(const std::string& image)
{
    std::string error;
    // The braces build a volume location from the path alone, which opens the image as one whole
    // volume.
    auto volume = Volume::open({image}, error);
    EXPECT_TRUE(volume) << error;
    return volume;
}

const std::string ZoneIdentifier = "[ZoneTransfer]\r\nZoneId=3\r\n";
// Mixes two-byte, three-byte and four-byte UTF-8; the emoji needs a surrogate pair in UTF-16.
const std::string Unicode = "Grüße – 日本語 😀.txt";
const std::string UnicodeStream = "Ström 😀";
std::string deepFolder()
{
    std::string path;
    // Produces "level1/level2/…/level24", a path 24 folders deep.
    for (int level = 1; level <= 24; ++level)
        path += (level > 1 ? "/" : "") + std::string("level") + std::to_string(level);
    return path;
}

// A junction, as Windows' mount point reparse data spells one (tag, then the substitute and the
// print name in UTF-16).
std::string junctionData(const std::u16string& target)
{
    // For the target "C:\Windows" (10 units), the substitute is 14 units or 28 bytes, the names
    // come to 28+2+20+2 = 52 bytes, and the data length is 8+52 = 60.
    const std::u16string substitute = u"\\??\\" + target;
    std::string names = utf16le(substitute) + std::string(2, '\0') + utf16le(target) + std::string(2, '\0');
    auto le16 = [](size_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    std::string buffer = "\x03\x00\x00\xA0"s;
    // Gives the data length after the eight-byte header, followed by a reserved zero.
    buffer += le16(8 + names.size()) + le16(0);
    buffer +=
        le16(0) + le16(2 * substitute.size()) + le16(2 * substitute.size() + 2) + le16(2 * target.size());
    return buffer + names;
}

// ---- The shared volume ----

class NtfsDirectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A missing tool records a reason instead of failing, and SetUp then skips every test with
        // it.
        for (const char* tool : {"fls", "istat", "icat", "fsstat"})
            if (!haveTool(tool)) {
                suite().whyNot = std::string(tool) + " is not installed (Debian package sleuthkit)";
                return;
            }
        suite().temp = std::make_unique<TempTree>();
        NtfsVolume volume(suite().temp->root());
        // Without a mounted volume there is no image to test, and the reason is passed on to SetUp
        // in the same way.
        if (!volume.mounted()) {
            suite().whyNot = volume.whyNot();
            return;
        }
        fill(volume);
        // Unmounting before any read means ntfs-3g has written everything out. The checksum taken
        // afterwards is what TearDownTestSuite compares against.
        volume.unmount();
        suite().image = volume.image();
        suite().sum = checksum(suite().image);
    }
    static void TearDownTestSuite()
    {
        if (!suite().image.empty()) {
            // An empty image means setup stopped early, and then there is nothing to compare.
            EXPECT_EQ(checksum(suite().image), suite().sum) << "the reader changed the image";
        }
        suite().temp.reset();
    }
    void SetUp() override
    {
        if (!suite().whyNot.empty())
            GTEST_SKIP() << suite().whyNot;
        // Each test gets a fresh Volume on the shared, unchanged image. Tests that damage bytes
        // work on copies made by copyOfImage.
        volume_ = openWhole(suite().image);
        ASSERT_TRUE(volume_);
    }

    static void fill(NtfsVolume& volume)
    {
        volume.write("a.txt", "hello");
        volume.write("a.txt:Zone.Identifier", ZoneIdentifier);
        volume.write("a.txt:empty", "");
        // The sizes straddle 64 KiB, and each is seeded with its own size so its content is
        // repeatable.
        for (size_t size : {65535, 65536, 65537})
            volume.write("a.txt:s" + std::to_string(size), randomBytes(size, static_cast<unsigned>(size)));
        volume.write("a.txt:large", randomBytes(3 << 20, 3));
        volume.write(":rootstream", "on the root");
        std::filesystem::create_directories(volume.path("dir"));
        volume.write("dir:dirstream", "on a folder");
        // The hard link gives a.txt a link count of 2 and makes dir/hard.txt share its record.
        std::filesystem::create_hard_link(volume.path("a.txt"), volume.path("dir/hard.txt"));
        std::filesystem::create_directories(volume.path(deepFolder()));
        volume.write(deepFolder() + "/deep.txt", "deep");
        volume.write(deepFolder() + "/deep.txt:deep", "deep stream");
        volume.write(Unicode, "unicode");
        volume.write(Unicode + ":" + UnicodeStream, "unicode stream");
        // So many streams that the record cannot hold them: an attribute list points to others.
        volume.write("many.txt", "");
        // With 60 named streams, the record overflows into an attribute list.
        for (int i = 0; i < 60; ++i)
            volume.write("many.txt:a-stream-with-a-rather-long-name-" + std::to_string(i), std::to_string(i));
        // Compressed: everything made in a folder with the compressed attribute.
        std::filesystem::create_directories(volume.path("compressed"));
        // Whatever is later created inside this folder inherits the attribute.
        setxattr(volume.path("compressed").c_str(), "system.ntfs_attrib_be", "\x00\x00\x08\x10", 4, 0);
        volume.write("compressed/c.txt", std::string(200000, 'c'));
        volume.write("compressed/c.txt:cs", std::string(100000, 's') + randomBytes(1000, 9));
        // Sparse: written at its end only; and one with so many holes that its run list takes
        // several MFT records, so that the attribute is split.
        volume.write("sparse.txt", "s");
        {
            std::fstream stream(volume.path("sparse.txt:sparse"), std::ios::out | std::ios::binary);
            // Seeking to 5 MiB before writing leaves a hole, so the stream is 5 MiB plus the 3
            // bytes of "END".
            stream.seekp(5 << 20);
            stream << "END";
        }
        {
            std::fstream stream(volume.path("sparse.txt:split"), std::ios::out | std::ios::binary);
            // Writes 4096 bytes every 8192 bytes, so data and holes alternate 600 times. The last
            // chunk starts at 599 × 8192 = 4,907,008 and ends at 4,911,104.
            for (int i = 0; i < 600; ++i) {
                stream.seekp(8192 * i);
                stream << std::string(4096, static_cast<char>('A' + i % 26));
            }
        }
        volume.write("gone.txt", "deleted");
        volume.write("gone.txt:Zone.Identifier", ZoneIdentifier);
        // Removing the file takes it out of the root's index, so neither the reader nor fls should
        // list it, and lookup must say it is not found.
        std::filesystem::remove(volume.path("gone.txt"));
        std::filesystem::create_directories(volume.path("junction"));
        const std::string junction = junctionData(u"C:\\Windows");
        setxattr(volume.path("junction").c_str(), "system.ntfs_reparse_data", junction.data(),
                 junction.size(), 0);
        // The lone-surrogate test searches the image for these exact UTF-16 bytes; each name must
        // occur there as many times as that test asserts.
        volume.write("LONEX.txt", "lone");
        volume.write("LONEX.txt:sX", "lone surrogate");
        volume.write("other.txt:tYZ", "escaped bytes");
    }

    Entry lookup(const std::string& path)
    {
        Entry entry;
        std::string error;
        // EXPECT, so that a failed lookup still returns a default Entry and the test goes on to
        // report more.
        EXPECT_TRUE(volume_->lookup(path, entry, error)) << path << ": " << error;
        return entry;
    }
    std::string readAll(const Entry& entry, const std::string& stream, size_t limit = SIZE_MAX)
    {
        std::vector<unsigned char> out;
        std::string error;
        // The limit is passed through; with SIZE_MAX, no real stream is truncated.
        EXPECT_EQ(volume_->readAll(entry.ref, stream, limit, out, error), ReadResult::Ok)
            << stream << ": " << error;
        return {out.begin(), out.end()};
    }
    // A copy of the image to damage.
    static std::string copyOfImage(const std::string& name)
    {
        // Each call overwrites any earlier copy of the same name in the suite's temporary tree.
        const std::string copy = suite().temp->path(name);
        std::filesystem::copy_file(suite().image, copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }

    static SuiteImage<TempTree>& suite()
    {
        // A function-local static, so the image, its checksum and the skip reason live from
        // SetUpTestSuite through TearDownTestSuite and are shared by every test.
        static SuiteImage<TempTree> image;
        return image;
    }

    // Replaced by a test that opens a copy, so that lookup and readAll work on that copy.
    std::shared_ptr<Volume> volume_;
};

const Stream* findStream(const Entry& entry, const std::string& name)
{
    // The pointer points into entry.streams and is valid only while that Entry lives. Callers that
    // dereference without a check rely on the stream being there.
    for (const Stream& stream : entry.streams)
        if (stream.name == name)
            return &stream;
    return nullptr;
}

TEST_F(NtfsDirectTest, ListsWhatTheSleuthKitLists)
{
    // The volume holds a stream split over several records: its attribute list names a $DATA
    // part that starts further on.
    const std::string split =
        shell("istat " + shellQuoted(suite().image) + " " + std::to_string(lookup("/sparse.txt").ref.record));
    // Asserts that an attribute list names a $DATA part in another MFT entry starting at a VCN
    // other than 0. Without that, the comparison below would not cover split attributes.
    ASSERT_TRUE(std::regex_search(split, std::regex(R"(Type: 128-\d+\s+MFT Entry: \d+\s+VCN: [1-9])")))
        << split;

    expectSameAsSleuthKit(*volume_, suite().image);
}

TEST_F(NtfsDirectTest, ReadsTheBytesTheSleuthKitReads)
{
    const TskView tsk = sleuthKitView(suite().image);
    for (const auto& [key, data] : tsk.streams) {
        if (key.rfind("$", 0) == 0)
            continue;  // metafiles: $BadClus:$Bad is as large as the volume
        // Of the 60 similar streams, only the first and the last are read, to keep the number of
        // icat calls down.
        if (key.rfind("many.txt:", 0) == 0 && !key.ends_with("-0") && !key.ends_with("-59"))
            continue;  // alike; the first and the last do
        const size_t colon = key.rfind(':');
        const std::string expected = tskBytes(suite().image, data);
        // Checks that icat gave as many bytes as istat reported, so a short icat output cannot
        // pass as a match.
        ASSERT_EQ(expected.size(), data.size) << key;
        EXPECT_TRUE(readAll(lookup("/" + key.substr(0, colon)), key.substr(colon + 1)) == expected) << key;
    }
    const std::string large = tskBytes(suite().image, tsk.streams.at("a.txt:large"));
    EXPECT_EQ(readAll(lookup("/a.txt"), ""), "hello");
    EXPECT_TRUE(readAll(lookup("/compressed/c.txt"), "") == std::string(200000, 'c'));

    // Ranges, and a read that stops at a limit.
    const Entry a = lookup("/a.txt");
    struct Range {
        uint64_t offset;
        size_t length;
        size_t expected;
    };
    // Each case pairs a requested length with the bytes expected back. At 65530 the read crosses a
    // 64 KiB boundary; at 4 bytes before the 3 MiB end, 100 bytes yield only 4; at the end itself
    // the read yields nothing; and a zero length yields nothing.
    for (const Range range :
         {Range{65530, 10, 10}, {(3 << 20) - 4, 100, 4}, {3 << 20, 10, 0}, {1 << 20, 0, 0}}) {
        std::vector<unsigned char> out;
        std::string error;
        ASSERT_EQ(volume_->read(a.ref, "large", range.offset, range.length, out, error), ReadResult::Ok)
            << error;
        EXPECT_EQ(std::string(out.begin(), out.end()), large.substr(range.offset, range.expected))
            << range.offset;
    }
    std::vector<unsigned char> out;
    std::string error;
    // s65537 is one byte over the 65536 limit, so the reader returns exactly 65536 bytes and
    // reports them as Truncated.
    EXPECT_EQ(volume_->readAll(a.ref, "s65537", 65536, out, error), ReadResult::Truncated);
    EXPECT_EQ(out.size(), 65536u);
    EXPECT_EQ(volume_->readAll(a.ref, "missing", 100, out, error), ReadResult::Failed);
    // Asking for an absent stream fails, and the error names that stream.
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST_F(NtfsDirectTest, TellsWhatEachEntryIs)
{
    const Entry a = lookup("/a.txt");
    // The two names from the hard link count as two links on one record.
    EXPECT_EQ(a.linkCount, 2u);
    EXPECT_EQ(a.size, 5u);
    EXPECT_FALSE(a.isDirectory);
    // ntfs-3g set only the archive bit on a newly written file, so an exact match is expected.
    EXPECT_EQ(a.attributes, platform::AttrArchive);
    ASSERT_NE(findStream(a, "s65537"), nullptr);
    EXPECT_EQ(findStream(a, "s65537")->size, 65537u);
    EXPECT_EQ(findStream(a, "empty")->size, 0u);

    const Entry dir = lookup("/dir");
    EXPECT_TRUE(dir.isDirectory);
    EXPECT_EQ(dir.size, 0u);
    EXPECT_TRUE(dir.attributes & platform::AttrDirectory);
    EXPECT_EQ(lookup("/dir/hard.txt").ref, a.ref);

    EXPECT_TRUE(findStream(lookup("/compressed/c.txt"), "cs")->compressed);
    const Entry sparse = lookup("/sparse.txt");
    EXPECT_TRUE(findStream(sparse, "sparse")->sparse);
    // (5u << 20) + 3 matches the 5 MiB seek plus "END" in fill.
    EXPECT_EQ(findStream(sparse, "sparse")->size, (5u << 20) + 3);

    const Entry junction = lookup("/junction");
    EXPECT_TRUE(junction.isReparsePoint);
    EXPECT_TRUE(junction.attributes & platform::AttrReparsePoint);

    // The last write as ntfs-3g gave it while the volume was mounted is what istat reads too;
    // here checked against istat's time of the file (UTC, to the second).
    const std::string stat =
        shell("TZ=UTC istat " + shellQuoted(suite().image) + " " + std::to_string(a.ref.record));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        stat, m, std::regex(R"(File Modified:\s+(\d+)-(\d+)-(\d+) (\d+):(\d+):(\d+)\.(\d{7}))")))
        << stat;
    std::tm utc{};
    utc.tm_year = std::stoi(m[1]) - 1900, utc.tm_mon = std::stoi(m[2]) - 1, utc.tm_mday = std::stoi(m[3]);
    utc.tm_hour = std::stoi(m[4]), utc.tm_min = std::stoi(m[5]), utc.tm_sec = std::stoi(m[6]);
    // Unix seconds are shifted to the NTFS epoch and multiplied by 10^7 to give 100-ns ticks. The
    // seven-digit fraction is already in ticks, so ".1234567" adds 1234567.
    const uint64_t seconds = static_cast<uint64_t>(timegm(&utc)) + 11644473600ull;
    EXPECT_EQ(a.lastWriteTime, seconds * 10000000 + std::stoull(m[7]));
}

TEST_F(NtfsDirectTest, ListsEachFolderSortedWithoutMetafilesUnlessAsked)
{
    Entry root;
    std::string error;
    ASSERT_TRUE(volume_->root(root, error)) << error;
    EXPECT_EQ(root.name, "");
    ASSERT_NE(findStream(root, "rootstream"), nullptr);

    std::vector<Entry> entries;
    ASSERT_TRUE(volume_->list(root.ref, false, entries, error)) << error;
    std::vector<std::string> names;
    for (const Entry& entry : entries)
        names.push_back(entry.name);
    // The sort is byte-wise: 'G' (0x47) and 'L' come before 'a' (0x61), which is why the Unicode
    // name and "LONEX.txt" lead the expected list.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names, (std::vector<std::string>{Unicode, "LONEX.txt", "a.txt", "compressed", "dir", "junction",
                                               "level1", "many.txt", "other.txt", "sparse.txt"}));

    ASSERT_TRUE(volume_->list(root.ref, true, entries, error)) << error;
    std::set<std::string> shown;
    for (const Entry& entry : entries)
        if (entry.isMetafile)
            shown.insert(entry.name);
    for (const char* metafile : {"$MFT", "$MFTMirr", "$LogFile", "$Volume", "$BadClus", "$Extend", "$UpCase"})
        EXPECT_TRUE(shown.count(metafile)) << metafile;
    // The listing with metafiles must add nothing but the entries flagged as metafiles.
    EXPECT_EQ(entries.size(), names.size() + shown.size());
    const Entry extend = lookup("/$Extend");
    ASSERT_TRUE(volume_->list(extend.ref, true, entries, error)) << error;
    ASSERT_FALSE(entries.empty());
    for (const Entry& entry : entries)
        EXPECT_TRUE(entry.isMetafile) << entry.name;
    EXPECT_TRUE(lookup("/$Extend/$Reparse").isMetafile);
    ASSERT_TRUE(volume_->list(extend.ref, false, entries, error)) << error;
    // Everything in $Extend is a metafile, so without them its listing is empty.
    EXPECT_TRUE(entries.empty());
    // $BadClus:$Bad reports a size equal to the whole volume.
    EXPECT_EQ(findStream(lookup("/$BadClus"), "$Bad")->size, volume_->facts().size);
}

TEST_F(NtfsDirectTest, LooksUpPathsAsWindowsDoes)
{
    // Lookup ignores case, including in the two-letter and three-letter parts, yet the entry keeps
    // the name as stored.
    const Entry hard = lookup("/DIR/Hard.TXT");
    EXPECT_EQ(hard.name, "hard.txt");
    // A path without a leading slash is taken from the root too.
    EXPECT_EQ(lookup("dir/hard.txt").ref, hard.ref);
    EXPECT_EQ(lookup("/GRÜßE – 日本語 😀.TXT").name, Unicode);
    EXPECT_EQ(readAll(lookup("/" + deepFolder() + "/deep.txt"), "deep"), "deep stream");
    EXPECT_EQ(lookup("/").ref.record, 5u);

    Entry entry;
    std::string error;
    struct Miss {
        const char* path;
        const char* says;
    };
    // Each message names the first part of the path that fails: the missing folder, the deleted
    // file, a file used as a folder, or the junction, which is not followed.
    for (const Miss miss :
         {Miss{"/nothing/here", "Nicht gefunden: /nothing"},
          {"/gone.txt", "Nicht gefunden: /gone.txt"},
          {"/a.txt/x", "Kein Ordner: /a.txt"},
          {"/junction/Windows", "symbolische Verknüpfung, der nicht gefolgt wird: /junction"}}) {
        EXPECT_FALSE(volume_->lookup(miss.path, entry, error)) << miss.path;
        EXPECT_NE(error.find(miss.says), std::string::npos) << error;
    }

    // By reference: a stale sequence number is refused rather than read as another file.
    ASSERT_TRUE(volume_->entry(hard.ref, entry, error)) << error;
    // Opening by reference alone can give either of the two names a record has after a hard link.
    EXPECT_TRUE(entry.name == "a.txt" || entry.name == "hard.txt") << entry.name;
    EXPECT_EQ(entry.streams.size(), hard.streams.size());
    // The record is the same, but the sequence number is one higher, so the reader must refuse the
    // reference rather than return this record.
    EXPECT_FALSE(
        volume_->entry({hard.ref.record, static_cast<uint16_t>(hard.ref.sequence + 1)}, entry, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(NtfsDirectTest, TellsTheVolumesFacts)
{
    const std::string stat = shell("fsstat " + shellQuoted(suite().image));
    std::smatch serial;
    ASSERT_TRUE(std::regex_search(stat, serial, std::regex("Volume Serial Number: ([0-9A-F]+)"))) << stat;
    const VolumeFacts& facts = volume_->facts();
    // fsstat prints the serial number in hex, so it is parsed with base 16.
    EXPECT_EQ(facts.serialNumber, std::stoull(serial[1], nullptr, 16));
    EXPECT_NE(stat.find("Cluster Size: " + std::to_string(facts.clusterSize)), std::string::npos);
    EXPECT_NE(stat.find("Sector Size: " + std::to_string(facts.sectorSize)), std::string::npos);
    EXPECT_EQ(facts.majorVersion, 3);
    EXPECT_GT(facts.size, 20u << 20);
    EXPECT_FALSE(volume_->state().anyWarning());
    EXPECT_TRUE(stateWarnings(volume_->state()).empty());
}

// The engine's text of an NTFS name keeps lone surrogates (as Text.h spells them), and every name
// a listing gives leads back to its file and stream. ntfs-3g cannot write such names, so they
// are put into a copy: "X" of "LONEX.txt" and of its stream "sX" becomes U+D800 (in the file's
// record and in the root's index), "YZ" of "tYZ" the lone U+DCC3 U+DCA9, whose bytes C3 A9 are
// also the UTF-8 of "é".
TEST_F(NtfsDirectTest, NamesWithLoneSurrogatesLeadBackToTheirObjects)
{
    const std::string copy = copyOfImage("lone.img");
    // "LONEX.txt" occurs twice, in the file's record and in the root's index. "sX" and "tYZ" each
    // occur once, in their record.
    ASSERT_EQ(replaceAll(copy, utf16le(u"LONEX.txt"), utf16le(u"LONE\xD800.txt")), 2);
    ASSERT_EQ(replaceAll(copy, utf16le(u"sX"), utf16le(u"s\xD800")), 1);
    ASSERT_EQ(replaceAll(copy, utf16le(u"tYZ"), utf16le(u"t\xDCC3\xDCA9")), 1);
    const auto volume = openWhole(copy);
    ASSERT_TRUE(volume);
    // Replacing volume_ points the lookup and readAll helpers at the damaged copy.
    volume_ = volume;

    // U+D800 appears in the name as the three bytes ED A0 80, its generalized UTF-8 form.
    const std::string lone = "LONE\xED\xA0\x80.txt";
    std::vector<Entry> entries;
    std::string error;
    Entry root;
    ASSERT_TRUE(volume->root(root, error));
    ASSERT_TRUE(volume->list(root.ref, false, entries, error)) << error;
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) { return entry.name == lone; });
    ASSERT_NE(found, entries.end());
    ASSERT_EQ(found->streams.size(), 1u);
    EXPECT_EQ(found->streams[0].name, "s\xED\xA0\x80");
    EXPECT_EQ(lookup("/" + lone).ref, found->ref);
    EXPECT_EQ(readAll(*found, found->streams[0].name), "lone surrogate");

    const Entry other = lookup("/other.txt");
    ASSERT_EQ(other.streams.size(), 1u);
    // The two lone low surrogates come back as the raw bytes C3 A9, the same bytes as "é" in
    // UTF-8, and that name still leads readAll to the stream.
    EXPECT_EQ(other.streams[0].name, "t\xC3\xA9");
    EXPECT_EQ(readAll(other, other.streams[0].name), "escaped bytes");
}

TEST_F(NtfsDirectTest, LeavesTheImageAsItWas)
{
    // Reads up to 1 MiB of every stream of every non-metafile. The results are ignored, because
    // only the unchanged image is checked.
    for (const Walked& walked : walkAll(*volume_))
        for (const Stream& stream : walked.entry.streams)
            if (!walked.entry.isMetafile) {
                std::vector<unsigned char> out;
                std::string error;
                volume_->readAll(walked.entry.ref, stream.name, 1 << 20, out, error);
            }
    // Releasing the volume first means the checksum is taken with the image closed.
    volume_.reset();
    EXPECT_EQ(checksum(suite().image), suite().sum);
}

// A scan walks on one thread while the window reads a stream on another.
TEST_F(NtfsDirectTest, ListsAndReadsOnTwoThreadsAtOnce)
{
    const Entry a = lookup("/a.txt");
    // Reading "large" on this thread, before the other thread starts, gives the expected bytes to
    // compare against.
    const std::string large = readAll(a, "large");
    const std::map<std::string, TskData> streams = readerView(walkAll(*volume_)).streams;
    std::atomic<bool> walking = true;
    std::atomic<int> wrongReads = 0, reads = 0;
    std::thread reader([&] {
        // The 70001-byte stride wraps modulo the stream size, so offsets land unaligned all over
        // the stream. Near the end, the read and substr both come up short in the same way.
        for (uint64_t offset = 0; walking; offset = (offset + 70001) % large.size(), ++reads) {
            std::vector<unsigned char> out;
            std::string error;
            if (volume_->read(a.ref, "large", offset, 4096, out, error) != ReadResult::Ok
                || std::string(out.begin(), out.end()) != large.substr(offset, 4096))
                ++wrongReads;
        }
    });
    // Until both have had their turns, a few times.
    for (int round = 0; round < 4 || (reads < 20 && round < 2000); ++round) {
        // Walks at least 4 times and keeps going, up to 2000 rounds, until the reader thread has
        // done 20 reads, so the two actually overlap.
        const auto again = readerView(walkAll(*volume_)).streams;
        // Each walk must list the same stream names with the same sizes as the walk made before
        // the reader thread started.
        EXPECT_TRUE(std::equal(again.begin(), again.end(), streams.begin(), streams.end(),
                               [](const auto& x, const auto& y) {
                                   return x.first == y.first && x.second.size == y.second.size;
                               }));
    }
    // Clearing the flag ends the reader's loop, and join waits for it before the counts are read.
    walking = false;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(wrongReads, 0);
}

// ---- Odd and damaged volumes ----

TEST_F(NtfsDirectTest, ReadsAVolumeWhoseMirrorIsStaleFromTheMft)
{
    // Windows brings $MFTMirr up to date after $MFT; here record 0's log sequence number differs.
    const std::string copy = copyOfImage("mirror.img");
    const Layout layout = layoutOf(copy);
    // The log sequence number sits 8 bytes into record 0 of the mirror. Flipping its first byte
    // makes the mirror differ from $MFT in that one field.
    std::string lsn = readFile(copy).substr(layout.mirror + 8, 8);
    lsn[0] = static_cast<char>(lsn[0] ^ 0xFF);
    writeAt(copy, layout.mirror + 8, lsn);
    int status = 0;
    // ntfsinfo's refusal confirms that the change counts as a mirror mismatch.
    const std::string refusal = shell("ntfsinfo -m " + shellQuoted(copy), &status, true);
    ASSERT_NE(refusal.find("$MFTMirr does not match $MFT"), std::string::npos) << refusal;

    const std::string before = checksum(copy);
    const auto volume = openWhole(copy);
    ASSERT_TRUE(volume);
    // The reader opens anyway, notes the rebuild and gives exactly one warning for it.
    EXPECT_TRUE(volume->state().mirrorRebuilt);
    EXPECT_EQ(stateWarnings(volume->state()).size(), 1u);
    expectSameAsSleuthKit(*volume, copy);
    // The rebuild is not written back, so the copy's bytes are unchanged.
    EXPECT_EQ(checksum(copy), before);
}

TEST_F(NtfsDirectTest, TellsWhenTheListingMayBeOutOfDate)
{
    // Dirty: the flag in $Volume's $VOLUME_INFORMATION, in $MFT and its mirror.
    const std::string dirty = copyOfImage("dirty.img");
    const Layout layout = layoutOf(dirty);
    for (const uint64_t records : {layout.mft, layout.mirror}) {
        // Record 3 is changed in both $MFT and the mirror, so the two copies still agree.
        const uint64_t record = records + 3 * layout.recordSize;
        const std::string data = readFile(dirty).substr(record, layout.recordSize);
        ASSERT_EQ(data.substr(0, 4), "FILE");
        // The first attribute's offset is at 0x14 of the record. The loop steps by each
        // attribute's length at +4 until it reaches type 0x70.
        size_t at = little(data, 0x14, 2);
        while (at + 8 < data.size() && little(data, at, 4) != 0x70)
            at += little(data, at + 4, 4);
        ASSERT_EQ(little(data, at, 4), 0x70u);
        // The attribute's value starts at the offset stored at +0x14, and the flags lie 10 bytes
        // into the value.
        const uint64_t flags = record + at + little(data, at + 0x14, 2) + 10;
        // The image is read again on each pass, so the second change does not undo the first.
        // ORing with 1 sets the low bit and keeps the others.
        writeAt(dirty, flags, std::string{static_cast<char>(readFile(dirty)[flags] | 1)});
    }
    // ntfsinfo's verdict confirms that the volume is now scheduled for a check.
    const std::string verdict = shell("ntfsinfo -m " + shellQuoted(dirty), nullptr, true);
    ASSERT_NE(verdict.find("scheduled for check"), std::string::npos) << verdict;
    auto volume = openWhole(dirty);
    ASSERT_TRUE(volume);
    EXPECT_TRUE(volume->state().dirty);
    EXPECT_FALSE(volume->state().hibernated);

    // Hibernated: Windows' hiberfil.sys, starting with "hibr".
    const std::string hibernated = suite().temp->path("hibernated");
    std::filesystem::create_directories(hibernated);
    NtfsVolume written(hibernated);
    ASSERT_TRUE(written.mounted()) << written.whyNot();
    // The file is 8192 bytes: "hibr" followed by zeros.
    written.write("hiberfil.sys", "hibr" + std::string(8188, '\0'));
    written.unmount();
    // fusermount runs only if the mount succeeds. The check below expects ntfs-3g to refuse with
    // its hibernation message.
    const std::string mount =
        shell("ntfs-3g " + shellQuoted(written.image()) + " " + shellQuoted(written.root())
                  + " && fusermount -u " + shellQuoted(written.root()),
              nullptr, true);
    ASSERT_NE(mount.find("Windows is hibernated"), std::string::npos) << mount;
    volume = openWhole(written.image());
    ASSERT_TRUE(volume);
    EXPECT_TRUE(volume->state().hibernated);
    // The hibernation volume is a fresh one, so it has no dirty flag and its journal is clean.
    EXPECT_FALSE(volume->state().dirty);
    EXPECT_FALSE(volume->state().journalNotClean);
}

TEST_F(NtfsDirectTest, DamagedRecordsGiveErrorsNotCrashes)
{
    const Layout layout = layoutOf(suite().image);
    // Random bytes over the user files' records: the volume opens, the root lists every entry,
    // each saying why it cannot be read.
    const std::string users = copyOfImage("users.img");
    {
        const std::string data = readFile(users);
        // Only records that start with "FILE" and whose number at 0x2C is at least 64 are
        // overwritten, so the low-numbered records stay intact and the volume still opens. Each
        // record's random bytes are seeded with its offset.
        for (size_t at = 0; at + layout.recordSize <= data.size(); at += layout.recordSize)
            if (data.compare(at, 4, "FILE") == 0 && little(data, at + 0x2C, 4) >= 64)
                writeAt(users, at, randomBytes(layout.recordSize, static_cast<unsigned>(at)));
    }
    {
        const auto volume = openWhole(users);
        ASSERT_TRUE(volume);
        Entry root;
        std::string error;
        ASSERT_TRUE(volume->root(root, error)) << error;
        std::vector<Entry> entries;
        ASSERT_TRUE(volume->list(root.ref, false, entries, error)) << error;
        ASSERT_FALSE(entries.empty());
        for (const Entry& entry : entries) {
            // Every entry the root still indexes carries its own error instead of breaking the
            // listing.
            EXPECT_FALSE(entry.error.empty()) << entry.name;
            std::vector<unsigned char> out;
            EXPECT_EQ(volume->readAll(entry.ref, "", 1 << 20, out, error), ReadResult::Failed);
        }
    }
    // Random bytes over the first records, the mirror too: the volume does not open, and the
    // error says the library's reason.
    const std::string system = copyOfImage("system.img");
    // Overwrites 16 records at the start of $MFT and 4 at the mirror, so neither copy can be used
    // to open the volume.
    writeAt(system, layout.mft, randomBytes(16 * layout.recordSize, 1));
    writeAt(system, layout.mirror, randomBytes(4 * layout.recordSize, 2));
    std::string error;
    EXPECT_FALSE(Volume::open({system}, error));
    EXPECT_NE(error.find("system.img"), std::string::npos) << error;
    // The error names the file and has text after ": ", which is the library's reason.
    EXPECT_GT(error.size(), error.find(": ") + 2) << error;
}

// ---- Finding the volumes of a file ----

class NtfsVolumesOfAFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"mkntfs", "sfdisk"})
            if (!haveTool(tool))
                GTEST_SKIP() << tool << " is not installed (Debian packages ntfs-3g and fdisk)";
        // An 8 MiB image formatted with mkntfs and labelled "Partition"; disk() copies it into
        // partitions.
        volume_ = temp_.path("volume.img");
        int status = 0;
        shell("truncate -s 8M " + shellQuoted(volume_) + " && mkntfs -F -q -f -L Partition "
                  + shellQuoted(volume_),
              &status);
        ASSERT_EQ(status, 0);
    }
    // A disk with the partition table `script` (sfdisk's input), the volume written into
    // partition `into`; sfdisk's own view of the table as JSON.
    std::string disk(const std::string& name, const std::string& script, int into, std::string& table)
    {
        // Makes a 24 MiB image, lets sfdisk write the table, then reads the partition starts from
        // sfdisk's JSON.
        const std::string path = temp_.path(name);
        int status = 0;
        shell("truncate -s 24M " + shellQuoted(path), &status);
        shell("printf " + shellQuoted(script) + " | sfdisk -q " + shellQuoted(path), &status, true);
        EXPECT_EQ(status, 0) << script;
        table = shell("sfdisk --json " + shellQuoted(path));
        // Captures the trailing partition number from each node name and that partition's start
        // sector.
        const std::regex entry("\"node\": \"[^\"]*?(\\d+)\",\\s*\"start\": (\\d+)");
        for (std::sregex_iterator it(table.begin(), table.end(), entry), end; it != end; ++it)
            if (std::stoi((*it)[1]) == into)
                writeAt(path, std::stoull((*it)[2]) * 512, readFile(volume_));
        return path;
    }
    static uint64_t startOf(const std::string& table, int number)
    {
        std::smatch m;
        const std::regex entry("\"node\": \"[^\"]*?" + std::to_string(number) + "\",\\s*\"start\": (\\d+)");
        // Returns 0 when the partition is not in the table.
        return std::regex_search(table, m, entry) ? std::stoull(m[1]) * 512 : 0;
    }

    TempTree temp_;
    std::string volume_;
};

TEST_F(NtfsVolumesOfAFileTest, FindsTheVolumeInAWholeFileOrAPartition)
{
    struct Case {
        const char* name;
        const char* script;
        int partition;
    };
    // Each NTFS partition is 16384 sectors, or 8 MiB, the same size as the volume. In the logical
    // case, the two entries inside the extended partition become 5 and 6, and the volume goes into
    // 6.
    const Case cases[] = {
        {"mbr-primary", "label: dos\nstart=2048, size=4096, type=83\nstart=8192, size=16384, type=7\n", 2},
        {"mbr-logical",
         "label: dos\nstart=2048, size=2048, type=83\nstart=4096, type=5\nstart=6144, size=2048, type=83\n"
         "start=10240, size=16384, type=7\n",
         6},
        {"gpt",
         "label: gpt\nstart=2048, size=2048, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4\n"
         "start=4096, size=16384, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n",
         2},
    };
    for (const Case& test : cases) {
        std::string table;
        const std::string path = disk(test.name, test.script, test.partition, table);
        std::vector<VolumeLocation> volumes;
        std::string error;
        ASSERT_TRUE(findVolumes(path, volumes, error)) << test.name << ": " << error;
        ASSERT_EQ(volumes.size(), 1u) << test.name;
        EXPECT_EQ(volumes[0].partition, test.partition) << test.name;
        // The offset must equal sfdisk's own start for that partition, in bytes.
        EXPECT_EQ(volumes[0].offset, startOf(table, test.partition)) << test.name << table;
        EXPECT_EQ(volumes[0].length, 16384u * 512) << test.name;
        // Opening the volume and listing the root must leave the disk image unchanged.
        const std::string before = checksum(path);
        const auto volume = Volume::open(volumes[0], error);
        ASSERT_TRUE(volume) << test.name << ": " << error;
        EXPECT_EQ(volume->facts().label, "Partition");
        Entry root;
        EXPECT_TRUE(volume->root(root, error)) << error;
        EXPECT_EQ(checksum(path), before);
    }

    std::vector<VolumeLocation> volumes;
    std::string error;
    ASSERT_TRUE(findVolumes(volume_, volumes, error)) << error;
    ASSERT_EQ(volumes.size(), 1u);
    // A bare volume is reported as partition 0 at offset 0.
    EXPECT_EQ(volumes[0].partition, 0);
    EXPECT_EQ(volumes[0].offset, 0u);
}

TEST_F(NtfsVolumesOfAFileTest, SaysWhyAFileHoldsNone)
{
    std::string table;
    const std::string linuxOnly =
        disk("linux-only", "label: dos\nstart=2048, size=8192, type=83\n", 0, table);
    const std::string noise = temp_.file("noise.img", randomBytes(1 << 20, 5));
    // The first 4 MiB of the 8 MiB volume, so the boot sector is present but the volume is cut
    // short.
    const std::string truncated = temp_.file("truncated.img", readFile(volume_).substr(0, 4 << 20));
    const std::string folder = temp_.folder("folder");
    const std::string unreadable = temp_.file("unreadable.img", readFile(volume_));
    // Mode 0; the test reads it as an unprivileged user, because a privileged one could still read
    // it.
    chmod(unreadable.c_str(), 0);
    chmod(temp_.root().c_str(), 0755);  // so that the user of an unprivileged test reaches it

    struct Case {
        std::string path;
        std::string says;
    };
    const Case cases[] = {
        {temp_.path("missing.img"), "Nicht gefunden: " + temp_.path("missing.img")},
        {folder, folder + " ist ein Ordner"},
        {noise, noise + " ist kein NTFS-Laufwerk und hat keine Partitionstabelle"},
        {linuxOnly, linuxOnly + " hat keine NTFS-Partition"},
        {truncated, truncated + " ist abgeschnitten"},
        {unreadable, "Keine Berechtigung, " + unreadable + " zu lesen"},
    };
    for (const Case& test : cases) {
        std::vector<VolumeLocation> volumes;
        std::string error;
        {
            // Privileges are dropped only for the unreadable file, and only inside this block, so
            // the checks below run as before.
            std::optional<Unprivileged> asNobody;
            if (test.path == unreadable)
                asNobody.emplace();
            EXPECT_FALSE(findVolumes(test.path, volumes, error)) << test.path;
        }
        EXPECT_NE(error.find(test.says), std::string::npos) << error;
        // A failure must leave no partial list of volumes behind.
        EXPECT_TRUE(volumes.empty());
    }
    std::string error;
    // Volume::open refuses these two files with the same reasons that findVolumes gives.
    EXPECT_FALSE(Volume::open({truncated}, error));
    EXPECT_NE(error.find("ist abgeschnitten"), std::string::npos) << error;
    EXPECT_FALSE(Volume::open({noise}, error));
    EXPECT_NE(error.find("kein NTFS-Laufwerk"), std::string::npos) << error;
}

}  // namespace
