// Which mount a folder lies on and what its volume is, from a mount table and a sysfs and udev tree
// made here (this machine's kernel has no ntfs3 driver), then on real mounts: a bind mount, and
// an NTFS image mounted by ntfs-3g directly and through a loop device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/MountedVolume.h"
#include "platform/posix/MountTable.h"
#include "support/NtfsVolume.h"
#include "support/ScratchMount.h"
#include "support/TempTree.h"

using platform::MountedVolume;
using platform::StreamSource;
using platform::VolumeImage;
using platform::posix::DeviceFiles;
using platform::posix::MountEntry;
using platform::posix::mountOf;
using platform::posix::parseMountInfo;

namespace {

// Feeds parseMountInfo good lines, octal escapes, optional fields before the "-" separator, and
// damaged lines. Only the lines with ids 21, 40, 41 and 44 may survive, in that order.
TEST(MountInfo, FieldsWithEscapesAndOptionalFields)
{
    const std::vector<MountEntry> table =
        parseMountInfo("21 27 0:20 / /proc rw,relatime - proc proc rw\n"
                       "40 27 8:1 / /media/user/Windows\\040Disk rw,nosuid shared:200 master:3 - ntfs3 "
                       "/dev/sda1 rw,uid=1000\n"
                       "41 27 0:50 /a\\134b\\011c /mnt/x\\012y rw - fuse.sshfs me@host:/my\\040home rw\n"
                       "damaged line without its separator\n"
                       "42 27 8:2 / /short rw - ext4\n"
                       "43 27 x:2 / /bad rw - ext4 /dev/sda2 rw\n"
                       "\n"
                       "44 27 8:2 / /srv rw - ext4 /dev/sda2");
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table[0].fileSystem, "proc");
    // Major and minor come from the "8:1" field, split at its colon.
    EXPECT_EQ(table[1].major, 8u);
    EXPECT_EQ(table[1].minor, 1u);
    // The \040 in the mount point must come back as a space.
    EXPECT_EQ(table[1].mountPoint, "/media/user/Windows Disk");
    EXPECT_EQ(table[1].mountOptions, "rw,nosuid");
    // The fields shared:200 and master:3 sit between the mount options and "-". The file system
    // therefore has to be found after the separator, not at a fixed field number.
    EXPECT_EQ(table[1].fileSystem, "ntfs3") << "after the optional fields";
    EXPECT_EQ(table[1].source, "/dev/sda1");
    EXPECT_EQ(table[1].superOptions, "rw,uid=1000");
    // The root field is unescaped like the others: \134, \011 and \012 in these lines come back as
    // backslash, tab and newline.
    EXPECT_EQ(table[2].root, "/a\\b\tc");
    EXPECT_EQ(table[2].mountPoint, "/mnt/x\ny");
    EXPECT_EQ(table[2].source, "me@host:/my home");
    EXPECT_EQ(table[3].mountPoint, "/srv");
    EXPECT_EQ(table[3].superOptions, "") << "an old kernel's line without them";
}

