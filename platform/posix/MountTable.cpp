#include "platform/posix/MountTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/posix/Fd.h"
#include "platform/posix/ParentFolder.h"

namespace platform::posix {
namespace {

// The kernel writes a blank, tab, newline and backslash in a path of mountinfo as "\" and three
// octal digits.
std::string unescaped(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](size_t at) {
            return at < field.size() && field[at] >= '0' && field[at] <= '7';
        };
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8
                                     + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
        const size_t end = std::min(line.find(' ', at), line.size());
        if (end > at)
            fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

template <class Number>
bool parseNumber(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "MAJ:MIN"
bool parseDeviceNumber(std::string_view text, uint32_t& major, uint32_t& minor)
{
    const size_t colon = text.find(':');
    return colon != std::string_view::npos && parseNumber(text.substr(0, colon), major)
           && parseNumber(text.substr(colon + 1), minor);
}

std::optional<MountEntry> parseLine(std::string_view line)
{
    // ID PARENT MAJ:MIN ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS
    const std::vector<std::string_view> f = fieldsOf(line);
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-")
        ++dash;
    if (dash + 2 >= f.size())
        return std::nullopt;
    MountEntry entry;
    if (!parseDeviceNumber(f[2], entry.major, entry.minor))
        return std::nullopt;
    entry.root = unescaped(f[3]);
    entry.mountPoint = unescaped(f[4]);
    entry.mountOptions = unescaped(f[5]);
    entry.fileSystem = unescaped(f[dash + 1]);
    entry.source = unescaped(f[dash + 2]);
    if (dash + 3 < f.size())
        entry.superOptions = unescaped(f[dash + 3]);
    return entry;
}

bool holds(std::string_view mountPoint, std::string_view path)
{
    if (mountPoint == "/")
        return path.starts_with('/');
    return path.starts_with(mountPoint)
           && (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// A sysfs value: its one line without the newline.
std::optional<std::string> readValue(const std::string& path)
{
    std::optional<std::string> text = readSystemFile(path);
    if (text && text->ends_with('\n'))
        text->pop_back();
    return text;
}

// "KEY=value" of a uevent file, or the value of "E:KEY=value" of a udev database file.
std::optional<std::string> valueOf(std::string_view text, std::string_view key)
{
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.starts_with(key))
            return std::string(line.substr(key.size()));
        at = end + 1;
    }
    return std::nullopt;
}

std::string realPath(const std::string& path)
{
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return {};
    std::string out(resolved);
    free(resolved);
    return out;
}

// The device node, and for a loop device (or a partition of one) the image behind it, from the
// device's folder in sysfs.
void findDevice(MountedVolume& volume, const DeviceFiles& files)
{
    const std::string number = std::to_string(volume.deviceMajor) + ":" + std::to_string(volume.deviceMinor);
    const std::string folder = realPath(files.sysDevBlock + "/" + number);
    if (folder.empty())
        return;  // no block device: a network or virtual file system, or FUSE without one
    if (const std::optional<std::string> uevent = readSystemFile(folder + "/uevent"))
        if (const std::optional<std::string> name = valueOf(*uevent, "DEVNAME="); name && !name->empty())
            volume.deviceNode = files.dev + "/" + *name;

    std::string disk = folder;
    uint64_t start = 0;
    if (access((folder + "/partition").c_str(), F_OK) == 0) {
        const std::optional<std::string> sectors = readValue(folder + "/start");
        if (!sectors || !parseNumber(*sectors, start) || start > UINT64_MAX / 512)
            return;
        start *= 512;  // sysfs counts in sectors of 512 bytes, whatever the device's own size
        disk = parentFolderOf(folder);
    }
    const std::optional<std::string> backing = readValue(disk + "/loop/backing_file");
    const std::optional<std::string> loopOffset = readValue(disk + "/loop/offset");
    uint64_t offset = 0;
    // A backing file removed since it was attached is named with this mark; the name then
    // leads nowhere, or to another file.
    if (!backing || backing->empty() || backing->ends_with(" (deleted)") || !loopOffset
        || !parseNumber(*loopOffset, offset) || offset > UINT64_MAX - start)
        return;
    volume.imageFile = *backing;
    volume.imageOffset = offset + start;
}

// Opens `path` for reading without blocking, as what it must be: the volume's block device, or a
// regular file. Invalid otherwise.
Fd openForReading(const std::string& path, bool device, uint32_t major, uint32_t minor)
{
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat st;
    if (!fd.valid() || fstat(fd.get(), &st) != 0)
        return Fd();
    // A /dev of its own (a container) may have another device under the name.
    const bool right =
        device ? S_ISBLK(st.st_mode) && st.st_rdev == makedev(major, minor) : S_ISREG(st.st_mode);
    return right ? std::move(fd) : Fd();
}

bool startsWithNtfsBootSector(int fd, uint64_t offset)
{
    std::array<char, 11> start{};
    const ssize_t n = pread(fd, start.data(), start.size(), static_cast<off_t>(offset));
    return n == static_cast<ssize_t>(start.size()) && std::memcmp(start.data() + 3, "NTFS    ", 8) == 0;
}

struct OpenImage {
    Fd fd;
    VolumeImage where;
};

// The volume's device node, or else its image file at its offset, open for reading.
std::optional<OpenImage> openImage(const MountedVolume& volume)
{
    if (!volume.deviceNode.empty())
        if (Fd fd = openForReading(volume.deviceNode, true, volume.deviceMajor, volume.deviceMinor);
            fd.valid())
            return OpenImage{std::move(fd), {volume.deviceNode, 0}};
    // The image behind a loop device can often be read where the device cannot: one that the user
    // mounted through udisks is the user's own file.
    if (!volume.imageFile.empty())
        if (Fd fd = openForReading(volume.imageFile, false, 0, 0); fd.valid())
            return OpenImage{std::move(fd), {volume.imageFile, volume.imageOffset}};
    return std::nullopt;
}

bool imageIsNtfs(const MountedVolume& volume)
{
    const std::optional<OpenImage> image = openImage(volume);
    return image && startsWithNtfsBootSector(image->fd.get(), image->where.offset);
}

// What udev found on the device, where it keeps a record of it.
std::optional<std::string> udevFileSystem(const MountedVolume& volume, const DeviceFiles& files)
{
    const std::optional<std::string> record =
        readSystemFile(files.udevData + "/b" + std::to_string(volume.deviceMajor) + ":"
                       + std::to_string(volume.deviceMinor));
    return record ? valueOf(*record, "E:ID_FS_TYPE=") : std::nullopt;
}

bool isKernelNtfsDriver(std::string_view fileSystem) { return fileSystem == "ntfs3" || fileSystem == "ntfs"; }

std::string_view firstOption(std::string_view options) { return options.substr(0, options.find(',')); }

}  // namespace

std::optional<std::string> readSystemFile(const std::string& path)
{
    const Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid())
        return std::nullopt;
    std::string text;
    std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t n = read(fd.get(), buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(buffer.data(), static_cast<size_t>(n));
    }
}

std::vector<MountEntry> parseMountInfo(std::string_view text)
{
    std::vector<MountEntry> table;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (std::optional<MountEntry> entry = parseLine(text.substr(at, end - at)))
            table.push_back(std::move(*entry));
        at = end + 1;
    }
    return table;
}

