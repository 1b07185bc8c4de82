// The check of a start folder: its answer for volumes of every kind (made here: this machine has no
// kernel NTFS driver), and for real folders, files and (on Linux) /proc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FolderCheck.h"
#include "support/TempTree.h"

using platform::MountedVolume;
using platform::StreamSource;
using platform::VolumeImage;

namespace {

// Builds a volume with the given file system, stream source and NTFS flag, and with the options
// fixed to "rw,relatime". Only a case that overwrites the options afterwards, such as the cifs one
// with nouser_xattr, carries an option that changes the answer.
MountedVolume volume(const std::string& fileSystem, StreamSource streams = StreamSource::Attributes,
                     bool ntfs = false)
{
    MountedVolume v;
    v.fileSystem = fileSystem;
    v.streams = streams;
    v.ntfs = ntfs;
    v.options = "rw,relatime";
    return v;
}

// Ends every line with "\n", so an empty list gives "". The expected part beginning with
// "\nAbhilfe" can therefore match only at the start of a later line.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(FolderCheck, VolumesOfEveryKind)
{
    MountedVolume ntfs3 = volume("ntfs3", StreamSource::Device, true);
    ntfs3.deviceNode = "/dev/sda1";
    MountedVolume ntfsOnLoop = volume("ntfs", StreamSource::Device, true);
    ntfsOnLoop.deviceNode = "/dev/loop0";
    ntfsOnLoop.imageFile = "/home/u/disk.img";
    MountedVolume noUserAttributes = volume("cifs");
    noUserAttributes.options = "rw,relatime,vers=3.1.1,nouser_xattr";
    const MountedVolume ntfs3g = volume("fuseblk", StreamSource::AttributesAndDevice, true);
    const VolumeImage loop0{"/dev/loop0", 0};

    // Each case feeds `volume`, `showsStreams` and `readable` to CheckVolume as its three
    // arguments. `keepsImage` says whether the result must carry `readable` back as its image or
    // no image at all.
    struct Case {
        const char* name;
        std::optional<MountedVolume> volume;
        bool showsStreams;
        std::optional<VolumeImage> readable;
        FolderKind kind;
        std::vector<std::string> says;  // in this order, across the lines
        bool keepsImage;
    } cases[] = {
        {"ext4", volume("ext4"), true, std::nullopt, FolderKind::Streams, {}, false},
        {"ntfs-3g, with its device for large streams", ntfs3g, true, loop0, FolderKind::Streams, {}, true},
        {"ntfs-3g without its stream interface",
         ntfs3g,
         false,
         loop0,
         FolderKind::NoStreams,
         {"ntfs-3g ohne Zugriff auf seine Streams", "streams_interface=xattr"},
         true},
        {"kernel file system",
         volume("proc"),
         false,
         std::nullopt,
         FolderKind::NoStreams,
         {"„proc“ ist ein Dateisystem des Kernels"},
         false},
        {"FAT on Linux",
         volume("vfat"),
         false,
         std::nullopt,
         FolderKind::NoStreams,
         {"„vfat“ kennt keine Streams"},
         false},
        {"FAT on Windows",
         volume("FAT32"),
         false,
         std::nullopt,
         FolderKind::NoStreams,
         {"„FAT32“ kennt keine Streams"},
         false},
        {"attributes switched off",
         noUserAttributes,
         false,
         std::nullopt,
         FolderKind::NoStreams,
         {"Option nouser_xattr", "ohne diese Option"},
         false},
        {"any other",
         volume("tmpfs"),
         false,
         std::nullopt,
         FolderKind::NoStreams,
         {"„tmpfs“ nimmt an diesem Ordner keine Streams auf"},
         false},
        {"volume unknown", std::nullopt, false, std::nullopt, FolderKind::NoStreams, {}, false},
        {"kernel NTFS driver, readable device",
         ntfs3,
         true,
         VolumeImage{"/dev/sda1", 0},
         FolderKind::NtfsDevice,
         {"„ntfs3“ zeigt die Streams", "direkt vom Gerät /dev/sda1 gelesen", "schreibgeschützt"},
         true},
        {"kernel NTFS driver that shows no attributes either, device not readable",
         ntfsOnLoop,
         false,
         std::nullopt,
         FolderKind::NtfsDeviceUnreadable,
         {"„ntfs“ zeigt die Streams", "Gerät /dev/loop0 (Abbild /home/u/disk.img) ist nicht lesbar",
          "\nAbhilfe: Lesezugriff auf /dev/loop0 (Abbild /home/u/disk.img), oder das Laufwerk mit ntfs-3g",
          "streams_interface=xattr"},
         false},
    };
    // SCOPED_TRACE puts the case's name on any failure inside this loop, since every case runs
    // through the same assertions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FolderCheck check = CheckVolume(c.volume, c.showsStreams, c.readable);
        EXPECT_EQ(check.Kind, c.kind);
        const std::string text = joined(check.Explanation);
        // `at` carries over from one search to the next, so each part must be found at or after
        // the position where the previous part began. For example, the four parts of the
        // unreadable-device case must appear in the listed order.
        size_t at = 0;
        for (const std::string& part : c.says) {
            at = text.find(part, at);
            // ASSERT_NE ends the whole test at the first part that is missing, not just this case,
            // and prints the explanation it searched.
            ASSERT_NE(at, std::string::npos) << part << " in\n" << text;
        }
        // A case that expects no text requires an empty explanation, not merely one without the
        // listed parts.
        if (c.says.empty()) {
            EXPECT_EQ(text, "");
        } else if (c.kind == FolderKind::NoStreams) {
            EXPECT_EQ(check.Explanation.size(), 1u) << "one line after the front end's own";
        }
        // For ntfs-3g the image stays even when the answer is NoStreams. For the unreadable
        // kernel-NTFS case, `readable` is nullopt, so no image is expected either way.
        EXPECT_EQ(check.Image, c.keepsImage ? c.readable : std::nullopt);
        // A volume that was passed in must come back with the result, and an unknown one must stay
        // absent.
        EXPECT_EQ(check.Volume.has_value(), c.volume.has_value());
    }
}