// Checks that mountOf finds the entry with the given device number (major 8 here) whose mount
// point contains the path. It also checks that pathInside swaps that mount point for the entry's
// root. For example, "/srv/share/a/b" on 8:3 lands on entry 31, mounted at /srv/share with root
// /me/shared, and gives "/me/shared/a/b".
TEST(MountInfo, TheMountOfAPathAndThePathInsideItsFileSystem)
{
    const std::vector<MountEntry> table =
        parseMountInfo("27 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                       "30 27 8:3 / /home rw - ext4 /dev/sda3 rw\n"
                       "31 27 8:3 /me/shared /srv/share rw - ext4 /dev/sda3 rw\n"  // a bind mount
                       "32 31 8:3 /me/shared/deep /srv/share/deeper rw - ext4 /dev/sda3 rw\n"
                       "33 27 8:4 / /data rw - ext4 /dev/sda4 rw\n"
                       "34 27 8:5 / /data rw - ext4 /dev/sda5 rw\n"  // covers the one before
                       "35 27 8:4 /x / rw - ext4 /dev/sda4 rw\n");
    // One lookup each: the device's minor number, the path asked about, the mount point expected
    // and the path inside that mount's file system.
    struct Case {
        uint32_t minor;
        const char* path;
        const char* mountPoint;  // none: no mount
        const char* inside;
    } cases[] = {
        {2, "/", "/", "/"},
        {2, "/etc/fstab", "/", "/etc/fstab"},
        {3, "/home", "/home", "/"},
        {3, "/home/me/shared/a", "/home", "/me/shared/a"},
        {3, "/srv/share", "/srv/share", "/me/shared"},
        {3, "/srv/share/a/b", "/srv/share", "/me/shared/a/b"},
        {3, "/srv/share/deeper/f", "/srv/share/deeper", "/me/shared/deep/f"},
        {3, "/srv/shared", nullptr, ""},  // a name that only begins like the mount point
        {5, "/data/f", "/data", "/f"},
        {4, "/data", "/data", "/"},  // the covered mount, as a folder opened before it was covered tells
        {4, "/y", "/", "/x/y"},
        {9, "/home", nullptr, ""},
    };
    // The device number decides between mounts at one point. With minor 4, "/data" gives entry 33,
    // although 34 mounts over it, and "/y" gives entry 35 at "/" with root "/x". On
    // "/srv/share/deeper/f" the deeper entry 32 is expected over 31.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const MountEntry* mount = mountOf(table, 8, c.minor, c.path);
        // A null mount point marks a case where no entry of that device contains the path, so only
        // the null result is checked.
        if (!c.mountPoint) {
            EXPECT_EQ(mount, nullptr);
            continue;
        }
        ASSERT_NE(mount, nullptr);
        EXPECT_EQ(mount->mountPoint, c.mountPoint);
        // pathInside gets the entry just found and the same path.
        EXPECT_EQ(platform::posix::pathInside(*mount, c.path), c.inside);
    }
    // The same device twice at one point: the later mount covers the earlier.
    const std::vector<MountEntry> twice =
        parseMountInfo("50 1 8:6 /old /m rw - ext4 /dev/sda6 rw\n51 1 8:6 /new /m rw - ext4 /dev/sda6 rw\n");
    // Entries 50 and 51 mount 8:6 at /m; the root "/new" of the later line is what must come back.
    ASSERT_NE(mountOf(twice, 8, 6, "/m/f"), nullptr);
    EXPECT_EQ(mountOf(twice, 8, 6, "/m/f")->root, "/new");
}

// A sysfs, udev database and /dev of their own, with the images behind two loop devices.
class DeviceTree : public ::testing::Test {
protected:
    // Builds a sysfs whose sys/dev/block entries are links named major:minor into sys/devices,
    // with udev records named b<major>:<minor> and a dev folder beside it. The images the loop
    // devices point at are created after them.
    void SetUp() override
    {
        // These three folders are where describeMount looks instead of the machine's own.
        files_ = {tree_.path("sys/dev/block"), tree_.folder("udev"), tree_.folder("dev")};
        tree_.folder("sys/dev/block");
        // Three partitions start at sector 2048. Only sda1 and sdb1 get udev records below, so
        // sdc1 is the block device nothing identifies.
        device("8:1", "pci/block/sda/sda1", "sda1", 2048);
        device("8:17", "pci/block/sdb/sdb1", "sdb1", 2048);
        device("8:33", "pci/block/sdc/sdc1", "sdc1", 2048);
        // loop0 is a whole disk backed by disk_ at offset 1 MiB.
        device("7:0", "virtual/block/loop0", "loop0");
        loop("virtual/block/loop0", disk_, 1 << 20);
        // loop1p2 is a partition at sector 4096 of loop1, whose own offset into parted_ is 512.
        // The expected image offset is 512 + 4096 * 512 = 2097664.
        device("259:0", "virtual/block/loop1/loop1p2", "loop1p2", 4096);
        loop("virtual/block/loop1", parted_, 512);
        // loop5's backing file ends in " (deleted)" and is never created: the removed-image case.
        device("7:5", "virtual/block/loop5", "loop5");
        loop("virtual/block/loop5", tree_.path("images/gone.img") + " (deleted)", 0);
        // udev tells the type of 8:1 as ntfs and of 8:17 as exfat.
        tree_.file("udev/b8:1", "S:disk/by-label/Windows\nE:ID_FS_TYPE=ntfs\nE:ID_FS_LABEL=Windows\n");
        tree_.file("udev/b8:17", "E:ID_FS_TYPE=exfat\n");
        tree_.file("dev/loop0", std::string(4096, '\0'));  // a regular file, no device: never read
        // An NTFS boot sector where each volume starts: 1 MiB into the first image, 512 bytes and
        // 4096 sectors into the partitioned one.
        image(disk_, 1 << 20);
        image(parted_, 512 + 4096 * 512);
        // plain.img holds a boot sector at offset 0 for the FUSE-on-a-file case. other.img is 8192
        // bytes of 'x' without one.
        image(tree_.path("images/plain.img"), 0);
        tree_.file("images/other.img", std::string(8192, 'x'));
    }

