/*
 * Serves libntfs-3g's reads of one volume from a read-only descriptor. The library's callbacks
 * find the ReadOnlyDevice through d_private and pass every read, sequential or positioned, to
 * readAt, which splits a request around the redirected range. readPlain then serves small reads
 * that stay inside one 64 KiB block from the block cache and sends the rest to readFile, which
 * clips at the volume's length and adds its offset. The library's seek position lives in
 * position_, which seek and read share.
 */
#include "platform/posix/ReadOnlyDevice.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace platform::posix {

// This replaces any earlier redirect. A length of 0 turns redirection off, because readAt then
// reads plainly.
void ReadOnlyDevice::redirect(uint64_t from, uint64_t to, uint64_t length)
{
    redirectFrom_ = from;
    redirectTo_ = to;
    redirectLength_ = length;
}

int64_t ReadOnlyDevice::readFile(unsigned char* buffer, uint64_t count, uint64_t position) const
{
    // At or past the end the result is 0, as at end of file, not an error. Clipping count keeps
    // pread from reaching into whatever follows the volume.
    if (position >= length_)
        return 0;
    count = std::min(count, length_ - position);
    uint64_t done = 0;
    while (done < count) {
        const ssize_t got =
            pread(file_.get(), buffer + done, count - done, static_cast<off_t>(offset_ + position + done));
        // Interrupted by a signal: try the same range again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        // The file ends before offset_ + length_, so the bytes read so far are returned.
        if (got == 0)
            break;
        done += static_cast<uint64_t>(got);
    }
    return static_cast<int64_t>(done);
}

// The block at `position` (a multiple of BlockSize), read when it is not cached; nothing when it
// cannot be read.
const ReadOnlyDevice::Block* ReadOnlyDevice::cachedBlock(uint64_t position)
{
    // Least recently used replacement. A hit takes a fresh lastUse from the counter uses_. On a
    // miss the slot with the smallest lastUse is reused, and a never-used slot (lastUse 0) goes
    // first.
    Block* oldest = &blocks_[0];
    for (Block& block : blocks_) {
        if (block.position == position) {
            block.lastUse = ++uses_;
            return &block;
        }
        if (block.lastUse < oldest->lastUse)
            oldest = &block;
    }
    oldest->bytes.resize(BlockSize);
    const int64_t got = readFile(oldest->bytes.data(), BlockSize, position);
    // Marking the slot empty keeps a half-overwritten buffer from being found later as a hit for
    // its old position.
    if (got < 0) {
        oldest->position = UINT64_MAX;
        return nullptr;
    }
    oldest->position = position;
    // At the volume's end this can be less than BlockSize, and readPlain hands out only these
    // bytes.
    oldest->length = static_cast<uint64_t>(got);
    oldest->lastUse = ++uses_;
    return oldest;
}

int64_t ReadOnlyDevice::readPlain(unsigned char* buffer, uint64_t count, uint64_t position)
{
    // Only reads of at most 16 KiB that stay within one block use the cache. For example, 1 KiB at
    // 64512 ends exactly at 65536 and is cached, while 1 KiB at 65000 crosses into the next block
    // and goes to the file.
    const uint64_t start = position / BlockSize * BlockSize;
    if (count > BlockSize / 4 || position + count > start + BlockSize)
        return readFile(buffer, count, position);
    const Block* block = cachedBlock(start);
    if (!block)
        return -1;
    const uint64_t within = position - start;
    // An offset past a short last block yields 0 bytes, like end of file.
    const uint64_t got = within >= block->length ? 0 : std::min(count, block->length - within);
    std::copy_n(block->bytes.data() + within, got, buffer);
    return static_cast<int64_t>(got);
}

int64_t ReadOnlyDevice::readAt(void* buffer, uint64_t count, uint64_t position)
{
    auto* bytes = static_cast<unsigned char*>(buffer);
    const uint64_t end = position + count;
    const uint64_t redirectEnd = redirectFrom_ + redirectLength_;
    // The plain path is taken when there is no redirect or the request ends before the range or
    // starts after it.
    if (redirectLength_ == 0 || end <= redirectFrom_ || position >= redirectEnd)
        return readPlain(bytes, count, position);
    // Before, inside and after the redirected range, each read where it comes from.
    uint64_t done = 0;
    // With redirect(1000, 5000, 100), a 200-byte read at 950 takes 50 bytes at 950, then 100 bytes
    // at 5000, then 50 bytes at 1100.
    while (done < count) {
        const uint64_t at = position + done;
        uint64_t piece;
        int64_t got;
        if (at < redirectFrom_) {
            piece = std::min(count - done, redirectFrom_ - at);
            got = readPlain(bytes + done, piece, at);
        } else if (at < redirectEnd) {
            piece = std::min(count - done, redirectEnd - at);
            got = readPlain(bytes + done, piece, redirectTo_ + (at - redirectFrom_));
        } else {
            piece = count - done;
            got = readPlain(bytes + done, piece, at);
        }
        // A failure after some bytes is reported as a short read of those bytes.
        if (got < 0)
            return done > 0 ? static_cast<int64_t>(done) : -1;
        done += static_cast<uint64_t>(got);
        // A short piece means the volume ended, and reading on would leave a gap in the buffer.
        if (static_cast<uint64_t>(got) < piece)
            break;
    }
    return static_cast<int64_t>(done);
}

