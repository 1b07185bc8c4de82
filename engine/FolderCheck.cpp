/*
 * Sorts a start folder into a FolderKind and, where it cannot be scanned as it stands, gives the
 * user's lines of explanation. CheckFolder first tests that the path exists and is a folder, then
 * that it can be listed. Only then does it ask the platform for the folder's mounted volume and
 * whether the file system shows streams there. Where the volume's streams do not come through
 * attributes, it also asks which part of the device this user can read. CheckVolume then picks the
 * kind from these facts, and the helpers above it choose the wording.
 */
#include "engine/FolderCheck.h"

#include <algorithm>
#include <string_view>

#include "engine/mfsADS.h"
#include "platform/FileSystem.h"
#include "platform/Translation.h"

using platform::formatted;
using platform::translated;

namespace {

// File system names are ASCII; Windows writes them in capitals.
bool sameName(std::string_view a, std::string_view b)
{
    // Only A–Z are folded, so other bytes must match exactly; std::equal over both ranges is false
    // for different lengths, so "VFAT" matches "vfat" but "vfat" does not match "vfat32".
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    // True when `name` equals any entry, ignoring ASCII case; an empty list gives false.
    return std::any_of(names.begin(), names.end(), [name](std::string_view n) { return sameName(name, n); });
}

// Views of the kernel's own state, not stores of files.
bool isKernelFileSystem(std::string_view fileSystem)
{
    return isOneOf(fileSystem, {"proc",       "sysfs",   "devtmpfs",   "devpts",      "cgroup", "cgroup2",
                                "debugfs",    "tracefs", "securityfs", "pstore",      "bpf",    "configfs",
                                "fusectl",    "mqueue",  "hugetlbfs",  "binfmt_misc", "autofs", "efivarfs",
                                "rpc_pipefs", "nsfs",    "selinuxfs"});
}

// File systems that have no named streams at all (Linux's names and Windows').
bool isStreamlessFileSystem(std::string_view fileSystem)
{
    return isOneOf(fileSystem, {"vfat", "msdos", "fat", "fat32", "exfat", "iso9660", "cdfs", "udf"});
}

// Mount options are a comma-separated list, and each item is compared whole and with case. For
// "rw,nouser_xattr" the items are "rw" (0..2) and then "nouser_xattr" (3..15), which matches;
// "user_xattr" would match neither.
bool hasOption(std::string_view options, std::string_view option)
{
    size_t at = 0;
    // `<=` lets the item after the last comma be tested too: that is the last item, or an empty
    // one after a trailing comma.
    while (at <= options.size()) {
        const size_t end = std::min(options.find(',', at), options.size());
        if (options.substr(at, end - at) == option)
            return true;
        // After the last item, `end` is the size, so `at` passes it and the loop stops.
        at = end + 1;
    }
    return false;
}

// Why a volume shows no named streams, and what helps.
std::vector<std::string> whyNoStreams(const platform::MountedVolume& volume)
{
    // Reached only for a volume whose streams come through the file system. An NTFS volume here is
    // therefore explained as an ntfs-3g mount without stream access. The tests run from the most
    // specific cause down to the general last line.
    if (volume.ntfs)
        return {
            translated("Dieses NTFS-Laufwerk ist mit ntfs-3g ohne Zugriff auf seine Streams eingebunden. "
                       "Abhilfe: es mit der Option streams_interface=xattr (der Vorgabe) neu einbinden.")};
    if (isKernelFileSystem(volume.fileSystem))
        return {
            formatted("„%1“ ist ein Dateisystem des Kernels, das keine Dateien speichert; dort gibt es keine "
                      "Streams. Wählen Sie einen Ordner auf einem Laufwerk.",
                      {volume.fileSystem})};
    if (isStreamlessFileSystem(volume.fileSystem))
        return {
            formatted("Das Dateisystem „%1“ kennt keine Streams; auf diesem Laufwerk kann es keine geben.",
                      {volume.fileSystem})};
    if (hasOption(volume.options, "nouser_xattr"))
        return {translated("Das Laufwerk ist mit der Option nouser_xattr eingebunden, die seine Streams "
                           "abschaltet. Abhilfe: es ohne diese Option neu einbinden.")};
    return {formatted("Das Dateisystem „%1“ nimmt an diesem Ordner keine Streams auf.", {volume.fileSystem})};
}

// The device as the user knows it: its node, with the image file behind a loop device.
std::string deviceName(const platform::MountedVolume& volume)
{
    // Without a device node the image file is named, or failing that the mount source. With both a
    // node and an image, a loop device reads e.g. "/dev/loop0 (Abbild /a.img)".
    if (volume.deviceNode.empty())
        return volume.imageFile.empty() ? volume.source : volume.imageFile;
    if (volume.imageFile.empty())
        return volume.deviceNode;
    return formatted("%1 (Abbild %2)", {volume.deviceNode, volume.imageFile});
}

// Two lines: what is wrong, then what helps.
std::vector<std::string> deviceUnreadable(const platform::MountedVolume& volume)
{
    const std::string device = deviceName(volume);
    return {formatted("Der Treiber „%1“ zeigt die Streams dieses NTFS-Laufwerks nicht, und das Gerät %2 ist "
                      "nicht lesbar.",
                      {volume.fileSystem, device}),
            formatted("Abhilfe: Lesezugriff auf %1, oder das Laufwerk mit ntfs-3g einbinden (Option "
                      "streams_interface=xattr, die Vorgabe).",
                      {device})};
}

// The scan reads such a folder's volume from its device: said, since what it finds there is
// read-only here.
std::vector<std::string> deviceRead(const platform::MountedVolume& volume)
{
    return {formatted("Der Treiber „%1“ zeigt die Streams dieses NTFS-Laufwerks nicht; sie werden direkt vom "
                      "Gerät %2 gelesen und sind hier schreibgeschützt.",
                      {volume.fileSystem, deviceName(volume)})};
}

}  // namespace