    // Creates the device's folder with its uevent file, then links sys/dev/block/<number> to it. A
    // start of -1 means a whole disk, which gets no partition or start file.
    void device(const std::string& number, const std::string& folder, const std::string& name, int start = -1)
    {
        const std::string real = tree_.folder("sys/devices/" + folder);
        // DEVNAME carries the name that the expected node files_.dev + "/" + name is built from.
        tree_.file("sys/devices/" + folder + "/uevent",
                   "MAJOR=x\nMINOR=y\nDEVNAME=" + name + "\nDEVTYPE=disk\n");
        if (start >= 0) {
            tree_.file("sys/devices/" + folder + "/partition", "1\n");
            tree_.file("sys/devices/" + folder + "/start", std::to_string(start) + "\n");
        }
        // The link is relative: from sys/dev/block, "../../devices" reaches sys/devices.
        ASSERT_EQ(symlink(("../../devices/" + folder).c_str(), tree_.path("sys/dev/block/" + number).c_str()),
                  0);
    }
    // Gives a loop disk its backing_file and offset, each ending in a newline as sysfs files do.
    void loop(const std::string& disk, const std::string& backing, uint64_t offset)
    {
        tree_.file("sys/devices/" + disk + "/loop/backing_file", backing + "\n");
        tree_.file("sys/devices/" + disk + "/loop/offset", std::to_string(offset) + "\n");
    }
    // path is absolute, so the tree root and its slash are cut off for tree_.file. Zero bytes up
    // to at are followed by a 512-byte sector: 11 bytes of header and 501 zeros.
    void image(const std::string& path, size_t at)
    {
        tree_.file(path.substr(tree_.root().size() + 1),
                   std::string(at, '\0') + "\xEB\x52\x90NTFS    " + std::string(501, '\0'));
    }
    // Parses a one-line table and describes its entry for path. An empty table yields a default
    // MountedVolume, so a parse failure shows as field mismatches rather than a crash.
    MountedVolume describe(const std::string& line, const std::string& path) const
    {
        const std::vector<MountEntry> table = parseMountInfo(line);
        EXPECT_EQ(table.size(), 1u) << line;
        return table.empty() ? MountedVolume{} : platform::posix::describeMount(table[0], path, files_);
    }

    // tree_ is declared first, so it exists when disk_ and parted_ are initialised from its paths.
    TempTree tree_;
    DeviceFiles files_;
    const std::string disk_ = tree_.path("images/disk.img");
    const std::string parted_ = tree_.path("images/parted.img");
};

