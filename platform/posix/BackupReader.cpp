#include "platform/BackupReader.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/Text.h"
#include "platform/posix/RelativeXattr.h"
#include "platform/posix/StreamNames.h"

namespace platform {
namespace {

constexpr size_t ListSize = 64 * 1024;  // XATTR_LIST_MAX: the largest list there can be
// The kernel allocates a buffer of the size asked for on every call: asking for 64 KiB on each of
// a million files costs more than the file system's own work, and most lists are short or empty.
constexpr size_t FirstListSize = 512;
constexpr uint32_t AlternateDataId = 4;

void putLe(std::vector<unsigned char>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

BackupReader::BackupReader() : names_(new char[ListSize]) {}

BackupReader::~BackupReader() { close(); }

bool BackupReader::open(const ObjectRef& object)
{
    close();
    ssize_t len = posix::listXattrAt(object.dirFd(), object.name(), names_.get(), FirstListSize);
    if (len < 0 && errno == ERANGE)
        len = posix::listXattrAt(object.dirFd(), object.name(), names_.get(), ListSize);
    if (len < 0) {
        // No attribute support or no such object: an object we cannot look into.
        return errno == ENOTSUP;
    }
    for (ssize_t off = 0; off < len;) {
        const char* attribute = names_.get() + off;
        const size_t attributeLen = strnlen(attribute, static_cast<size_t>(len - off));
        off += static_cast<ssize_t>(attributeLen) + 1;
        std::string_view streamName;
        if (!posix::streamNameOfAttribute({attribute, attributeLen}, streamName))
            continue;
        ssize_t size = posix::getXattrAt(object.dirFd(), object.name(), attribute, nullptr, 0);
        if (size < 0)
            continue;  // removed meanwhile
        std::string raw(1, ':');
        raw.append(streamName).append(":$DATA");
        const std::u16string rawName = toUtf16(raw);
        const size_t nameBytes = rawName.size() * 2;
        putLe(headers_, AlternateDataId, 4);
        putLe(headers_, 0, 4);
        putLe(headers_, static_cast<uint64_t>(size), 8);
        putLe(headers_, nameBytes, 4);
        for (char16_t unit : rawName)
            putLe(headers_, unit, 2);
        streams_.push_back({headers_.size(), static_cast<uint64_t>(size)});
    }
    return true;
}

void BackupReader::close()
{
    headers_.clear();
    streams_.clear();
    position_ = 0;
    current_ = 0;
    dataLeft_ = 0;
}

uint32_t BackupReader::read(void* buffer, uint32_t size)
{
    if (dataLeft_ > 0 || current_ >= streams_.size())
        return 0;
    const size_t end = streams_[current_].end;
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(size, end - position_));
    std::memcpy(buffer, headers_.data() + position_, count);
    position_ += count;
    if (position_ == end) {  // header and name read: the data comes next
        dataLeft_ = streams_[current_].dataSize;
        ++current_;
    }
    return count;
}

uint64_t BackupReader::seek(uint64_t distance)
{
    const uint64_t moved = std::min(distance, dataLeft_);
    dataLeft_ -= moved;
    return moved;
}

}  // namespace platform
