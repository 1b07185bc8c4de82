// Files whose attribute names take more than the 64 KiB the kernel lists, so that listxattr fails
// with E2BIG: made on a tmpfs mounted for the test, which takes as many `user.` attributes as its
// inode space allows (ext4 takes one block's worth). Mounting needs root; a test skips with the
// reason where the machine refuses it.
#pragma once

#include <sys/mount.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// A tmpfs on an empty folder for as long as the object lives.
class TmpfsMount {
public:
    explicit TmpfsMount(std::string folder) : folder_(std::move(folder))
    {
        // Inode space for the attributes: tmpfs counts them against it.
        if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                  "size=16m,nr_inodes=65536,mode=0755")
            == 0)
            mounted_ = true;
        else
            whyNot_ = "cannot mount a tmpfs on " + folder_ + ": " + std::strerror(errno);
    }
    ~TmpfsMount()
    {
        if (mounted_)
            umount2(folder_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string whyNot_;
};

// Gives the file at `path` 4,000 further (empty) attributes, a list of 72,000 bytes. Empty when
// its list can no longer be read, else why not.
inline std::string makeAttributeListTooLong(const std::string& path)
{
    for (int i = 0; i < 4000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "user.filler.%05d", i);
        if (lsetxattr(path.c_str(), name, "", 0, 0) != 0)
            return "the file system takes no more attributes (" + std::string(std::strerror(errno)) + ")";
    }
    std::vector<char> list(64 * 1024);
    if (llistxattr(path.c_str(), list.data(), list.size()) >= 0 || errno != E2BIG)
        return "the file system lists the attributes all the same";
    return {};
}
