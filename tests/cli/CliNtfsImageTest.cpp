// The real qenads-cli reading NTFS image files directly: volumes made with mkntfs and written
// through ntfs-3g, scanned, dumped and extracted, and checked against The Sleuth Kit (fls, istat,
// icat), an independent NTFS reader. The image must be the same byte for byte afterwards.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliProcess.h"
#include "tests/support/MiniJson.h"
#include "tests/support/NtfsVolume.h"
#include "tests/support/Shell.h"
#include "tests/support/TabFields.h"

namespace {

using clitest::RunResult;
using clitest::TempTree;

// Builds one NTFS image for the whole suite with mkntfs and ntfs-3g, then runs qenads-cli against
// it. The image holds named streams, a stream on a folder, a name ending in "@5", a file marked
// hidden, a needle placed across a read boundary, and a file with no stream. SetUpTestSuite writes
// the image and records its checksum; each test reads the shared state through suite(), and
// TearDownTestSuite checksums the image again, so any run that wrote to it fails. Results are
// compared with fls, istat and icat. zoneText is the Zone.Identifier whose HostUrl the path test
// reads back.
const std::string zoneText = "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.org/setup.exe\r\n";

// The named streams The Sleuth Kit lists ("Users/Me/setup.exe:big" → its address "67-128-4"),
// metafiles and deleted entries left out.
std::map<std::string, std::string> sleuthKitStreams(const std::string& image,
                                                    const std::string& offsetSectors = "")
{
    std::map<std::string, std::string> streams;
    // -r recurses and -p prints full paths. With an offset, -o tells fls in how many sectors the
    // volume starts, as the partition test does for the last partition.
    const std::string listing =
        shell("fls -r -p " + (offsetSectors.empty() ? "" : "-o " + offsetSectors + " ") + shellQuoted(image));
    // Capture 1 is the address and capture 2 is the path. A line with anything else between the
    // type and the address, such as a deletion mark, does not match and is skipped.
    const std::regex line(R"(^[-a-z]/[-a-z] (\d+-\d+-\d+):\t(.*)$)");
    std::istringstream in(listing);
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line))
            continue;
        const std::string path = m[2];
        const size_t slash = path.rfind('/');
        // The last path component is used; with no slash it is the whole path.
        const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        // "dir/.:stream" is the folder's own "." entry again.
        if (name.find(':') != std::string::npos && path[0] != '$' && !name.starts_with(".:"))
            streams[path] = m[1];
    }
    return streams;
}