TEST(FolderCheck, RealFolders)
{
    TempTree tree;
    const std::string file = tree.file("file", "x");
    // A path that does not exist and a regular file are each told apart from a folder before any
    // volume is looked at.
    EXPECT_EQ(CheckFolder(tree.path("missing")).Kind, FolderKind::Missing);
    EXPECT_EQ(CheckFolder(file).Kind, FolderKind::NotAFolder);
#ifdef _WIN32
    // On Windows the answer follows whatever the temporary folder's volume actually supports for
    // named streams.
    EXPECT_EQ(CheckFolder(tree.root()).Kind,
              tree.hasNamedStreams() ? FolderKind::Streams : FolderKind::NoStreams);
#else
    // Elsewhere the temporary folder's volume is expected to take streams, and such an answer
    // carries no explanation.
    EXPECT_EQ(CheckFolder(tree.root()).Kind, FolderKind::Streams);
    EXPECT_TRUE(CheckFolder(tree.root()).Explanation.empty());

    // /proc is a mounted kernel file system, so the real check must reach the same line as the
    // "proc" case in the table and report the volume mounted at /proc.
    const FolderCheck proc = CheckFolder("/proc");
    EXPECT_EQ(proc.Kind, FolderKind::NoStreams);
    ASSERT_EQ(proc.Explanation.size(), 1u);
    EXPECT_NE(proc.Explanation[0].find("„proc“ ist ein Dateisystem des Kernels"), std::string::npos);
    ASSERT_TRUE(proc.Volume);
    EXPECT_EQ(proc.Volume->mountPoint, "/proc");
#endif
}

}  // namespace