// An unknown volume counts as Attributes, so it is never taken for a device. A Device source
// therefore implies a present volume, which makes `*volume` below valid. In that case `readable`
// alone decides the kind, and `showsStreams` is not looked at.
FolderCheck CheckVolume(std::optional<platform::MountedVolume> volume, bool showsStreams,
                        std::optional<platform::VolumeImage> readable)
{
    FolderCheck check;
    const platform::StreamSource source = volume ? volume->streams : platform::StreamSource::Attributes;
    if (source == platform::StreamSource::Device) {
        check.Kind = readable ? FolderKind::NtfsDevice : FolderKind::NtfsDeviceUnreadable;
        check.Explanation = readable ? deviceRead(*volume) : deviceUnreadable(*volume);
    } else if (showsStreams) {
        check.Kind = FolderKind::Streams;
    } else {
        check.Kind = FolderKind::NoStreams;
        // Without a known volume no cause can be named, so Explanation stays empty and the front
        // end's own line stands alone.
        if (volume)
            check.Explanation = whyNoStreams(*volume);
    }
    // A readable image is kept only where streams are not read through attributes; the volume is
    // kept in every case.
    if (source != platform::StreamSource::Attributes)
        check.Image = std::move(readable);
    check.Volume = std::move(volume);
    return check;
}

FolderCheck CheckFolder(const std::string& folder)
{
    FolderCheck check;
    if (!platform::directoryExists(folder)) {
        // Something at the path that is not a folder is NotAFolder; nothing at all is Missing.
        check.Kind = platform::fileExists(folder) ? FolderKind::NotAFolder : FolderKind::Missing;
        return check;
    }
    // Readable first: the volume is asked through the folder itself, and a folder the user may
    // not read is no question of its volume.
    if (!platform::Directory::open(folder)) {
        check.Kind = FolderKind::Unreadable;
        return check;
    }
    std::optional<platform::MountedVolume> volume = platform::mountedVolumeOf(folder);
    std::optional<platform::VolumeImage> readable;
    // The device is asked about only where the file system does not give the streams through
    // attributes.
    if (volume && volume->streams != platform::StreamSource::Attributes)
        readable = platform::readableImageOf(*volume);
    // Asked for every volume; CheckVolume ignores the answer for a Device source.
    const bool showsStreams = SupportsStreams(folder);
    return CheckVolume(std::move(volume), showsStreams, std::move(readable));
}
