// The scan on a real NTFS volume: streams are written through ntfs-3g's Windows-style "file:stream"
// names, then the volume is mounted the default way (streams as `user.` attributes) and scanned,
// read, saved and cleaned, and shown by the command line.
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "cli/DumpCommand.h"
#include "cli/ExtractCommand.h"
#include "cli/ScanCommand.h"
#include "engine/FolderCheck.h"
#include "engine/StreamActions.h"
#include "engine/ZoneIdentifier.h"
#include "engine/mfsADS.h"
#include "platform/NamedStream.h"
#include "report/EntryCsv.h"
#include "report/EntryJson.h"
#include "support/MiniJson.h"
#include "support/NtfsVolume.h"
#include "support/TempTree.h"

namespace {

uint32_t ntfsAttributes(const std::string& path)
{
    unsigned char be[4] = {};
    lgetxattr(path.c_str(), "system.ntfs_attrib_be", be, 4);
    return uint32_t{be[0]} << 24 | uint32_t{be[1]} << 16 | uint32_t{be[2]} << 8 | be[3];
}

void setNtfsAttributes(const std::string& path, uint32_t bits)
{
    const unsigned char be[4] = {static_cast<unsigned char>(bits >> 24),
                                 static_cast<unsigned char>(bits >> 16),
                                 static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
    ASSERT_EQ(lsetxattr(path.c_str(), "system.ntfs_attrib_be", be, 4, 0), 0);
}

// The names and sizes of the streams of each entry, by the entry's path below the volume.
using StreamSizes = std::map<std::string, std::map<std::string, int64_t>>;

StreamSizes streamSizes(const Tmfs& store, const std::string& root)
{
    StreamSizes found;
    for (int i = 0; i < store.Count(); ++i)
        for (const TStreamRecord& s : store[i].Streams)
            found[store[i].FileName.substr(root.size())][s.Name] = s.Size;
    return found;
}

class NtfsVolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        volume_.emplace(tree_.root());
        if (!volume_->mounted())
            GTEST_SKIP() << "skipped: " << volume_->whyNot();
    }
    void scan(Tmfs& store) const
    {
        std::vector<std::string> folders{volume_->root()};
        myFFRecr criteria;
        criteria.Folders = &folders;
        store.Scan(criteria);
    }
    std::string path(const std::string& relative) const { return volume_->path(relative); }

    TempTree tree_;
    std::optional<NtfsVolume> volume_;
};

}  // namespace

TEST_F(NtfsVolumeTest, ScanFindsExactlyTheStreamsWrittenThroughTheWindowsInterface)
{
    const std::string zone = "[ZoneTransfer]\r\nZoneId=3\r\n";
    volume_->write("download.exe", "MZ program");
    volume_->write("download.exe:Zone.Identifier", zone);
    volume_->write("download.exe:empty", "");
    volume_->write("plain.txt", "no streams here");
    ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);
    volume_->write("folder:on the folder", "folder stream");
    volume_->write("folder/large.bin", "x");
    volume_->write("folder/large.bin:big", std::string(100 * 1024, 'B'));
    volume_->write("hidden.txt", "h");
    volume_->write("hidden.txt:Zone.Identifier", zone);
    setNtfsAttributes(path("hidden.txt"), 0x22);  // archive, hidden
    setNtfsAttributes(path("download.exe"), 0x21);  // archive, read-only
    ASSERT_TRUE(volume_->remount("")) << volume_->whyNot();

    ASSERT_TRUE(SupportsStreams(volume_->root()));
    Tmfs store;
    scan(store);

    std::map<std::string, const TFileObject*> entries;
    for (int i = 0; i < store.Count(); ++i)
        entries[store[i].FileName.substr(volume_->root().size())] = &store[i];
    EXPECT_EQ(streamSizes(store, volume_->root()),
              (StreamSizes{
                  {"/download.exe", {{"Zone.Identifier", 26}, {"empty", 0}}},
                  {"/folder/", {{"on the folder", 13}}},
                  // The kernel's FUSE client tells attribute sizes up to 64 KiB only.
                  {"/folder/large.bin", {{"big", UnknownStreamSize}}},
                  {"/hidden.txt", {{"Zone.Identifier", 26}}},
              }));
    ASSERT_EQ(entries.count("/hidden.txt"), 1u);
    EXPECT_EQ(entries["/hidden.txt"]->Attributes, 0x22) << "the real NTFS attribute bits";
    EXPECT_EQ(entries["/download.exe"]->Attributes, 0x21);
    EXPECT_EQ(entries["/folder/"]->Attributes & 0x10, 0x10);

    // Streams above 64 KiB are listed but cannot be read as attributes.
    std::vector<unsigned char> bytes;
    EXPECT_EQ(platform::readNamedStream(path("folder/large.bin"), "user.big", bytes, 1 << 20),
              platform::ReadResult::TooLarge);
    EXPECT_EQ(platform::readNamedStream(path("download.exe"), "user.Zone.Identifier", bytes, 1 << 20),
              platform::ReadResult::Ok);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), zone);

    std::string error;
    EXPECT_EQ(RemoveZoneIdentifier(*entries["/download.exe"], error), ZoneRemoval::Removed) << error;
    EXPECT_LT(lgetxattr(path("download.exe").c_str(), "user.Zone.Identifier", nullptr, 0), 0);
    EXPECT_GE(lgetxattr(path("download.exe").c_str(), "user.empty", nullptr, 0), 0);
    EXPECT_EQ(ntfsAttributes(path("download.exe")), 0x21u) << "still read-only";

    // The hidden file is skipped when hidden entries are not wanted, although its name has no dot.
    std::vector<std::string> again{volume_->root()};
    myFFRecr criteria;
    criteria.Folders = &again;
    criteria.DoHidden = false;
    store.Scan(criteria);
    for (int i = 0; i < store.Count(); ++i)
        EXPECT_NE(store[i].FileName, path("hidden.txt"));
}