// Each case gives one mountinfo line, a path on it, and every field describeMount should fill. It
// also gives what readableImageOf should then offer.
TEST_F(DeviceTree, DriverDecidesWhereTheStreamsAre)
{
    const std::string plain = tree_.path("images/plain.img");
    const std::string other = tree_.path("images/other.img");
    struct Case {
        const char* name;
        std::string line;
        const char* path;
        std::string fileSystem, inside, node, imageFile;
        uint64_t offset;
        bool ntfs, readWrite;
        StreamSource streams;
        std::optional<VolumeImage> readable;
    } cases[] = {
        {"kernel driver ntfs3, device not readable",
         "40 27 8:1 / /media/Win rw - ntfs3 /dev/sda1 rw,uid=1000", "/media/Win/Users", "ntfs3", "/Users",
         files_.dev + "/sda1", "", 0, true, true, StreamSource::Device, std::nullopt},
        {"kernel driver ntfs on a partitioned loop device", "43 27 259:0 / /mnt/p ro - ntfs /dev/loop1p2 ro",
         "/mnt/p", "ntfs", "/", files_.dev + "/loop1p2", parted_, 512 + 4096 * 512, true, false,
         StreamSource::Device, VolumeImage{parted_, 512 + 4096 * 512}},
        {"ntfs-3g, NTFS by udev", "41 27 8:1 / /media/W rw - fuseblk /dev/sda1 rw,user_id=0,blksize=4096",
         "/media/W/x", "fuseblk", "/x", files_.dev + "/sda1", "", 0, true, true,
         StreamSource::AttributesAndDevice, std::nullopt},
        {"ntfs-3g on a loop device with an offset, NTFS by its boot sector",
         "42 27 7:0 / /media/Image ro shared:3 master:1 - fuseblk /dev/loop0 ro,user_id=0", "/media/Image",
         "fuseblk", "/", files_.dev + "/loop0", disk_, 1 << 20, true, false,
         StreamSource::AttributesAndDevice, VolumeImage{disk_, 1 << 20}},
        {"exFAT through FUSE, by udev", "41 27 8:17 / /media/S rw - fuseblk /dev/sdb1 rw,user_id=0",
         "/media/S", "fuseblk", "/", files_.dev + "/sdb1", "", 0, false, true, StreamSource::Attributes,
         std::nullopt},
        {"FUSE on a block device no one can tell",
         "41 27 8:33 / /media/T rw - fuseblk /dev/sdc1 rw,user_id=0", "/media/T", "fuseblk", "/",
         files_.dev + "/sdc1", "", 0, false, true, StreamSource::Attributes, std::nullopt},
        {"a loop device whose image was removed", "42 27 7:5 / /media/Gone rw - fuseblk /dev/loop5 rw",
         "/media/Gone", "fuseblk", "/", files_.dev + "/loop5", "", 0, false, true, StreamSource::Attributes,
         std::nullopt},
        {"ntfs-3g on an image file", "45 27 0:51 / /mnt/img rw - fuse " + plain + " rw,user_id=0",
         "/mnt/img/d", "fuse", "/d", "", plain, 0, true, true, StreamSource::AttributesAndDevice,
         VolumeImage{plain, 0}},
        {"another FUSE file system on a file", "45 27 0:52 / /mnt/zip rw - fuse " + other + " rw,user_id=0",
         "/mnt/zip", "fuse", "/", "", "", 0, false, true, StreamSource::Attributes, std::nullopt},
        {"sshfs", "44 27 0:50 / /home/u/remote rw - fuse.sshfs u@host:/ rw,user_id=1000", "/home/u/remote",
         "fuse.sshfs", "/", "", "", 0, false, true, StreamSource::Attributes, std::nullopt},
        {"ext4, a bind mount of a folder inside",
         "46 27 8:33 /home/u/shared /srv/share ro - ext4 /dev/sdc1 rw,errors=remount-ro", "/srv/share/f",
         "ext4", "/home/u/shared/f", files_.dev + "/sdc1", "", 0, false, true, StreamSource::Attributes,
         std::nullopt},
        {"proc", "21 27 0:20 / /proc rw,relatime - proc proc rw", "/proc/1", "proc", "/1", "", "", 0, false,
         true, StreamSource::Attributes, std::nullopt},
    };
    // The driver sets the stream source. ntfs3 and ntfs give Device, and fuseblk or fuse on an
    // NTFS volume gives AttributesAndDevice. The others give Attributes. The device node stays
    // empty for non-block sources such as 0:51. An image file is reported only for a loop backing
    // file or a FUSE source file with a boot sector.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MountedVolume v = describe(c.line, c.path);
        EXPECT_EQ(v.fileSystem, c.fileSystem);
        EXPECT_EQ(v.pathInside, c.inside);
        EXPECT_EQ(v.deviceNode, c.node);
        EXPECT_EQ(v.imageFile, c.imageFile);
        EXPECT_EQ(v.imageOffset, c.offset);
        EXPECT_EQ(v.ntfs, c.ntfs);
        EXPECT_EQ(v.readWrite, c.readWrite) << "the file system's state, not the mount's";
        EXPECT_EQ(v.streams, c.streams);
        EXPECT_EQ(platform::readableImageOf(v), c.readable);
    }
}

