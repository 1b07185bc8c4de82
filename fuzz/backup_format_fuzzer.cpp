// The stream enumerator's parser on any bytes, served as BackupRead and BackupSeek serve an
// object's backup stream: as many bytes as asked for, and a seek that stops at the end of the
// current stream's data. The records must be those a plain walk over the same bytes finds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/ads.h"
#include "platform/Text.h"

namespace {

constexpr size_t HeaderSize = 20;
constexpr uint64_t MaxNameBytes = 64 * 1024;  // the parser's limit for a damaged header

uint64_t le(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint64_t{p[i]} << (8 * i);
    return v;
}

struct Header {
    uint32_t id;
    uint64_t size;
    uint32_t nameBytes;
};

Header headerAt(const uint8_t* p) { return {uint32_t(le(p, 4)), le(p + 8, 8), uint32_t(le(p + 16, 4))}; }

class Source final : public platform::BackupSource {
public:
    Source(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint32_t read(void* buffer, uint32_t want) override
    {
        const size_t n = std::min<size_t>(want, size_ - position_);
        std::memcpy(buffer, data_ + position_, n);
        advance(n);
        return static_cast<uint32_t>(n);
    }

    uint64_t seek(uint64_t distance) override
    {
        if (position_ < dataStart_ || position_ >= dataEnd_)
            return 0;
        const uint64_t moved = std::min<uint64_t>({distance, dataEnd_ - position_, size_ - position_});
        advance(static_cast<size_t>(moved));
        return moved;
    }

private:
    // Follows the headers as the system does, to know where each stream's data lies.
    void advance(size_t n)
    {
        position_ += n;
        while (nextHeader_ <= position_ && position_ - nextHeader_ >= HeaderSize) {
            const Header h = headerAt(data_ + nextHeader_);
            dataStart_ = nextHeader_ + HeaderSize + h.nameBytes;
            dataEnd_ = h.size > UINT64_MAX - dataStart_ ? UINT64_MAX : dataStart_ + h.size;
            nextHeader_ = dataEnd_;
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    uint64_t nextHeader_ = 0;
    uint64_t dataStart_ = 0;
    uint64_t dataEnd_ = 0;
};

struct Expected {
    uint32_t id;
    int64_t size;
    std::u16string name;
};

// The same bytes walked plainly: header, name, data, next header.
std::vector<Expected> walk(const uint8_t* data, size_t size)
{
    std::vector<Expected> out;
    uint64_t at = 0;
    while (at + HeaderSize <= size) {
        const Header h = headerAt(data + at);
        at += HeaderSize;
        if (h.nameBytes > 0) {
            if (h.nameBytes > MaxNameBytes || at + h.nameBytes > size)
                break;
            std::u16string name;
            for (uint32_t i = 0; i + 1 < h.nameBytes; i += 2)
                name += char16_t(le(data + at + i, 2));
            out.push_back({h.id, int64_t(h.size), name});
            at += h.nameBytes;
        }
        if (h.size > 0 && at >= size)
            break;  // the seek moves nothing
        if (h.size > size - at)
            break;
        at += h.size;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Source source(data, size);
    TADSObject ads;
    const bool found = ads.ReadFrom(source);
    const std::vector<Expected> expected = walk(data, size);

    if (found != !expected.empty() || ads.Count != int(ads.Streams.size())
        || ads.Streams.size() != expected.size())
        abort();
    for (size_t i = 0; i < expected.size(); ++i) {
        const TStreamRecord& r = ads.Streams[i];
        if (r.StreamId != expected[i].id || r.Size != expected[i].size
            || r.RawName != platform::fromUtf16(expected[i].name) || r.PlatformName != r.RawName
            || r.TypeName != StreamTypeName(r.StreamId) || r.TypeName.size() != 14)
            abort();
        // The display name stays on one line.
        if (std::any_of(r.Name.begin(), r.Name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32; }))
            abort();
    }
    return 0;
}