// Saving a stream copies it whole where the attribute interface can read it, up to 64 KiB, and
// says so clearly above that, leaving no file behind. Removing one stream keeps the others.
TEST_F(NtfsVolumeTest, SavesAndRemovesOneStream)
{
    std::string exact(64 * 1024, '\0');
    for (size_t i = 0; i < exact.size(); ++i)
        exact[i] = static_cast<char>(i * 7);
    volume_->write("file.bin", "main");
    volume_->write("file.bin:exact", exact);
    volume_->write("file.bin:large", std::string(100 * 1024, 'L'));
    volume_->write("file.bin:Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    setNtfsAttributes(path("file.bin"), 0x21);  // archive, read-only
    ASSERT_TRUE(volume_->remount("")) << volume_->whyNot();
    const std::string out = tree_.folder("out");

    std::string error;
    ASSERT_TRUE(
        SaveStream(platform::ObjectBeneath(path("file.bin")), "user.exact", out + "/exact", false, error))
        << error;
    std::ifstream saved(out + "/exact", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), exact);

    EXPECT_FALSE(
        SaveStream(platform::ObjectBeneath(path("file.bin")), "user.large", out + "/large", false, error));
    EXPECT_NE(error.find("größer als 64 KiB"), std::string::npos) << error;
    EXPECT_EQ(access((out + "/large").c_str(), F_OK), -1) << "no file, not even a short one";

    TFileObject entry("", 0, 4, path("file.bin"), false, 0x21);
    TADSObject ads;
    ASSERT_TRUE(ads.ReadStreams(path("file.bin")));
    entry.Streams = ads.Streams;
    ASSERT_TRUE(RemoveStream(entry, "user.Zone.Identifier", error)) << error;
    std::map<std::string, int64_t> left;
    for (const TStreamRecord& s : entry.Streams)
        left[s.Name] = s.Size;
    EXPECT_EQ(left, (std::map<std::string, int64_t>{{"exact", 64 * 1024}, {"large", UnknownStreamSize}}));
    EXPECT_EQ(ntfsAttributes(path("file.bin")), 0x21u) << "still read-only";
    std::ifstream main(path("file.bin"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(main), {}), "main");
}