// All state is static and sits in suite(), so the one image built in SetUpTestSuite serves every
// test, and TearDownTestSuite can check it after they have all run.
class CliNtfsImage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The tools are checked before any volume is made. One missing tool sets whyNot, and SetUp
        // then skips every test with that reason.
        for (const char* tool : {"fls", "istat", "icat", "sfdisk"})
            if (shell(std::string("command -v ") + tool).empty()) {
                suite().whyNot = std::string(tool) + " is not installed (Debian packages sleuthkit, fdisk)";
                return;
            }
        // The volume and its image live in this temporary tree, which is also where run() writes
        // the program's output files.
        suite().temp = std::make_unique<TempTree>();
        NtfsVolume volume(suite().temp->base());
        // When mounting fails, its reason becomes the skip reason. image stays empty, so
        // TearDownTestSuite does not checksum anything.
        if (!volume.mounted()) {
            suite().whyNot = volume.whyNot();
            return;
        }
        volume.write("a.txt", "hello");
        volume.write("a.txt:Zone.Identifier", zoneText);
        std::filesystem::create_directories(volume.path("Users/Me"));
        volume.write("Users/Me/setup.exe", "MZ setup");
        volume.write("Users/Me/setup.exe:Zone.Identifier", zoneText);
        // 1 << 20 = 1,048,576 bytes; the dump check later expects "1.048.576 Bytes" on stderr for
        // this stream.
        volume.write("Users/Me/setup.exe:big", randomBytes(1 << 20, 7));
        std::filesystem::create_directories(volume.path("dir"));
        // A stream on a folder. It appears as "dir:dirstream" in fls and as "dir/" in the
        // program's listings.
        volume.write("dir:dirstream", "on a folder");
        // A name that looks like the "@offset" part of an image path; the path test dumps it to
        // show it is not parsed as an offset.
        volume.write("name@5", "at");
        volume.write("name@5:s", "a name that looks like an offset");
        // Across the border of the 1 MiB pieces the content is read in.
        volume.write("needle.txt", std::string((3 << 20) - 3, 'h') + "NEEDLE" + std::string(1000, 'h'));
        // Each of these files gets a stream ":s" so that it is listed; plain.txt gets none and is
        // missing from every expected listing.
        volume.write("needle.txt:s", "1");
        volume.write("other.txt", "nothing to find");
        volume.write("other.txt:s", "2");
        volume.write("hidden.txt", "h");
        volume.write("hidden.txt:s", "3");
        // Sets the NTFS attribute word through ntfs-3g's xattr. The --no-hidden case then drops
        // hidden.txt from the listing.
        setxattr(volume.path("hidden.txt").c_str(), "system.ntfs_attrib_be", "\x00\x00\x00\x22", 4, 0);
        volume.write("plain.txt", "no streams");
        // Unmounting first puts every write into the image file before the checksum is taken.
        volume.unmount();
        suite().image = volume.image();
        suite().sum = checksum(suite().image);
    }
    static void TearDownTestSuite()
    {
        // An empty image means setup stopped early and there is nothing to compare against.
        if (!suite().image.empty()) {
            EXPECT_EQ(checksum(suite().image), suite().sum) << "a run changed the image";
        }
        // Removes the temporary tree, and with it the image.
        suite().temp.reset();
    }
    void SetUp() override
    {
        if (!suite().whyNot.empty())
            GTEST_SKIP() << suite().whyNot;
    }

    // Runs without extra environment, so messages come out in German as the expected texts
    // require.
    static RunResult run(const std::vector<std::string>& args) { return suite().temp->run(args); }
    // The hits of a --json run, by path inside the volume.
    static std::map<std::string, minijson::Value> jsonHits(const RunResult& r)
    {
        std::map<std::string, minijson::Value> hits;
        for (const std::string& line : r.outLines()) {
            std::optional<minijson::Value> hit = minijson::parse(line);
            EXPECT_TRUE(hit) << line;
            if (hit)
                hits[(*hit)["pathInVolume"].text] = *hit;
        }
        return hits;
    }
    // "@0" is the byte offset of the volume and "//" separates the image from the path inside it.
    // For example, root() + "a.txt" gives "<image>@0//a.txt".
    static std::string root() { return suite().image + "@0//"; }

    static SuiteImage<TempTree>& suite()
    {
        // A function-local static, built on the first call and shared by the suite hooks and every
        // test.
        static SuiteImage<TempTree> image;
        return image;
    }
};

