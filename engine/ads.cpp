/*
 * Parses the backup stream format header by header, turning each named stream into a TStreamRecord
 * and skipping the data of every stream, so only headers and names are read. ReadStreams opens the
 * platform reader and hands it to ReadFrom; Clear and AddStream keep Streams and Count in step.
 */
#include "engine/ads.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/Text.h"

namespace {

// A header holds the stream id in bytes 0–3, the data size in bytes 8–15 and the name length in
// bytes 16–19, all little-endian; bytes 4–7 are not used here.
constexpr uint32_t HeaderSize = 20;
// NTFS names hold at most 255 UTF-16 units; a larger length means a damaged header.
constexpr uint32_t MaxNameBytes = 64 * 1024;
constexpr uint64_t SeekAll = ~uint64_t{0};

uint32_t le32(const unsigned char* p)
{
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

std::string StreamTypeName(uint32_t streamId)
{
    static const std::array<const char*, 10> names = {
        "invalid stream", "standard data ", "ext. attribute", "security data ", "alternate data",
        "link          ", "property      ", "object        ", "reparse       ", "sparse data   ",
    };
    return streamId < names.size() ? names[streamId] : "unbekannt     ";
}

std::string EscapeControlChars(const std::string& s)
{
    // Paths are long and control characters rare: the smallest byte, found without stopping early
    // (which the compiler does many bytes at a time), settles most texts.
    unsigned char smallest = 0xFF;
    for (char c : s)
        smallest = std::min(smallest, static_cast<unsigned char>(c));
    if (smallest >= 32)
        return s;
    std::string out;
    out.reserve(s.size() + 8);
    for (char c : s) {
        const auto code = static_cast<unsigned char>(c);
        // A tab between a and b, code 9, comes out as a#9b.
        if (code < 32) {
            out += '#';
            out += std::to_string(code);
        } else {
            out += c;
        }
    }
    return out;
}

bool TADSObject::ReadStreams(const std::string& path) { return ReadStreams(platform::ObjectRef(path)); }

bool TADSObject::ReadStreams(const platform::ObjectRef& object)
{
    Clear();
    // Most objects of a scan carry no stream: they cost the reader's one question and no parsing.
    if (!reader_.open(object) || reader_.knownEmpty())
        return false;
    // ReadFrom starts with Clear, which drops DosAttributes and ListIncomplete, so both are taken
    // from the reader only after it.
    const bool found = ReadFrom(reader_);
    DosAttributes = reader_.dosAttributes();
    ListIncomplete = reader_.listIncomplete();
    reader_.close();
    return found || ListIncomplete;
}

bool TADSObject::ReadFrom(platform::BackupSource& source)
{
    Clear();
    bool found = false;
    for (;;) {
        unsigned char header[HeaderSize];
        // A short header is as good as none: its fields would be garbage.
        if (source.read(header, HeaderSize) != HeaderSize)
            break;
        const uint32_t streamId = le32(header);
        const uint64_t size = uint64_t{le32(header + 8)} | (uint64_t{le32(header + 12)} << 32);
        const uint32_t nameBytes = le32(header + 16);
        if (nameBytes > 0) {
            if (nameBytes > MaxNameBytes)
                break;
            // The name is UTF-16 in little-endian byte pairs: 44 bytes give 22 units, and an odd
            // last byte is ignored.
            nameBuffer_.resize(nameBytes / 2);
            std::string rawBytes(nameBytes, '\0');
            if (source.read(rawBytes.data(), nameBytes) != nameBytes)
                break;
            for (size_t i = 0; i < nameBuffer_.size(); ++i)
                nameBuffer_[i] =
                    static_cast<char16_t>(static_cast<unsigned char>(rawBytes[2 * i])
                                          | (static_cast<unsigned char>(rawBytes[2 * i + 1]) << 8));
            TStreamRecord rec;
            rec.RawName = platform::fromUtf16(nameBuffer_);
            const std::string_view platformName = source.platformName();
            // A source that gives no platform name gets the raw name as PlatformName.
            rec.PlatformName = platformName.empty() ? rec.RawName : std::string(platformName);
            // Strips the leading colon and the six characters of ":$DATA":
            // ":Zone.Identifier:$DATA", 22 characters, gives substr(1, 15), "Zone.Identifier";
            // seven characters or fewer leave Name empty.
            if (rec.RawName.size() > 7)
                rec.Name = EscapeControlChars(rec.RawName.substr(1, rec.RawName.size() - 7));
            rec.Size = source.sizeUnknown() ? UnknownStreamSize : static_cast<int64_t>(size);
            rec.StreamId = streamId;
            AddStream(std::move(rec));
            found = true;
        }
        // The data of every stream, named or not, is skipped; a seek that moves nothing while data
        // is still due ends the list, since the next read would not start at a header.
        if (size > 0 && source.seek(SeekAll) == 0)
            break;
    }
    return found;
}

void TADSObject::GetStream(int index, TStreamRecord& rec) const
{
    if (index >= 0 && index < Count) {
        rec = Streams[static_cast<size_t>(index)];
    } else {
        rec = TStreamRecord{};
        // Any index out of range, a negative one included, gives a default record whose only set
        // field is its type text.
        rec.TypeName = StreamTypeName(BackupInvalid);
    }
}

void TADSObject::Clear()
{
    Streams.clear();
    Count = 0;
    DosAttributes.reset();
    ListIncomplete = false;
}

void TADSObject::AddStream(TStreamRecord rec)
{
    if (rec.TypeName.empty())
        rec.TypeName = StreamTypeName(rec.StreamId);
    Streams.push_back(std::move(rec));
    ++Count;
}
