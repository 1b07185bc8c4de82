// The byte layout and row texts, checked by numbers without any widget.
#include "hexdump/HexLayout.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>
#include <vector>

using namespace hexdump;

namespace {

// One table row: the inputs to CalcLayout and the three numbers it must give back, with what
// naming the case in failure messages.
struct LayoutCase {
    const char* what;
    LayoutInput in;
    int visibleRows;
    int bytesPerRow;
    int64_t rowCount;
};

// Google Test calls PrintTo to show a parameter, so a failing case appears under its description
// instead of a dump of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.what; }

class LayoutNumbers : public testing::TestWithParam<LayoutCase> {};

// All three numbers are checked separately, so a failure shows whether the row count on screen,
// the row width or the number of data rows went wrong.
TEST_P(LayoutNumbers, FollowFromCellAndClientArea)
{
    const LayoutCase& c = GetParam();
    const HexLayout layout = CalcLayout(c.in);
    EXPECT_EQ(layout.visibleRows, c.visibleRows) << c.what;
    EXPECT_EQ(layout.bytesPerRow, c.bytesPerRow) << c.what;
    EXPECT_EQ(layout.rowCount, c.rowCount) << c.what;
}

// The other cases vary the first: 110 bytes fill 10 rows of 11 exactly and 111 need an 11th;
// without the address 57 / 4 gives 14 bytes, and without the characters 47 / 3 gives 15; 50 px
// leaves no room yet a row keeps 1 byte; 5000 px would allow 176 bytes but a row stops at 16; 500
// / 8 = 62 cells less 10 gives 13; 2^36 + 1 bytes in rows of 16 need 2^32 + 1 rows. Names are
// case0 and so on, as the descriptions hold spaces a test name may not contain.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutNumbers,
    testing::Values(
        // 57 cells, 47 after the address, 11 bytes; 100 / 15 + 1 = 7 rows, the last cut.
        LayoutCase{"7x15 in 400x100", {7, 15, 400, 100, true, true, 100}, 7, 11, 10},
        LayoutCase{"exact multiple of a row", {7, 15, 400, 100, true, true, 110}, 7, 11, 10},
        LayoutCase{"one above a multiple", {7, 15, 400, 100, true, true, 111}, 7, 11, 11},
        LayoutCase{"no address: 57 cells / 4", {7, 15, 400, 100, false, true, 28}, 7, 14, 2},
        LayoutCase{"no characters: 47 cells / 3", {7, 15, 400, 100, true, false, 16}, 7, 15, 2},
        LayoutCase{"too narrow for a byte", {7, 15, 50, 15, true, true, 3}, 2, 1, 3},
        LayoutCase{"very wide", {7, 15, 5000, 300, true, true, 33}, 21, 16, 3},
        LayoutCase{"13 bytes is a normal row", {8, 16, 500, 16, true, true, 1}, 2, 13, 1},
        LayoutCase{"no data", {7, 15, 400, 100, true, true, 0}, 7, 11, 0},
        LayoutCase{"data beyond 32 bits",
                   {7, 15, 5000, 100, true, true, (int64_t{1} << 36) + 1},
                   7,
                   16,
                   (int64_t{1} << 32) + 1}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return "case" + std::to_string(info.index); });

// A cell of zero width, or of zero height, yields the previous layout unchanged instead of new
// numbers.
TEST(Layout, UnmeasuredCellKeepsThePreviousLayout)
{
    const HexLayout previous{5, 9, 42};
    for (const LayoutInput in :
         {LayoutInput{7, 0, 400, 100, true, true, 10}, LayoutInput{0, 15, 400, 100, true, true, 10}}) {
        const HexLayout layout = CalcLayout(in, previous);
        EXPECT_EQ(layout.visibleRows, 5);
        EXPECT_EQ(layout.bytesPerRow, 9);
        EXPECT_EQ(layout.rowCount, 42);
    }
}

// With 7-pixel cells the address takes 10 cells, so the hex column starts at 70 plus a 1-pixel
// margin; the characters start after 3 cells per byte, 11 * 3 * 7 = 231, plus the address when
// shown. bytesInRow(23, 11, row) gives full rows of 11, a last row of 23 - 22 = 1, and 0 for a row
// past the end or below zero.
TEST(Layout, ColumnEdgesAndRowLengths)
{
    EXPECT_EQ(hexLeft(7, true), 71);
    EXPECT_EQ(hexLeft(7, false), 1);
    EXPECT_EQ(charLeft(7, true, 11), 70 + 231);
    EXPECT_EQ(charLeft(7, false, 11), 231);

    EXPECT_EQ(bytesInRow(23, 11, 0), 11);
    EXPECT_EQ(bytesInRow(23, 11, 1), 11);
    EXPECT_EQ(bytesInRow(23, 11, 2), 1);
    EXPECT_EQ(bytesInRow(23, 11, 3), 0);
    EXPECT_EQ(bytesInRow(22, 11, 2), 0);
    EXPECT_EQ(bytesInRow(22, 11, -1), 0);
}

