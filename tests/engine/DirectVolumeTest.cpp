// A folder on a kernel NTFS mount, scanned from the volume's device: the check is fed the mount
// (this kernel has no ntfs3), the device is a real image made with mkntfs and written through
// ntfs-3g. Hits carry the mounted paths, their bytes come from the volume, and nothing of them
// may be changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/DirectVolume.h"
#include "engine/FileOrigin.h"
#include "engine/FolderCheck.h"
#include "engine/StreamActions.h"
#include "engine/ZoneIdentifier.h"
#include "engine/mfsADS.h"
#include "support/NtfsVolume.h"
#include "support/TempTree.h"

namespace {

const std::string zoneText = "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://example.org/a\r\n";

class KernelMountScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtfsVolume volume(temp_.root());
        if (!volume.mounted())
            GTEST_SKIP() << volume.whyNot();
        std::filesystem::create_directories(volume.path("Users/Me/Sub"));
        volume.write("Users/Me/setup.exe", "MZ");
        volume.write("Users/Me/setup.exe:Zone.Identifier", zoneText);
        volume.write("Users/Me/Sub:folder stream", "on a folder");
        volume.write("outside.txt:s", "not below the folder");
        volume.unmount();
        image_ = volume.image();
    }

    // What the mount table says of /mnt/win, with the image as its device.
    FolderCheck mountedCheck() const
    {
        platform::MountedVolume mount;
        mount.fileSystem = "ntfs3";
        mount.source = image_;
        mount.mountPoint = "/mnt/win";
        mount.pathInside = "/users";  // as the user typed it: NTFS names ignore case
        mount.ntfs = true;
        mount.streams = platform::StreamSource::Device;
        return CheckVolume(mount, false, platform::VolumeImage{image_, 0});
    }

    TempTree temp_;
    std::string image_;
};

TEST_F(KernelMountScan, HitsCarryTheMountedPathsAndAreReadOnly)
{
    const FolderCheck check = mountedCheck();
    ASSERT_EQ(check.Kind, FolderKind::NtfsDevice);
    std::string error;
    const std::shared_ptr<const DirectVolume> volume = OpenMountedVolume("/mnt/win/users", check, error);
    ASSERT_TRUE(volume) << error;

    Tmfs store;
    myFFRecr criteria;
    criteria.Volumes = {volume};
    store.Scan(criteria);
    ASSERT_EQ(store.Count(), 2);
    std::vector<std::string> paths{store[0].FileName, store[1].FileName};
    // In the volume's name order, as its folders list them.
    EXPECT_EQ(paths, (std::vector<std::string>{"/mnt/win/users/Me/Sub/", "/mnt/win/users/Me/setup.exe"}));
    EXPECT_EQ(PathInVolume(store[0]), "/Users/Me/Sub/");
    EXPECT_EQ(PathInVolume(store[1]), "/Users/Me/setup.exe");
    EXPECT_EQ(store.FileCount, 1);
    EXPECT_EQ(store.FolderCount, 3);

    TFileObject& setup = store[1];
    ASSERT_EQ(setup.Streams.size(), 1u);
    std::vector<unsigned char> bytes;
    EXPECT_EQ(ReadStreamBytes(setup, setup.Streams[0], OriginTextLimit, bytes, error),
              platform::ReadResult::Ok)
        << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), zoneText);
    const std::optional<FileOrigin> origin = ReadOrigin(setup);
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->HostUrl, "https://example.org/a");

    // Saved from the volume; never over the image itself.
    const std::string saved = temp_.path("saved");
    EXPECT_TRUE(SaveEntryStream(setup, setup.Streams[0], saved, false, error)) << error;
    std::ifstream in(saved, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), zoneText);
    EXPECT_FALSE(SaveEntryStream(setup, setup.Streams[0], image_, true, error));

    EXPECT_TRUE(IsReadOnlyHere(setup));
    EXPECT_EQ(RemoveZoneIdentifier(setup, error), ZoneRemoval::Failed);
    EXPECT_EQ(error, ReadOnlyVolumeNotice());
    EXPECT_FALSE(RemoveStream(setup, setup.Streams[0].PlatformName, error));
    EXPECT_EQ(setup.Streams.size(), 1u) << "a refused change keeps what the volume holds";
}

TEST_F(KernelMountScan, AFolderTheVolumeLacksIsSaid)
{
    FolderCheck check = mountedCheck();
    check.Volume->pathInside = "/Users/Nobody";
    std::string error;
    EXPECT_FALSE(OpenMountedVolume("/mnt/win/Users/Nobody", check, error));
    EXPECT_NE(error.find("/mnt/win/Users/Nobody"), std::string::npos) << error;
}

}  // namespace
