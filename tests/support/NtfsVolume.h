// A real NTFS volume through ntfs-3g, for as long as the object lives: an image made with mkntfs
// in an empty temporary folder, mounted on a folder beside it. Streams are written through
// ntfs-3g's Windows-style "file:stream" names (streams_interface=windows); mounted again the
// default way, they are `user.` attributes, as a user of the volume sees them. Needs mkntfs,
// ntfs-3g and FUSE; whyNot() says what the machine lacks. ntfs-3g mounts the image file as a
// plain FUSE file system; attached to a loop device first, the volume is mounted as a block
// device (`fuseblk`), the way a desktop mounts a partition.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

class NtfsVolume {
public:
    // Makes the volume in `folder` and mounts it for writing streams by name.
    explicit NtfsVolume(const std::string& folder)
        : image_(folder + "/volume.img"), source_(image_), mount_(folder + "/mnt")
    {
        int status = 0;
        for (const char* tool : {"mkntfs", "ntfs-3g", "fusermount"}) {
            run(std::string("command -v ") + tool, status);
            if (status != 0) {
                whyNot_ = std::string(tool) + " is not installed (Debian packages ntfs-3g, fuse3)";
                return;
            }
        }
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            whyNot_ = "/dev/fuse is not available here";
            return;
        }
        mkdir(mount_.c_str(), 0755);
        run("truncate -s 24M " + image_, status);
        const std::string out = run("mkntfs -F -q -f " + image_, status);
        if (status != 0)
            whyNot_ = "mkntfs failed: " + out;
        else if (!remount("-o streams_interface=windows"))
            whyNot_ = "ntfs-3g cannot mount here (FUSE refused): " + whyNot_;
    }
    ~NtfsVolume()
    {
        unmount();
        int status = 0;
        if (source_ != image_)
            run("losetup -d " + source_, status);
    }
    NtfsVolume(const NtfsVolume&) = delete;
    NtfsVolume& operator=(const NtfsVolume&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }

    // Mounts the volume (again) with ntfs-3g's `options`; "" is the way a user mounts it. False,
    // with ntfs-3g's words in whyNot(), when that fails.
    bool remount(const std::string& options)
    {
        unmount();
        int status = 0;
        const std::string out = run("ntfs-3g " + options + " " + source_ + " " + mount_, status);
        mounted_ = status == 0;
        if (!mounted_)
            whyNot_ = out;
        return mounted_;
    }
    void unmount()
    {
        int status = 0;
        // Lazily where a program still has something open there (a window's folder watcher).
        if (mounted_)
            run("fusermount -u " + mount_ + " || fusermount -u -z " + mount_, status);
        mounted_ = false;
    }

    // Mounts the volume from a loop device from now on; false, with the reason in whyNot(), where
    // the machine gives none (losetup needs root and a kernel with loop devices).
    bool attachLoopDevice()
    {
        unmount();
        int status = 0;
        std::string device = run("losetup -f --show " + image_, status);
        if (status != 0 || device.empty()) {
            whyNot_ = "no loop device: " + device;
            return false;
        }
        device.pop_back();  // the newline
        source_ = device;
        return true;
    }

    // The image file, or the loop device it is attached to.
    const std::string& source() const { return source_; }
    const std::string& root() const { return mount_; }
    // The image file, for readers of their own once it is unmounted.
    const std::string& image() const { return image_; }
    std::string path(const std::string& relative) const { return mount_ + "/" + relative; }
    // Writes a file, or with "file:stream" a stream while mounted for that.
    void write(const std::string& relative, const std::string& content) const
    {
        std::ofstream(path(relative), std::ios::binary) << content;
    }

private:
    static std::string run(const std::string& command, int& status)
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

    std::string image_, source_, mount_;
    bool mounted_ = false;
    std::string whyNot_;
};

// What a test suite keeps of the one image it makes for all its tests: why there is none (the
// tests skip with it), the image, its checksum to compare after the last test, and the temporary
// folder it lies in.
template <class Tree>
struct SuiteImage {
    std::string whyNot;
    std::string image;
    std::string sum;
    std::unique_ptr<Tree> temp;
};