// The library's view of the device. Opening for writing, writing and changing the device's
// settings are refused; sync has nothing to do.
struct ReadOnlyDeviceOperations {
    // d_private holds the ReadOnlyDevice given to ntfs_device_alloc in makeLibraryDevice.
    static ReadOnlyDevice& of(ntfs_device* dev) { return *static_cast<ReadOnlyDevice*>(dev->d_private); }

    static int open(ntfs_device* dev, int flags)
    {
        if ((flags & O_ACCMODE) != O_RDONLY) {
            errno = EROFS;
            return -1;
        }
        NDevSetOpen(dev);
        NDevSetReadOnly(dev);
        // Each open starts the library's sequential position again at 0.
        of(dev).position_ = 0;
        return 0;
    }
    static int close(ntfs_device* dev)
    {
        NDevClearOpen(dev);
        return 0;
    }
    static s64 seek(ntfs_device* dev, s64 offset, int whence)
    {
        ReadOnlyDevice& device = of(dev);
        // An unknown whence gives base -1, which is refused. SEEK_END counts from the volume's
        // length, not the file's. Seeking past the end is allowed, and reads there return 0.
        const s64 base = whence == SEEK_SET   ? 0
                         : whence == SEEK_CUR ? device.position_
                         : whence == SEEK_END ? static_cast<s64>(device.length_)
                                              : -1;
        if (base < 0 || base + offset < 0) {
            errno = EINVAL;
            return -1;
        }
        return device.position_ = base + offset;
    }
    static s64 read(ntfs_device* dev, void* buffer, s64 count)
    {
        ReadOnlyDevice& device = of(dev);
        // The position advances only by bytes actually read, so errors and end of volume leave it
        // unchanged.
        const s64 got = pread(dev, buffer, count, device.position_);
        if (got > 0)
            device.position_ += got;
        return got;
    }
    static s64 pread(ntfs_device* dev, void* buffer, s64 count, s64 offset)
    {
        // Negative values are refused before the conversion to unsigned would make them huge.
        if (count < 0 || offset < 0) {
            errno = EINVAL;
            return -1;
        }
        return of(dev).readAt(buffer, static_cast<uint64_t>(count), static_cast<uint64_t>(offset));
    }
    static s64 write(ntfs_device*, const void*, s64)
    {
        errno = EROFS;
        return -1;
    }
    static s64 pwrite(ntfs_device*, const void*, s64, s64)
    {
        errno = EROFS;
        return -1;
    }
    static int sync(ntfs_device*) { return 0; }
    static int stat(ntfs_device* dev, struct stat* buffer)
    {
        if (fstat(of(dev).file_.get(), buffer) != 0)
            return -1;
        // The library sees the volume's length as the size, not the size of the underlying file.
        buffer->st_size = static_cast<off_t>(of(dev).length_);
        return 0;
    }
    static int ioctl(ntfs_device* dev, unsigned long request, void* argument)
    {
        switch (request) {
            case BLKGETSIZE64:
                *static_cast<uint64_t*>(argument) = of(dev).length_;
                return 0;
            // BLKGETSIZE counts 512-byte sectors, so a 1 MiB volume reports 2048.
            case BLKGETSIZE:
                *static_cast<unsigned long*>(argument) = static_cast<unsigned long>(of(dev).length_ / 512);
                return 0;
            case BLKSSZGET:  // only asks
                return ::ioctl(of(dev).file_.get(), BLKSSZGET, argument);
            default:
                errno = ENOTTY;
                return -1;
        }
    }
};

namespace {
// Designated initializers leave any member not named here null.
ntfs_device_operations readOnlyOperations = {
    .open = ReadOnlyDeviceOperations::open,
    .close = ReadOnlyDeviceOperations::close,
    .seek = ReadOnlyDeviceOperations::seek,
    .read = ReadOnlyDeviceOperations::read,
    .write = ReadOnlyDeviceOperations::write,
    .pread = ReadOnlyDeviceOperations::pread,
    .pwrite = ReadOnlyDeviceOperations::pwrite,
    .sync = ReadOnlyDeviceOperations::sync,
    .stat = ReadOnlyDeviceOperations::stat,
    .ioctl = ReadOnlyDeviceOperations::ioctl,
};
}  // namespace

ntfs_device* ReadOnlyDevice::makeLibraryDevice(const std::string& name)
{
    return ntfs_device_alloc(name.c_str(), 0, &readOnlyOperations, this);
}

}  // namespace platform::posix