// Needs a real bind mount of a onto b; ScratchMount::bind may fail, for example without privilege,
// and the test is then skipped.
TEST(MountedVolume, BindMountTellsThePathInsideTheFileSystem)
{
    TempTree tree;
    tree.folder("a/c");
    tree.folder("b");
    const std::unique_ptr<ScratchMount> bind = ScratchMount::bind(tree.path("a"), tree.path("b"));
    if (!bind)
        GTEST_SKIP() << ScratchMount::failureReason();
    const std::optional<MountedVolume> original = platform::mountedVolumeOf(tree.path("a/c"));
    const std::optional<MountedVolume> bound = platform::mountedVolumeOf(tree.path("b/c"));
    ASSERT_TRUE(original && bound);
    // The mount point comes back resolved, so the expectation canonicalises the temporary path.
    EXPECT_EQ(bound->mountPoint, std::filesystem::canonical(tree.path("b")).string());
    EXPECT_EQ(bound->pathInside, original->pathInside);
    EXPECT_EQ(bound->fileSystem, original->fileSystem);
    // The bind entry's root names folder a inside its file system, so both lookups give the same
    // path inside, ending in "/a/c".
    EXPECT_TRUE(original->pathInside.ends_with("/a/c")) << original->pathInside;
    // A path that does not exist has no mounted volume.
    EXPECT_EQ(platform::mountedVolumeOf(tree.path("missing")), std::nullopt);
}

// Mounted by ntfs-3g from a loop device (a `fuseblk` mount, as a desktop mounts a partition) and
// from the image file (plain FUSE): found as NTFS, with where its bytes are.
TEST(MountedVolume, Ntfs3gVolumeWithItsDevice)
{
    // NtfsVolume builds and mounts an image under the tree; without it the test is skipped with
    // its reason.
    TempTree tree;
    NtfsVolume volume(tree.root());
    if (!volume.mounted())
        GTEST_SKIP() << volume.whyNot();
    ASSERT_EQ(mkdir(volume.path("sub").c_str(), 0755), 0);

    ASSERT_TRUE(volume.remount("")) << volume.whyNot();
    // After this remount the volume is a plain fuse mount whose source is the image file itself.
    std::optional<MountedVolume> direct = platform::mountedVolumeOf(volume.path("sub"));
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->fileSystem, "fuse");
    EXPECT_TRUE(direct->ntfs);
    EXPECT_EQ(direct->imageFile, std::filesystem::canonical(volume.image()).string());
    EXPECT_EQ(direct->pathInside, "/sub");
    EXPECT_EQ(direct->streams, StreamSource::AttributesAndDevice);
    EXPECT_EQ(platform::readableImageOf(*direct), (VolumeImage{volume.image(), 0}));
    // flushFileSystem must also succeed for a path on this FUSE volume.
    EXPECT_TRUE(platform::flushFileSystem(volume.path("sub")));

    // A loop device may be unavailable; the direct-mount checks above have run by then.
    if (!volume.attachLoopDevice())
        GTEST_SKIP() << volume.whyNot();
    ASSERT_TRUE(volume.remount("")) << volume.whyNot();
    // Now mounted from the loop device: fuseblk, with the image found through the loop's backing
    // file at offset 0.
    const std::optional<MountedVolume> loop = platform::mountedVolumeOf(volume.path("sub"));
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->fileSystem, "fuseblk");
    EXPECT_TRUE(loop->ntfs);
    EXPECT_EQ(loop->deviceNode, volume.source());
    EXPECT_EQ(loop->imageFile, volume.image());
    EXPECT_EQ(loop->imageOffset, 0u);
    EXPECT_EQ(loop->mountPoint, std::filesystem::canonical(volume.root()).string());
    EXPECT_EQ(loop->pathInside, "/sub");
    EXPECT_TRUE(loop->readWrite);
    EXPECT_EQ(loop->streams, StreamSource::AttributesAndDevice);
    // Root reads the device; anyone else who may read the image file reads that instead.
    const VolumeImage readable =
        geteuid() == 0 ? VolumeImage{volume.source(), 0} : VolumeImage{volume.image(), 0};
    EXPECT_EQ(platform::readableImageOf(*loop), readable);
}

}  // namespace
