#include "platform/BackupReader.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/Text.h"
#include "platform/posix/DosAttrib.h"
#include "platform/posix/RelativeXattr.h"
#include "platform/posix/StreamNames.h"

namespace platform {
namespace {

constexpr uint32_t AlternateDataId = 4;

void putLe(std::vector<unsigned char>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

}  // namespace

BackupReader::BackupReader() : names_(new char[posix::AttributeLister::ListSize]) {}

BackupReader::~BackupReader() { close(); }

bool BackupReader::open(const ObjectRef& object)
{
    close();
    const ssize_t len = listAttributes(object);
    if (len < 0 && errno == E2BIG) {
        // Far more attributes than usual, but no fewer streams: never taken for none.
        listIncomplete_ = true;
        for (const std::string_view attribute : posix::AttributesAskedByName)
            addAttribute(object, attribute);
    } else if (len < 0) {
        // No attribute support or no such object: an object we cannot look into.
        return errno == ENOTSUP;
    }
    for (ssize_t off = 0; off < len;) {
        const char* attribute = names_.get() + off;
        const size_t attributeLen = strnlen(attribute, static_cast<size_t>(len - off));
        off += static_cast<ssize_t>(attributeLen) + 1;
        addAttribute(object, std::string_view(attribute, attributeLen));
    }
    // Only hits show attributes: for the others the value is not worth a call.
    if (hasDosAttrib_ && !streams_.empty()
        && posix::readXattrAt(object.dirFd(), object.name(), posix::DosAttribAttribute.data(), value_))
        dosAttributes_ = posix::parseDosAttrib(value_);
    return true;
}

void BackupReader::addAttribute(const ObjectRef& object, std::string_view attribute)
{
    hasDosAttrib_ = hasDosAttrib_ || attribute == posix::DosAttribAttribute;
    std::string_view streamName;
    if (!posix::streamNameOfAttribute(attribute, streamName))
        return;
    uint64_t size = 0;
    bool sizeUnknown = false;
    if (!streamSize(object, attribute.data(), size, sizeUnknown))
        return;  // removed meanwhile, or not there at all where names are asked for
    std::string raw(1, ':');
    raw.append(streamName).append(":$DATA");
    const std::u16string rawName = toUtf16(raw);
    const size_t nameBytes = rawName.size() * 2;
    putLe(headers_, AlternateDataId, 4);
    putLe(headers_, 0, 4);
    putLe(headers_, size, 8);
    putLe(headers_, nameBytes, 4);
    for (char16_t unit : rawName)
        putLe(headers_, unit, 2);
    streams_.push_back({headers_.size(), size, std::string(attribute), sizeUnknown});
}

ssize_t BackupReader::listAttributes(const ObjectRef& object)
{
    return lister_.list(
        [&](char* buffer, size_t size) {
            return posix::listXattrAt(object.dirFd(), object.name(), buffer, size);
        },
        names_.get());
}

bool BackupReader::streamSize(const ObjectRef& object, const char* attribute, uint64_t& size, bool& unknown)
{
    unknown = false;
    const bool samba = posix::isSambaStreamAttribute(attribute);
    if (!samba) {
        const ssize_t n = posix::getXattrAt(object.dirFd(), object.name(), attribute, nullptr, 0);
        if (n < 0)
            return false;
        size = static_cast<uint64_t>(n);
        // At the most the interface tells, the answer may stand for a larger value: only a read
        // of that much says which. Values of exactly that size are rare, larger ones rarer.
        if (size < posix::AttributeValueMax)
            return true;
    }
    // A Samba stream's size depends on the value's last byte, so the value is read: one call, as
    // asking for the size would be, for the small values streams usually are.
    if (posix::readXattrAt(object.dirFd(), object.name(), attribute, value_,
                           samba ? 512 : posix::AttributeValueMax)) {
        size = samba ? posix::streamDataLength(attribute, value_) : value_.size();
        return true;
    }
    if (errno != E2BIG)
        return false;
    size = 0;  // nothing to skip: the data is not served
    unknown = true;
    return true;
}

bool BackupReader::knownEmpty() const { return streams_.empty() && !listIncomplete_; }

bool BackupReader::listIncomplete() const { return listIncomplete_; }

void BackupReader::close()
{
    headers_.clear();
    streams_.clear();
    dosAttributes_.reset();
    hasDosAttrib_ = false;
    listIncomplete_ = false;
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

const BackupReader::Stream* BackupReader::streamJustNamed() const
{
    // current_ moves on to the next stream once a header and its name are read.
    return current_ > 0 && position_ == streams_[current_ - 1].end ? &streams_[current_ - 1] : nullptr;
}

std::string_view BackupReader::platformName() const
{
    const Stream* stream = streamJustNamed();
    return stream ? std::string_view(stream->attribute) : std::string_view();
}

bool BackupReader::sizeUnknown() const
{
    const Stream* stream = streamJustNamed();
    return stream && stream->sizeUnknown;
}

std::optional<uint32_t> BackupReader::dosAttributes() const { return dosAttributes_; }

uint64_t BackupReader::seek(uint64_t distance)
{
    const uint64_t moved = std::min(distance, dataLeft_);
    dataLeft_ -= moved;
    return moved;
}

}  // namespace platform
