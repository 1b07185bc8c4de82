// The scan on a real NTFS volume: streams are written through ntfs-3g's Windows-style "file:stream"
// names, then the volume is mounted the default way (streams as `user.` attributes) and scanned.
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "engine/StreamActions.h"
#include "engine/ZoneIdentifier.h"
#include "engine/mfsADS.h"
#include "platform/NamedStream.h"
#include "support/TempTree.h"

namespace {

std::string run(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return "cannot start: " + command;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    status = pclose(pipe);
    return output;
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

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

class NtfsVolume : public ::testing::Test {
protected:
    void SetUp() override
    {
        int status = 0;
        for (const char* tool : {"mkntfs", "ntfs-3g", "fusermount"}) {
            run(std::string("command -v ") + tool, status);
            if (status != 0)
                GTEST_SKIP() << "skipped: " << tool << " is not installed (Debian package ntfs-3g/fuse3)";
        }
        if (access("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "skipped: /dev/fuse is not available here";
        image_ = tree_.path("volume.img");
        mount_ = tree_.folder("mnt");
        run("truncate -s 24M " + image_, status);
        std::string out = run("mkntfs -F -q -f " + image_, status);
        ASSERT_EQ(status, 0) << out;
        out = mountVolume("-o streams_interface=windows");
        if (!mounted_)
            GTEST_SKIP() << "skipped: ntfs-3g cannot mount here (FUSE refused): " << out;
    }
    void TearDown() override { unmount(); }

    std::string mountVolume(const std::string& options)
    {
        int status = 0;
        std::string out = run("ntfs-3g " + options + " " + image_ + " " + mount_, status);
        mounted_ = status == 0;
        return out;
    }
    void unmount()
    {
        int status = 0;
        if (mounted_)
            run("fusermount -u " + mount_ + " || umount " + mount_, status);
        mounted_ = false;
    }
    std::string path(const std::string& relative) const { return mount_ + "/" + relative; }

    TempTree tree_;
    std::string image_, mount_;
    bool mounted_ = false;
};

}  // namespace

TEST_F(NtfsVolume, ScanFindsExactlyTheStreamsWrittenThroughTheWindowsInterface)
{
    const std::string zone = "[ZoneTransfer]\r\nZoneId=3\r\n";
    writeFile(path("download.exe"), "MZ program");
    writeFile(path("download.exe:Zone.Identifier"), zone);
    writeFile(path("download.exe:empty"), "");
    writeFile(path("plain.txt"), "no streams here");
    ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);
    writeFile(path("folder:on the folder"), "folder stream");
    writeFile(path("folder/large.bin"), "x");
    writeFile(path("folder/large.bin:big"), std::string(100 * 1024, 'B'));
    writeFile(path("hidden.txt"), "h");
    writeFile(path("hidden.txt:Zone.Identifier"), zone);
    setNtfsAttributes(path("hidden.txt"), 0x22);  // archive, hidden
    setNtfsAttributes(path("download.exe"), 0x21);  // archive, read-only
    unmount();
    mountVolume("");
    ASSERT_TRUE(mounted_);

    ASSERT_TRUE(SupportsStreams(mount_));
    Tmfs store;
    std::vector<std::string> folders{mount_};
    myFFRecr criteria;
    criteria.Folders = &folders;
    store.Scan(criteria);

    std::map<std::string, std::map<std::string, int64_t>> found;
    std::map<std::string, const TFileObject*> entries;
    for (int i = 0; i < store.Count(); ++i) {
        const std::string name = store[i].FileName.substr(mount_.size());
        entries[name] = &store[i];
        for (const TStreamRecord& s : store[i].Streams)
            found[name][s.Name] = s.Size;
    }
    EXPECT_EQ(found, (std::map<std::string, std::map<std::string, int64_t>>{
                         {"/download.exe", {{"Zone.Identifier", 26}, {"empty", 0}}},
                         {"/folder/", {{"on the folder", 13}}},
                         // The kernel's FUSE client reports attribute sizes up to 64 KiB only.
                         {"/folder/large.bin", {{"big", 64 * 1024}}},
                         {"/hidden.txt", {{"Zone.Identifier", 26}}},
                     }));
    ASSERT_EQ(entries.count("/hidden.txt"), 1u);
    EXPECT_EQ(entries["/hidden.txt"]->Attributes, 0x22) << "the real NTFS attribute bits";
    EXPECT_EQ(entries["/download.exe"]->Attributes, 0x21);
    EXPECT_EQ(entries["/folder/"]->Attributes & 0x10, 0x10);

    // Streams above 64 KiB are listed but cannot be read as attributes.
    std::vector<unsigned char> bytes;
    EXPECT_EQ(platform::readNamedStream(path("folder/large.bin"), "user.big", bytes, 1 << 20),
              platform::ReadResult::Failed);
    EXPECT_EQ(platform::readNamedStream(path("download.exe"), "user.Zone.Identifier", bytes, 1 << 20),
              platform::ReadResult::Ok);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), zone);

    std::string error;
    EXPECT_EQ(RemoveZoneIdentifier(*entries["/download.exe"], error), ZoneRemoval::Removed) << error;
    EXPECT_LT(lgetxattr(path("download.exe").c_str(), "user.Zone.Identifier", nullptr, 0), 0);
    EXPECT_GE(lgetxattr(path("download.exe").c_str(), "user.empty", nullptr, 0), 0);
    EXPECT_EQ(ntfsAttributes(path("download.exe")), 0x21u) << "still read-only";

    // The hidden file is skipped when hidden entries are not wanted, although its name has no dot.
    std::vector<std::string> again{mount_};
    criteria.Folders = &again;
    criteria.DoHidden = false;
    store.Scan(criteria);
    for (int i = 0; i < store.Count(); ++i)
        EXPECT_NE(store[i].FileName, path("hidden.txt"));
}

// Saving a stream copies it whole where the attribute interface can read it, up to 64 KiB, and
// says so clearly above that, leaving no file behind. Removing one stream keeps the others.
TEST_F(NtfsVolume, SavesAndRemovesOneStream)
{
    std::string exact(64 * 1024, '\0');
    for (size_t i = 0; i < exact.size(); ++i)
        exact[i] = static_cast<char>(i * 7);
    writeFile(path("file.bin"), "main");
    writeFile(path("file.bin:exact"), exact);
    writeFile(path("file.bin:large"), std::string(100 * 1024, 'L'));
    writeFile(path("file.bin:Zone.Identifier"), "[ZoneTransfer]\r\nZoneId=3\r\n");
    setNtfsAttributes(path("file.bin"), 0x21);  // archive, read-only
    unmount();
    mountVolume("");
    ASSERT_TRUE(mounted_);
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
    EXPECT_EQ(left, (std::map<std::string, int64_t>{{"exact", 64 * 1024}, {"large", 64 * 1024}}));
    EXPECT_EQ(ntfsAttributes(path("file.bin")), 0x21u) << "still read-only";
    std::ifstream main(path("file.bin"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(main), {}), "main");
}