TEST_F(CliNtfsImage, FindsTheStreamsTheSleuthKitFindsWithTheirBytes)
{
    const RunResult r = run({"--json", suite().image});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, int64_t> ours;
    std::map<std::string, std::string> records;
    for (const auto& [inside, hit] : jsonHits(r)) {
        // pathInVolume starts with "/" and ends in "/" for folders. Both are stripped so "/dir/"
        // becomes "dir", matching fls's "dir:dirstream".
        std::string path = inside.substr(1);
        if (!path.empty() && path.back() == '/')
            path.pop_back();
        for (const minijson::Value& stream : hit["streams"].items) {
            // Keys look like "Users/Me/setup.exe:big", the same form sleuthKitStreams uses, so the
            // two maps can be compared whole.
            ours[path + ":" + stream["name"].text] = stream["size"].integer();
            records[path + ":" + stream["name"].text] = hit["mftRecord"].text;
        }
    }
    std::map<std::string, int64_t> theirs;
    for (const auto& [name, address] : sleuthKitStreams(suite().image)) {
        const std::string bytes = shell("icat " + shellQuoted(suite().image) + " " + address);
        theirs[name] = static_cast<int64_t>(bytes.size());
        // The MFT record is the first number of the fls address: "67-128-4" gives "67".
        EXPECT_EQ(records[name], address.substr(0, address.find('-'))) << name;
        const size_t colon = name.rfind(':');
        // Splits at the last colon, so "name@5:s" gives the path "name@5" and the stream "s".
        // "--output -" sends the bytes to stdout for comparison with icat.
        const RunResult extracted = run({"--extract", root() + name.substr(0, colon), "--stream",
                                         name.substr(colon + 1), "--output", "-"});
        EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
        EXPECT_TRUE(extracted.out == bytes) << name << ": the bytes differ from icat's";
    }
    EXPECT_EQ(ours, theirs);
    // Eight named streams: two Zone.Identifier, big, dirstream, and the four ":s" streams.
    EXPECT_EQ(theirs.size(), 8u);

    // The dump and a saved file hold the same bytes.
    const std::string big = shell("icat " + shellQuoted(suite().image) + " "
                                  + sleuthKitStreams(suite().image)["Users/Me/setup.exe:big"]);
    // The path is given in another letter case and the stream in its "name:type" form; both must
    // still find the 1 MiB stream. Its size goes to stderr with dots as thousands separators.
    const RunResult dump = run({"--dump", root() + "users/me/SETUP.EXE", "--stream", ":big:$DATA"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_EQ(dump.err, "1.048.576 Bytes\n");
    const std::string saved = suite().temp->base() + "/big.bin";
    const RunResult save =
        run({"--extract", root() + "Users/Me/setup.exe", "--stream", "big", "--output", saved});
    EXPECT_EQ(save.exitCode, 0) << save.err;
    EXPECT_TRUE(clitest::readWholeFile(saved) == big);
    // Never over the image itself.
    const RunResult overImage = run({"--extract", root() + "a.txt", "--stream", "Zone.Identifier", "--output",
                                     suite().image, "--overwrite"});
    EXPECT_EQ(overImage.exitCode, 2);
}

TEST_F(CliNtfsImage, PathsNameTheImageTheOffsetAndThePathInside)
{
    // Given by a path with ".." and a doubled separator, the image is named by its absolute path.
    const std::string dir = std::filesystem::path(suite().image).parent_path().string();
    // Yields "<dir>/../<dir name>//volume.img", which names the same file; the listing must still
    // show root()'s absolute form.
    const std::string indirect =
        dir + "/../" + std::filesystem::path(dir).filename().string() + "//volume.img";
    const RunResult r = run({indirect});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> paths;
    for (const std::string& line : r.outLines())
        paths.insert(tabFields(line)[0]);
    EXPECT_EQ(paths, (std::set<std::string>{root() + "a.txt", root() + "dir/", root() + "hidden.txt",
                                            root() + "name@5", root() + "needle.txt", root() + "other.txt",
                                            root() + "Users/Me/setup.exe"}));

    // A path as listed leads back to its object, a name ending in "@5" included.
    const RunResult dump = run({"--dump", root() + "name@5", "--stream", "s"});
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    // 32 is the length of "a name that looks like an offset".
    EXPECT_EQ(dump.err, "32 Bytes\n");

    // The second argument is a folder inside the image, given in another letter case. Only
    // setup.exe below it has streams, so there is one hit.
    const RunResult json = run({"--json", suite().image, "/USERS/me"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const std::map<std::string, minijson::Value> hits = jsonHits(json);
    ASSERT_EQ(hits.size(), 1u) << json.out;
    const minijson::Value& hit = hits.begin()->second;
    EXPECT_EQ(hit["path"].text, root() + "Users/Me/setup.exe");
    EXPECT_EQ(hit["pathInVolume"].text, "/Users/Me/setup.exe");
    EXPECT_EQ(hit["volume"]["path"].text, suite().image);
    // A bare image is reported with offset 0 and partition 0.
    EXPECT_EQ(hit["volume"]["offset"].text, "0");
    EXPECT_EQ(hit["volume"]["partition"].text, "0");
    EXPECT_EQ(hit["volume"]["kind"].text, "image");
    EXPECT_EQ(hit["mftSequence"].kind, minijson::Value::Kind::Number);
    EXPECT_EQ(hit["origin"]["hostUrl"].text, "https://example.org/setup.exe");
    // The same folder in the path form.
    EXPECT_EQ(run({"--json", root() + "Users/Me"}).out, json.out);
}

TEST_F(CliNtfsImage, FiltersWorkOnTheVolumeAsOnFolders)
{
    const auto listed = [](const RunResult& r) {
        std::set<std::string> names;
        for (const std::string& line : r.outLines())
            names.insert(tabFields(line)[0].substr(root().size()));
        return names;
    };
    struct Case {
        std::vector<std::string> options;
        std::set<std::string> names;
    };
    // "dir/" is listed under every case. For --min-size 6, a.txt (5 bytes), name@5 (2) and
    // hidden.txt (1) drop out, while other.txt (15) and setup.exe (8) stay. --no-recurse leaves
    // out Users/Me/setup.exe.
    const Case cases[] = {
        {{"--contains", "needle"}, {"dir/", "needle.txt"}},
        {{"--contains", "needle", "--contains-case"}, {"dir/"}},
        {{"--include", "*.exe"}, {"dir/", "Users/Me/setup.exe"}},
        {{"--no-hidden"}, {"a.txt", "dir/", "name@5", "needle.txt", "other.txt", "Users/Me/setup.exe"}},
        {{"--min-size", "6"}, {"dir/", "needle.txt", "other.txt", "Users/Me/setup.exe"}},
        {{"--no-recurse"}, {"a.txt", "dir/", "hidden.txt", "name@5", "needle.txt", "other.txt"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(suite().image);
        const RunResult r = run(args);
        EXPECT_EQ(listed(r), c.names) << c.options[0] << r.err;
    }
}

TEST_F(CliNtfsImage, ChangesAreRefusedWithANotice)
{
    // Both a.txt and setup.exe carry a Zone.Identifier, hence "nicht entfernt: 2" and status 2.
    const RunResult r = run({"--remove-zone-identifier", suite().image});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(
        r.err.find("Zone.Identifier nicht entfernt: " + root()
                   + "a.txt: Dieses Laufwerk wird über sein "
                     "Gerät gelesen und ist hier schreibgeschützt; in ein Abbild oder Gerät wird nie etwas "
                     "geschrieben."),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Zone.Identifier entfernt: 0, nicht entfernt: 2"), std::string::npos) << r.err;
}

TEST_F(CliNtfsImage, SaysOncePerVolumeThatTheListingMayBeOutOfDate)
{
    // Windows left hibernated on it, as ntfs-3g itself sees it.
    const std::string folder = suite().temp->base() + "/hibernated";
    std::filesystem::create_directories(folder);
    NtfsVolume written(folder);
    ASSERT_TRUE(written.mounted()) << written.whyNot();
    // 4 + 8188 = 8192 bytes starting with "hibr".
    written.write("hiberfil.sys", "hibr" + std::string(8188, '\0'));
    written.write("a.txt:Zone.Identifier", zoneText);
    written.write("b.txt:Zone.Identifier", zoneText);
    written.unmount();
    // Mounting it again with ntfs-3g proves the image counts as hibernated. fusermount follows in
    // case the mount did succeed.
    const std::string verdict =
        shell("ntfs-3g " + shellQuoted(written.image()) + " " + shellQuoted(written.root())
              + " 2>&1; fusermount -u " + shellQuoted(written.root()));
    ASSERT_NE(verdict.find("Windows is hibernated"), std::string::npos) << verdict;

    const RunResult r = run({written.image()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Two entries: a.txt and b.txt with their Zone.Identifier.
    EXPECT_EQ(r.outLines().size(), 2u);
    const std::string warning = "qenads-cli: " + written.image()
                                + "@0/: Windows ist auf diesem Laufwerk im Ruhezustand oder per Schnellstart "
                                  "beendet; was hier steht, kann veraltet sein\n";
    const size_t at = r.err.find(warning);
    EXPECT_NE(at, std::string::npos) << r.err;
    // Searching again from just past the first match must find nothing, so the warning appears
    // once per volume.
    EXPECT_EQ(r.err.find(warning, at + 1), std::string::npos) << "told more than once: " << r.err;
    EXPECT_EQ(run({suite().image}).err.find("veraltet"), std::string::npos);
}

TEST_F(CliNtfsImage, SystemFilesOnlyWhenAskedAndTheBadClusterStreamNeverRead)
{
    const RunResult plain = run({suite().image});
    // Without --ntfs-system-files, no "$" name appears in the output.
    EXPECT_EQ(plain.out.find("$"), std::string::npos) << plain.out;

    const RunResult r = run({"--json", "--ntfs-system-files", suite().image});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::map<std::string, minijson::Value> hits = jsonHits(r);
    ASSERT_TRUE(hits.count("/$BadClus")) << r.out;
    // MFT entry 8 is $BadClus in NTFS; istat describes it independently.
    const std::string istat = shell("istat " + shellQuoted(suite().image) + " 8");
    std::smatch m;
    // Takes the size from istat's line for the non-resident "$Bad" attribute.
    ASSERT_TRUE(std::regex_search(istat, m, std::regex(R"(Name: \$Bad\s+Non-Resident[^\n]*?size: (\d+))")))
        << istat;
    EXPECT_EQ(hits.at("/$BadClus")["streams"].items.at(0)["size"].text, m[1].str());
    EXPECT_TRUE(hits.count("/$Secure")) << r.out;
    // The summary counts the metafiles and what $Extend holds among the files looked at.
    EXPECT_NE(r.err.find("durchsucht: "), std::string::npos);
}

TEST_F(CliNtfsImage, VolumesInPartitionsOfAWholeDisk)
{
    struct Case {
        const char* name;
        const char* script;
        std::map<int, uint64_t> ntfs;  // partition number, first sector
    };
    // MBR: a non-NTFS partition at sector 2048, then type-7 partitions at 4096 and 53248, each
    // 49152 sectors. The GPT disk has one of each.
    const Case cases[] = {
        {"mbr.img",
         "label: dos\nstart=2048, size=2048, type=83\nstart=4096, size=49152, type=7\nstart=53248, "
         "size=49152, type=7\n",
         {{2, 4096}, {3, 53248}}},
        {"gpt.img",
         "label: gpt\nstart=2048, size=2048, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4\nstart=4096, "
         "size=49152, type=EBD0A0A2-B9E5-4433-87C0-68B6B72699C7\n",
         {{2, 4096}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string disk = suite().temp->base() + "/" + c.name;
        // Makes a 60 MiB file and partitions it with sfdisk from the script.
        shell("truncate -s 60M " + shellQuoted(disk) + " && printf " + shellQuoted(c.script) + " | sfdisk -q "
              + shellQuoted(disk));
        std::map<int, uint64_t> starts;
        for (const auto& [number, sector] : c.ntfs) {
            // Byte offset = sector × 512: 4096 gives 2,097,152 and 53248 gives 27,262,976.
            starts[number] = sector * 512;
            // Copies the suite image to that sector. conv=notrunc keeps the rest of the disk file.
            shell("dd if=" + shellQuoted(suite().image) + " of=" + shellQuoted(disk)
                  + " bs=512 seek=" + std::to_string(sector) + " conv=notrunc");
        }
        // The disk must be unchanged after the scan as well.
        const std::string before = checksum(disk);
        const RunResult r = run({"--json", "--include", "*.exe", disk});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::map<int, std::string> paths;
        for (const std::string& line : r.outLines()) {
            const std::optional<minijson::Value> hit = minijson::parse(line);
            ASSERT_TRUE(hit);
            if ((*hit)["pathInVolume"].text == "/Users/Me/setup.exe") {
                const int partition = static_cast<int>((*hit)["volume"]["partition"].integer());
                paths[partition] = (*hit)["path"].text;
                // Each hit's offset must be the start byte of the partition it was found in.
                EXPECT_EQ((*hit)["volume"]["offset"].text, std::to_string(starts[partition]));
            }
        }
        std::map<int, std::string> expected;
        for (const auto& [number, sector] : c.ntfs)
            expected[number] = disk + "@" + std::to_string(starts[number]) + "//Users/Me/setup.exe";
        EXPECT_EQ(paths, expected);
        // Each volume's objects by its own offset.
        const RunResult dump = run({"--dump", expected.rbegin()->second, "--stream", "Zone.Identifier"});
        EXPECT_EQ(dump.exitCode, 0) << dump.err;
        // fls, pointed at the same volume by sector, must also find the big stream there.
        EXPECT_EQ(
            sleuthKitStreams(disk, std::to_string(c.ntfs.rbegin()->second)).count("Users/Me/setup.exe:big"),
            1u);
        EXPECT_EQ(checksum(disk), before);
    }
}

TEST_F(CliNtfsImage, WhatCannotBeReadIsSaidWithStatusTwo)
{
    const std::string noise = suite().temp->base() + "/noise.img";
    // 1 MiB of random bytes, which the program rejects both as a folder and as an NTFS volume.
    std::ofstream(noise, std::ios::binary) << randomBytes(1 << 20, 3);
    const std::string truncated = suite().temp->base() + "/truncated.img";
    // Keeps the first 4 << 20 = 4,194,304 bytes of the image, so the volume claims more than the
    // file holds.
    std::ofstream(truncated, std::ios::binary) << clitest::readWholeFile(suite().image).substr(0, 4 << 20);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // Each case must fail with status 2, print its message on stderr and write nothing to stdout.
    const Case cases[] = {
        {{noise}, "Kein Ordner: " + noise + "\nqenads-cli: " + noise + " ist kein NTFS-Laufwerk"},
        {{truncated}, truncated + " ist abgeschnitten"},
        {{suite().image + "/Users"},
         suite().image
             + " ist eine Datei; einen Ordner in einem Abbild nennt der Aufruf "
               "qenads-cli ABBILD ORDNER-DARIN, z. B. qenads-cli "
             + suite().image + " /Users"},
        {{suite().image, "/Users/Nobody"}, "Nicht gefunden: " + root() + "Users/Nobody"},
        {{suite().image, "/a.txt"}, "Kein Ordner: " + root() + "a.txt"},
        {{suite().image + "@512"}, suite().image + ": bei Byte 512 beginnt kein NTFS-Laufwerk"},
        {{"--dump", root() + "missing.txt"}, "Nicht gefunden: " + root() + "missing.txt"},
        {{"--dump", root() + "dir"}, "Ist ein Ordner: " + root() + "dir"},
        {{"--dump", root() + "a.txt", "--stream", "nope"},
         "Stream nope von " + root() + "a.txt nicht gefunden"},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliNtfsImage, AnImageTheUserMayNotReadIsSaidSo)
{
    // Only root can start the program as another user.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    TempTree other;
    std::string reason;
    // prepareRunAs copies the program where user 65534 can start it, or gives the reason it
    // cannot.
    if (!other.prepareRunAs(65534, reason))
        GTEST_SKIP() << reason;
    const std::string copy = other.base() + "/private.img";
    std::filesystem::copy_file(suite().image, copy);
    // The copy is owned by root with mode 0600, so user 65534 cannot open it.
    chmod(copy.c_str(), 0600);
    const RunResult r = other.run({copy}, 65534);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Keine Berechtigung, " + copy + " zu lesen"), std::string::npos) << r.err;
}

}  // namespace
