// The stream enumerator's parser on hand-made backup-format bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/ads.h"

namespace {

// A backup-format byte sequence and a reader over it that seeks like BackupSeek: never past the
// end of the current stream's data.
class Bytes final : public platform::BackupSource {
public:
    // Appends one header in little-endian order: a 4-byte id, a zero attributes field, an 8-byte
    // data size, then the name's length in bytes followed by its UTF-16 units. For example,
    // u":empty:$DATA" has 12 units, so its length is 24. The data's span is recorded so seek knows
    // where it ends.
    Bytes& stream(uint32_t id, const std::u16string& name, const std::string& data)
    {
        put(id, 4);
        put(0, 4);
        put(data.size(), 8);
        put(name.size() * 2, 4);
        for (char16_t c : name)
            put(c, 2);
        ends_.push_back({bytes_.size(), bytes_.size() + data.size()});
        bytes_ += data;
        return *this;
    }
    // Appends bytes with no recorded data span, so seek can never move through them; used for
    // damaged tails.
    Bytes& raw(const std::string& s)
    {
        bytes_ += s;
        return *this;
    }
    // Copies at most what remains, so a truncated tail gives a short read and the end gives 0.
    uint32_t read(void* buffer, uint32_t size) override
    {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(size, bytes_.size() - pos_));
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    // Moves only inside the data span holding the current position, stopping at its end, and
    // returns the distance moved. Anywhere else, such as a header or raw bytes, it moves 0.
    uint64_t seek(uint64_t distance) override
    {
        for (auto [start, end] : ends_)
            if (pos_ >= start && pos_ < end) {
                const uint64_t moved = std::min<uint64_t>(distance, end - pos_);
                pos_ += moved;
                return moved;
            }
        return 0;
    }

private:
    // Writes the lowest n bytes of v, least significant first.
    void put(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            bytes_ += static_cast<char>(v >> (8 * i));
    }
    std::string bytes_;
    // The start and end, end exclusive, of each stream's data in bytes_.
    std::vector<std::pair<size_t, size_t>> ends_;
    size_t pos_ = 0;
};

}  // namespace

TEST(StreamParser, RecordsNamedStreamsInOrderAndSkipsUnnamedOnes)
{
    Bytes b;
    // Streams with ids 1 and 7 have no name and are skipped. The empty named stream still counts,
    // giving 3. 26 is "[ZoneTransfer]" (14) + "\r\n" (2) + "ZoneId=3" (8) + "\r\n" (2).
    b.stream(1, u"", "main data of the file")
        .stream(4, u":Zone.Identifier:$DATA", "[ZoneTransfer]\r\nZoneId=3\r\n")
        .stream(4, u":empty:$DATA", "")
        .stream(7, u"", "object id")
        .stream(4, u":after empty:$DATA", "xy");
    TADSObject ads;
    ASSERT_TRUE(ads.ReadFrom(b));
    ASSERT_EQ(ads.Count, 3);
    struct Expected {
        const char* raw;
        const char* name;
        int64_t size;
    } expected[] = {{":Zone.Identifier:$DATA", "Zone.Identifier", 26},
                    {":empty:$DATA", "empty", 0},
                    {":after empty:$DATA", "after empty", 2}};
    for (int i = 0; i < 3; ++i) {
        TStreamRecord rec;
        ads.GetStream(i, rec);
        EXPECT_EQ(rec.RawName, expected[i].raw);
        EXPECT_EQ(rec.Name, expected[i].name);
        EXPECT_EQ(rec.Size, expected[i].size);
        EXPECT_EQ(rec.StreamId, 4u);
        EXPECT_EQ(rec.TypeName, "alternate data");
    }
    TStreamRecord past;
    // An index past the end gives a record marked invalid, with size 0 and no name.
    ads.GetStream(3, past);
    EXPECT_EQ(past.TypeName, "invalid stream");
    EXPECT_EQ(past.Size, 0);
    EXPECT_TRUE(past.RawName.empty());
}

TEST(StreamParser, ControlCharactersAreEscapedInTheNameOnly)
{
    Bytes b;
    b.stream(4,
             u":a\x05"
             u"b\x1f:$DATA",
             "x");
    TADSObject ads;
    ASSERT_TRUE(ads.ReadFrom(b));
    // Each control character becomes '#' followed by its decimal code: 0x05 gives #5 and 0x1f
    // gives #31. RawName keeps the original characters.
    EXPECT_EQ(ads.Streams[0].Name, "a#5b#31");
    EXPECT_EQ(ads.Streams[0].RawName, ":a\x05"
                                      "b\x1f:$DATA");
}

TEST(StreamParser, DamagedSequencesEndTheListButKeepWhatWasFound)
{
    // Each tail follows one good stream. The header is 7 bytes, short of a full header. The name
    // declares 16 bytes but supplies 2. The name length is huge. The 5 declared data bytes lie
    // outside any data span, so seek moves 0.
    struct Case {
        const char* what;
        std::string tail;
    } cases[] = {
        {"a truncated header", std::string("\x04\0\0\0\0\0\0", 7)},
        {"a truncated name", std::string("\x04\0\0\0"
                                         "\0\0\0\0"
                                         "\0\0\0\0\0\0\0\0"
                                         "\x10\0\0\0"
                                         ":a",
                                         22)},
        {"an absurd name length", std::string("\x04\0\0\0"
                                              "\0\0\0\0"
                                              "\0\0\0\0\0\0\0\0"
                                              "\xff\xff\xff\x7f",
                                              20)},
        {"data that cannot be skipped", std::string("\x04\0\0\0"
                                                    "\0\0\0\0"
                                                    "\x05\0\0\0\0\0\0\0"
                                                    "\0\0\0\0",
                                                    20)},
    };
    for (const Case& c : cases) {
        Bytes b;
        b.stream(4, u":ok:$DATA", "1").raw(c.tail);
        TADSObject ads;
        EXPECT_TRUE(ads.ReadFrom(b)) << c.what;
        EXPECT_EQ(ads.Count, 1) << c.what;
    }
    Bytes onlyData;
    onlyData.stream(1, u"", "plain file");
    TADSObject ads;
    // With only unnamed data there is no stream to report, so ReadFrom returns false.
    EXPECT_FALSE(ads.ReadFrom(onlyData));
    EXPECT_EQ(ads.Count, 0);
}

TEST(StreamParser, TypeNamesAreFourteenCharacters)
{
    // Every text is padded to 14 characters. Ids 10 and 0xFFFFFFFF show that any id outside the
    // table gets the same fallback.
    const std::pair<uint32_t, const char*> table[] = {
        {0, "invalid stream"}, {1, "standard data "}, {2, "ext. attribute"},  {3, "security data "},
        {4, "alternate data"}, {5, "link          "}, {6, "property      "},  {7, "object        "},
        {8, "reparse       "}, {9, "sparse data   "}, {10, "unbekannt     "}, {0xFFFFFFFF, "unbekannt     "}};
    for (auto [id, text] : table) {
        EXPECT_EQ(StreamTypeName(id), text);
        EXPECT_EQ(StreamTypeName(id).size(), 14u);
    }
}
