// The device libntfs-3g reads a volume through: a file or block device opened read-only, seen
// from the volume's byte offset to its end, that refuses every write. Reads beyond the volume's
// end find nothing, so a damaged volume cannot reach into the partition after it. The library
// reads one MFT record (1 KiB) at a time; small reads are served from a few cached 64 KiB
// blocks, so that a walk, whose records mostly lie side by side, costs a read per 64 records.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/posix/Fd.h"
#include "platform/posix/NtfsLibrary.h"

namespace platform::posix {

class ReadOnlyDevice {
public:
    ReadOnlyDevice(Fd file, uint64_t offset, uint64_t length)
        : file_(std::move(file)), offset_(offset), length_(length)
    {}
    ReadOnlyDevice(const ReadOnlyDevice&) = delete;
    ReadOnlyDevice& operator=(const ReadOnlyDevice&) = delete;

    // From now on the `length` bytes at `from` (volume offsets) read as those at `to`: how a
    // volume whose $MFTMirr is out of date is read with the mirror taken from $MFT.
    void redirect(uint64_t from, uint64_t to, uint64_t length);

    // A libntfs-3g device on this one, which must outlive it. ntfs_umount frees it; after a
    // failed ntfs_device_mount, ntfs_device_free does.
    ntfs_device* makeLibraryDevice(const std::string& name);

    // Reads at `position` of the volume; fewer bytes at its end, -1 with errno on failure.
    int64_t readAt(void* buffer, uint64_t count, uint64_t position);
    uint64_t length() const { return length_; }

private:
    int64_t readPlain(unsigned char* buffer, uint64_t count, uint64_t position);
    int64_t readFile(unsigned char* buffer, uint64_t count, uint64_t position) const;

    static constexpr uint64_t BlockSize = 64 * 1024;
    static constexpr size_t CachedBlocks = 16;
    struct Block {
        uint64_t position = UINT64_MAX;  // none
        uint64_t length = 0;
        uint64_t lastUse = 0;
        std::vector<unsigned char> bytes;
    };
    const Block* cachedBlock(uint64_t position);

    Fd file_;
    uint64_t offset_;
    uint64_t length_;
    uint64_t redirectFrom_ = 0, redirectTo_ = 0, redirectLength_ = 0;
    std::array<Block, CachedBlocks> blocks_;
    uint64_t uses_ = 0;

    friend struct ReadOnlyDeviceOperations;
    int64_t position_ = 0;  // for the library's seek and read
};

}  // namespace platform::posix
