/*
 * Reads the DOS attribute bits out of a user.DOSATTRIB value. parseDosAttrib splits the value at
 * its first NUL. With nothing after the NUL, the text is parsed as hex. Otherwise an NdrReader
 * starts just past the NUL, reads version and level, and picks the attribute field by version.
 */
#include "platform/posix/DosAttrib.h"

#include <algorithm>

namespace platform::posix {
namespace {

constexpr uint32_t ValidAttributes = 0x1;  // XATTR_DOSINFO_ATTRIB of the valid-field flags

// Little-endian NDR fields, each aligned to its size from the start of the value.
class NdrReader {
public:
    NdrReader(std::span<const unsigned char> data, size_t offset) : data_(data), offset_(offset) {}

    bool uint16(uint32_t& value) { return read(2, value); }
    bool uint32(uint32_t& value) { return read(4, value); }

private:
    bool read(size_t size, uint32_t& value)
    {
        // Rounds the offset up to the field's size. Alignment counts from the start of the value,
        // text included: from offset 1, a uint16 starts at 2 and a uint32 at 4.
        offset_ = (offset_ + size - 1) / size * size;
        // The check never computes offset_ + size, so a value that is too short fails instead of
        // being read past its end.
        if (offset_ > data_.size() || data_.size() - offset_ < size)
            return false;
        value = 0;
        for (size_t i = 0; i < size; ++i)
            value |= uint32_t{data_[offset_ + i]} << (8 * i);
        offset_ += size;
        return true;
    }

    std::span<const unsigned char> data_;
    size_t offset_;
};

// Needs "0x" and at least one hex digit, reads at most eight digits (indices 2 to 9), and stops at
// the first non-digit with what it has. "0x20" gives 0x20; "0x" and "0xg" give nothing.
std::optional<uint32_t> parseHexText(std::span<const unsigned char> text)
{
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return std::nullopt;
    uint32_t bits = 0;
    for (size_t i = 2; i < text.size() && i < 10; ++i) {
        const unsigned char c = text[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return i > 2 ? std::optional<uint32_t>(bits) : std::nullopt;
        bits = bits << 4 | static_cast<uint32_t>(digit);
    }
    return bits;
}

}  // namespace

std::optional<uint32_t> parseDosAttrib(std::span<const unsigned char> value)
{
    const auto nul = std::find(value.begin(), value.end(), 0);
    const std::span<const unsigned char> text(value.begin(), nul);
    if (nul == value.end() || nul + 1 == value.end())
        return parseHexText(text);

    NdrReader ndr(value, text.size() + 1);
    uint32_t version = 0, level = 0;
    // version and level must agree; a mismatch counts as a damaged record.
    if (!ndr.uint16(version) || !ndr.uint16(level) || level != version)
        return std::nullopt;
    uint32_t first = 0, second = 0;
    switch (version) {
        case 1:  // the attributes come first
            return ndr.uint32(first) ? std::optional<uint32_t>(first) : std::nullopt;
        case 2:  // flags, then the attributes
            return ndr.uint32(first) && ndr.uint32(second) ? std::optional<uint32_t>(second) : std::nullopt;
        case 3:
        case 4:
        case 5:  // valid-field flags, then the attributes
            if (!ndr.uint32(first) || !ndr.uint32(second) || !(first & ValidAttributes))
                return std::nullopt;
            return second;
        default:
            return std::nullopt;
    }
}

}  // namespace platform::posix