// Above 64 KiB ntfs-3g's attribute interface answers the size question with 65,536 and fails a
// read of 65,536 bytes with E2BIG (checked against ntfs-3g 2022.10.3 for 65,537 bytes, 1 MiB and
// 300 KB): the size is unknown, never 65,536, and every output says so. A stream of exactly
// 65,536 bytes reads whole and keeps its size.
// Through the attribute interface a stream above 64 KiB has no known size; the command line
// takes its size and bytes from the volume's device (a loop device where the machine gives one,
// else the image file ntfs-3g mounted).
TEST_F(NtfsVolumeTest, SizeAboveWhatTheAttributeInterfaceTellsComesFromTheDevice)
{
    std::string mib(1 << 20, '\0');
    for (size_t i = 0; i < mib.size(); ++i)
        mib[i] = static_cast<char>(i * 13);
    volume_->write("sizes.bin", "main");
    volume_->write("sizes.bin:mib", mib);
    volume_->write("sizes.bin:exact", mib.substr(0, 65536));
    volume_->write("sizes.bin:one more", mib.substr(0, 65537));
    volume_->write("sizes.bin:one less", mib.substr(0, 65535));
    if (!volume_->attachLoopDevice())
        std::cout << "[ NOTE     ] mounted from the image file: " << volume_->whyNot() << std::endl;
    ASSERT_TRUE(volume_->remount("")) << volume_->whyNot();

    // The scan of the file system alone does not know them; that is how they are shown.
    Tmfs store;
    scan(store);
    EXPECT_EQ(streamSizes(store, volume_->root()), (StreamSizes{{"/sizes.bin",
                                                                 {{"mib", UnknownStreamSize},
                                                                  {"exact", 65536},
                                                                  {"one more", UnknownStreamSize},
                                                                  {"one less", 65535}}}}));
    ASSERT_EQ(store.Count(), 1);
    EXPECT_EQ(store[0].StreamsText(), "exact (65536) mib (> 64 KiB) one less (65535) one more (> 64 KiB)");
    EXPECT_NE(report::entryJson(store[0]).find("\"name\":\"mib\",\"rawName\":\":mib:$DATA\",\"platformName\":"
                                               "\"user.mib\",\"size\":null,\"sizeAbove\":65536"),
              std::string::npos);
    EXPECT_NE(report::entryCsvRows(store[0])[1].find(",\"mib\",,"), std::string::npos);

    const auto run = [&](std::vector<std::string> args, std::string& err) {
        const cli::ParseResult parsed = cli::parseCommandLine(args);
        EXPECT_EQ(parsed.error, "");
        std::ostringstream out, errors;
        const int status = parsed.options.command == cli::Command::Dump
                               ? cli::runDump(parsed.options, out, errors)
                           : parsed.options.command == cli::Command::Extract
                               ? cli::runExtract(parsed.options, out, errors)
                               : cli::runScan(parsed.options, out, errors, false);
        err = errors.str();
        return std::make_pair(status, out.str());
    };
    std::string err;
    const auto [jsonStatus, json] = run({"--json", volume_->root()}, err);
    ASSERT_EQ(jsonStatus, 0) << err;
    const std::optional<minijson::Value> entry = minijson::parse(json.substr(0, json.find('\n')));
    ASSERT_TRUE(entry) << json;
    std::map<std::string, std::string> sizes;
    for (const minijson::Value& stream : (*entry)["streams"].items)
        sizes[stream["name"].text] = stream["size"].text;
    EXPECT_EQ(sizes,
              (std::map<std::string, std::string>{
                  {"mib", "1048576"}, {"exact", "65536"}, {"one more", "65537"}, {"one less", "65535"}}));
    // Listed through the file system, the hit is no volume's hit.
    EXPECT_EQ(entry->members.count("volume"), 0u) << json;

    const auto [extractStatus, bytes] =
        run({"--extract", path("sizes.bin"), "--stream", "mib", "--output", "-"}, err);
    EXPECT_EQ(extractStatus, 0) << err;
    EXPECT_TRUE(bytes == mib) << "the bytes differ from what was written";
    EXPECT_EQ(run({"--dump", path("sizes.bin"), "--stream", "one more"}, err).first, 0) << err;
    EXPECT_EQ(err, "65.537 Bytes\n");
    EXPECT_EQ(run({"--dump", path("sizes.bin"), "--stream", "exact"}, err).first, 0) << err;
    EXPECT_EQ(err, "65.536 Bytes\n");
}

// A volume mounted the way a desktop mounts a partition (from a block device, here a loop device
// where the machine gives one) is scanned through its attributes, with the device for what they
// cannot show; mounted without ntfs-3g's stream interface, it is refused with why and what helps,
// never scanned into "no hits".
TEST_F(NtfsVolumeTest, StreamInterfaceDecidesWhetherTheVolumeIsScanned)
{
    volume_->write("download.exe", "MZ");
    volume_->write("download.exe:Zone.Identifier", "[ZoneTransfer]\r\nZoneId=3\r\n");
    if (!volume_->attachLoopDevice())
        std::cout << "[ NOTE     ] mounted from the image file: " << volume_->whyNot() << std::endl;
    ASSERT_TRUE(volume_->remount("")) << volume_->whyNot();
    const FolderCheck usable = CheckFolder(volume_->root());
    EXPECT_EQ(usable.Kind, FolderKind::Streams);
    ASSERT_TRUE(usable.Image);
    EXPECT_EQ(usable.Image->path, std::filesystem::canonical(volume_->source()).string());

    const auto scan = [&](std::string& err) {
        const cli::ParseResult parsed = cli::parseCommandLine({volume_->root()});
        std::ostringstream out, errors;
        const int status = cli::runScan(parsed.options, out, errors, false);
        err = errors.str();
        return status;
    };
    std::string err;
    EXPECT_EQ(scan(err), 0) << err;

    for (const char* options : {"-o streams_interface=none", "-o streams_interface=windows"}) {
        SCOPED_TRACE(options);
        ASSERT_TRUE(volume_->remount(options)) << volume_->whyNot();
        EXPECT_EQ(CheckFolder(volume_->root()).Kind, FolderKind::NoStreams);
        EXPECT_EQ(scan(err), 2);
        EXPECT_EQ(err,
                  "qenads-cli: " + volume_->root()
                      + ": Dies ist kein Laufwerk mit NTFS\n"
                        "qenads-cli: Dieses NTFS-Laufwerk ist mit ntfs-3g ohne Zugriff auf seine Streams "
                        "eingebunden. Abhilfe: es mit der Option streams_interface=xattr (der Vorgabe) neu "
                        "einbinden.\n");
    }
}