const MountEntry* mountOf(const std::vector<MountEntry>& table, uint32_t major, uint32_t minor,
                          std::string_view path)
{
    const MountEntry* found = nullptr;
    for (const MountEntry& entry : table) {
        if (entry.major != major || entry.minor != minor || !holds(entry.mountPoint, path))
            continue;
        if (!found || entry.mountPoint.size() >= found->mountPoint.size())
            found = &entry;
    }
    return found;
}

std::string pathInside(const MountEntry& mount, std::string_view path)
{
    std::string_view below = path;
    if (mount.mountPoint != "/")
        below.remove_prefix(mount.mountPoint.size());
    else if (below == "/")
        below = {};
    if (below.empty())
        return mount.root;
    return mount.root == "/" ? std::string(below) : mount.root + std::string(below);
}

StreamSource streamSourceOf(std::string_view fileSystem, bool ntfs)
{
    if (isKernelNtfsDriver(fileSystem))
        return StreamSource::Device;
    return ntfs ? StreamSource::AttributesAndDevice : StreamSource::Attributes;
}

MountedVolume describeMount(const MountEntry& mount, std::string_view path, const DeviceFiles& files)
{
    MountedVolume volume;
    volume.fileSystem = mount.fileSystem;
    volume.source = mount.source;
    volume.mountPoint = mount.mountPoint;
    volume.pathInside = pathInside(mount, path);
    volume.options =
        mount.superOptions.empty() ? mount.mountOptions : mount.mountOptions + "," + mount.superOptions;
    volume.readWrite =
        firstOption(mount.superOptions.empty() ? mount.mountOptions : mount.superOptions) == "rw";
    volume.deviceMajor = mount.major;
    volume.deviceMinor = mount.minor;
    findDevice(volume, files);

    if (isKernelNtfsDriver(mount.fileSystem)) {
        volume.ntfs = true;
    } else if (mount.fileSystem == "fuseblk") {
        // FUSE drivers of other file systems (exFAT, for one) mount block devices too.
        const std::optional<std::string> found = udevFileSystem(volume, files);
        volume.ntfs = found ? *found == "ntfs" : imageIsNtfs(volume);
    } else if (mount.fileSystem == "fuse" && mount.source.starts_with('/')) {
        // ntfs-3g mounts an image file without a loop device as plain FUSE, naming the file.
        MountedVolume image = volume;
        image.imageFile = mount.source;
        image.imageOffset = 0;
        if (imageIsNtfs(image)) {
            volume = std::move(image);
            volume.ntfs = true;
        }
    }
    volume.streams = streamSourceOf(volume.fileSystem, volume.ntfs);
    return volume;
}

}  // namespace platform::posix

namespace platform {

std::optional<VolumeImage> readableImageOf(const MountedVolume& volume)
{
    std::optional<posix::OpenImage> image = posix::openImage(volume);
    if (!image)
        return std::nullopt;
    return std::move(image->where);
}

}  // namespace platform
