/*
 * Parses a compiled gettext catalog held in memory into a map from each source text to its
 * translation. MoReader checks the header once, which fixes the byte order of every later word,
 * and parse then walks the source and translation tables entry by entry. The map's views point
 * into the catalog's own shared copy of the bytes.
 */
#include "platform/MessageCatalog.h"

#include <cstdint>

namespace platform {

namespace {

constexpr uint32_t moMagic = 0x950412de;

class MoReader {
public:
    explicit MoReader(std::string_view bytes) : bytes_(bytes) {}

    // The magic is read little-endian first. When it matches only byte-swapped, swapped_ makes
    // word() swap every later field as well. Only revision numbers with zero in the upper 16 bits
    // are accepted.
    bool readHeader()
    {
        uint32_t magic = 0;
        if (!word(0, magic))
            return false;
        swapped_ = magic != moMagic;
        if (swapped_ && swap(magic) != moMagic)
            return false;
        uint32_t revision = 0;
        return word(4, revision) && (revision >> 16) == 0 && word(8, count) && word(12, sourceTable)
               && word(16, translationTable);
    }

    // The string that entry `index` of the table at `table` describes; false when it lies outside
    // the file or lacks its terminating zero.
    bool string(uint32_t table, uint32_t index, std::string_view& text) const
    {
        uint32_t length = 0, offset = 0;
        // Each table entry is 8 bytes, length then offset. The capped 64-bit sum keeps entry + 4
        // within the uint32_t that word() takes.
        const uint64_t entry = table + uint64_t(index) * 8;
        if (entry > UINT32_MAX - 8 || !word(uint32_t(entry), length) || !word(uint32_t(entry + 4), offset))
            return false;
        // The zero must lie inside the file. With 10 bytes, offset 5 and length 4 pass only if
        // byte 9 is zero; length 5 fails because 5 + 5 >= 10.
        if (uint64_t(offset) + length >= bytes_.size() || bytes_[offset + length] != '\0')
            return false;
        text = bytes_.substr(offset, length);
        return true;
    }

    uint32_t count = 0, sourceTable = 0, translationTable = 0;

private:
    static uint32_t swap(uint32_t v)
    {
        return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
    }
    bool word(uint32_t offset, uint32_t& value) const
    {
        if (uint64_t(offset) + 4 > bytes_.size())
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + offset);
        value = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        if (swapped_)
            value = swap(value);
        return true;
    }

    std::string_view bytes_;
    bool swapped_ = false;
};

// The singular of a source with a plural form ("file\0files").
std::string_view firstForm(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

std::optional<MessageCatalog> MessageCatalog::parse(std::string bytes)
{
    MessageCatalog catalog;
    // The bytes move to the heap before any view into them is taken, so the views stay valid when
    // the catalog is moved or copied.
    catalog.bytes_ = std::make_shared<const std::string>(std::move(bytes));
    MoReader reader(*catalog.bytes_);
    if (!reader.readHeader())
        return std::nullopt;
    // One entry outside the file rejects the whole catalog. A source with an empty translation is
    // not stored, so find returns the source. For a duplicate source, emplace keeps the first.
    for (uint32_t i = 0; i < reader.count; ++i) {
        std::string_view source, translation;
        if (!reader.string(reader.sourceTable, i, source)
            || !reader.string(reader.translationTable, i, translation))
            return std::nullopt;
        // The empty source carries the catalog's header, not a text of the program.
        if (!source.empty() && !translation.empty())
            catalog.translations_.emplace(firstForm(source), firstForm(translation));
    }
    return catalog;
}

std::string_view MessageCatalog::find(std::string_view source) const
{
    const auto it = translations_.find(source);
    return it == translations_.end() ? source : it->second;
}

}  // namespace platform