// The address is row times bytes per row in at least eight upper-case hex digits and a colon: row
// 1 of 13 is 0xD, row 0x0FFFFFFF of 16 is 0xFFFFFFF0.
TEST(RowTexts, Address)
{
    EXPECT_EQ(AddressText(0, 16), "00000000:");
    EXPECT_EQ(AddressText(1, 13), "0000000D:");
    EXPECT_EQ(AddressText(2, 16), "00000020:");
    EXPECT_EQ(AddressText(0x0FFFFFFF, 16), "FFFFFFF0:");
    // 4 GiB and beyond: more digits rather than a wrapped address.
    EXPECT_EQ(AddressText(0x10000000, 16), "100000000:");
}

// Pairs are joined by tabs, so pair k starts at 3 * k and 16 bytes take 16 * 2 + 15 = 47
// characters; iota fills F0 to FF, so pair k is F followed by digit k.
TEST(RowTexts, HexPairsOnAGridOfThree)
{
    const std::vector<unsigned char> one{0x5B};
    EXPECT_EQ(HexText(one), "5B");
    const std::vector<unsigned char> row{0x00, 0x9F, 0xFF, 0x0A};
    EXPECT_EQ(HexText(row), "00\t9F\tFF\t0A");
    std::vector<unsigned char> full(16);
    std::iota(full.begin(), full.end(), 0xF0);
    const std::string text = HexText(full);
    ASSERT_EQ(text.size(), 47u);
    for (size_t k = 0; k < 16; ++k)
        EXPECT_EQ(text.substr(3 * k, 2), std::string("F") + "0123456789ABCDEF"[k]);
    EXPECT_TRUE(HexText({}).empty());
}

// Printable ASCII maps to itself, C0 controls and DEL to '_', 0x80 to 0x9F as in Windows code page
// 1252 with its five unassigned slots as '_', and 0xA0 to 0xFF to the same code point.
TEST(CharacterMapping, EveryByte)
{
    for (int b = 0; b < 32; ++b)
        EXPECT_EQ(byteToChar(static_cast<unsigned char>(b)), U'_') << b;
    for (int b = 32; b < 127; ++b)
        EXPECT_EQ(byteToChar(static_cast<unsigned char>(b)), static_cast<char32_t>(b)) << b;
    EXPECT_EQ(byteToChar(127), U'_');
    for (const unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(byteToChar(undefined), U'_') << int(undefined);
    EXPECT_EQ(byteToChar(0x80), U'\u20AC');  // euro sign
    EXPECT_EQ(byteToChar(0x85), U'\u2026');  // ellipsis
    EXPECT_EQ(byteToChar(0x9F), U'\u0178');  // Y with diaeresis
    EXPECT_EQ(byteToChar(0xA0), U'\u00A0');
    EXPECT_EQ(byteToChar(0xE4), U'\u00E4');  // a umlaut
    EXPECT_EQ(byteToChar(0xFF), U'\u00FF');
    // No control character, C0 or C1, comes out for any byte.
    for (int b = 0; b < 256; ++b) {
        const char32_t c = byteToChar(static_cast<unsigned char>(b));
        EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << b;
    }
}

TEST(CharacterMapping, CharTextHasOneCharacterPerByte)
{
    // Control bytes and DEL become '_' while 0xE4 and 0x80 become single characters, so the text
    // keeps one character per byte.
    const std::vector<unsigned char> row{'A', 0x01, 0xE4, 0x80, 0x7F};
    EXPECT_EQ(CharText(row), U"A_\u00E4\u20AC_");
    EXPECT_EQ(CharText(std::vector<unsigned char>{0x00}), U"_");
}

// dumpText writes 16 bytes per line; the short last line pads its hex to the full 47 columns, so
// both lines start their characters at the same column, two spaces after the hex. CR and LF show
// as '_'.
TEST(DumpLines, FixedWidthWithAlignedCharacters)
{
    const std::string zone = "[ZoneTransfer]\r\nZoneId=3\r\n";
    const std::vector<unsigned char> data(zone.begin(), zone.end());
    EXPECT_EQ(dumpText(data), "00000000: 5B 5A 6F 6E 65 54 72 61 6E 73 66 65 72 5D 0D 0A  [ZoneTransfer]__\n"
                              "00000010: 5A 6F 6E 65 49 64 3D 33 0D 0A                    ZoneId=3__\n");
    EXPECT_EQ(dumpText({}), "");

    // Characters beyond ASCII come out as UTF-8; undefined slots as '_'.
    const std::vector<unsigned char> high{0xE4, 0x80, 0x81};
    // dumpLine pads to the given row width: 3 bytes in a row of 4 leave 11 - 8 = 3 spaces before
    // the two-space gap; with width 2 only the first two bytes appear, and an offset of 2^32 takes
    // nine digits.
    EXPECT_EQ(dumpLine(high, 0x20, 4), "00000020: E4 80 81     \xC3\xA4\xE2\x82\xAC_");
    EXPECT_EQ(dumpLine(high, uint64_t{1} << 32, 2), "100000000: E4 80  \xC3\xA4\xE2\x82\xAC");
}

}  // namespace
