// The byte layout of a hex dump, free of any widget: how many bytes a row holds and how many rows
// the data takes for a given character cell and client area, where the three columns (address,
// hex, characters) start, and the texts of one row. The hex dump widget paints with it and the
// command line prints dumps with it, so both show a byte the same way.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

namespace hexdump {

// Cells taken by the address column: eight digits, the colon and one blank cell.
inline constexpr int addressCells = 10;
inline constexpr int maxBytesPerRow = 16;

struct LayoutInput {
    int cellWidth = 0;  // pixels (or characters) per cell
    int cellHeight = 0;  // pixels per row
    int clientWidth = 0;
    int clientHeight = 0;
    bool showAddress = true;
    bool showCharacters = true;
    int64_t dataSize = 0;
};

struct HexLayout {
    int visibleRows = 0;  // rows drawn, a partly visible last row included
    int bytesPerRow = 1;  // 1 to 16, every value between is used as it comes
    int64_t rowCount = 0;  // rows of the data; the last one may be short
};

// The layout for a cell and a client area. A cell smaller than one pixel has no layout: the
// result then is `previous` unchanged, which is what the widget keeps until a font is measured.
// A byte takes three cells in the hex column and, with the characters shown, one more.
HexLayout CalcLayout(const LayoutInput& in, const HexLayout& previous = {});

// Bytes held by `row`: bytesPerRow, fewer in a short last row, 0 past the end.
int bytesInRow(int64_t dataSize, int bytesPerRow, int64_t row);

// Left edges in pixels. The address and hex columns sit one pixel in from the left edge; the
// character column starts right after the full-width hex column of a row (3 cells per byte).
int hexLeft(int cellWidth, bool showAddress);
int charLeft(int cellWidth, bool showAddress, int bytesPerRow);

// The offset of the row's first byte as at least eight upper-case hex digits and a colon
// ("0000000D:"). Offsets of 4 GiB and above get as many digits as they need ("100000000:")
// instead of wrapping to a small, wrong address.
std::string AddressText(int64_t row, int bytesPerRow);

// The row's bytes as digit pairs separated by one tab each, no trailing tab: 3n - 1 characters,
// so pair k starts at character 3k.
std::string HexText(std::span<const unsigned char> rowBytes);

// The character that stands for a byte in the character column, as a Unicode code point:
// 32..126 are ASCII; 128..255 are the characters of Windows-1252, the program's 8-bit code page;
// everything that would be a control character comes out as '_': bytes 0..31, 127 (DEL) and the
// five slots Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D), so no C0 or C1
// control ever reaches a terminal or a painter.
char32_t byteToChar(unsigned char byte);

// The row's bytes through byteToChar: one character per byte.
std::u32string CharText(std::span<const unsigned char> rowBytes);

// One dump line as UTF-8 for a terminal, fixed width so the columns of all rows line up:
//   "00000000: 5B 5A 6F 6E 65 2E 49 64 65 6E 74 69 66 69 65 72  [Zone.Identifier"
// the address text, then for each of the bytesPerRow slots a blank and the pair (three blanks
// for a slot a short last row leaves empty), two blanks, and one character per byte. Nothing
// trails the characters and there is no line end. `offset` is the offset of rowBytes[0]; bytes
// beyond bytesPerRow are not shown.
std::string dumpLine(std::span<const unsigned char> rowBytes, uint64_t offset,
                     int bytesPerRow = maxBytesPerRow);

// The whole of `data` as dump lines, each ending in '\n', written to `out` line by line; empty
// data writes nothing.
void writeDump(std::ostream& out, std::span<const unsigned char> data, int bytesPerRow = maxBytesPerRow);
// The same as one text.
std::string dumpText(std::span<const unsigned char> data, int bytesPerRow = maxBytesPerRow);

}  // namespace hexdump
