/*
 * Works out the hex viewer's grid from the cell size and the client size, and formats rows as
 * address, hex and character text. CalcLayout, bytesInRow and the left-edge helpers feed the
 * widget's painting. dumpLine, writeDump and dumpText write the same columns as plain text lines.
 * Both paths share offsetText and byteToChar, so addresses and characters read alike on screen and
 * in text.
 */
#include "hexdump/HexLayout.h"

#include <algorithm>
#include <sstream>

#include "platform/Text.h"

namespace hexdump {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

// At least eight digits, more when the offset needs them.
std::string offsetText(uint64_t offset)
{
    std::string text;
    // For example, offset 0x1F gives "0000001F:", and 0x123456789 keeps going to nine digits.
    for (int digits = 0; digits < 8 || offset != 0; ++digits, offset >>= 4)
        text.insert(text.begin(), hexDigits[offset & 0x0F]);
    text += ':';
    return text;
}

}  // namespace

HexLayout CalcLayout(const LayoutInput& in, const HexLayout& previous)
{
    // A cell of zero size, such as a font that is not yet measured, keeps the previous layout
    // rather than dividing by zero.
    if (in.cellHeight < 1 || in.cellWidth < 1)
        return previous;
    HexLayout layout;
    // The +1 counts a row that is only partly shown at the bottom.
    layout.visibleRows = in.clientHeight / in.cellHeight + 1;
    int cells = in.clientWidth / in.cellWidth;
    if (in.showAddress)
        cells -= addressCells;
    layout.bytesPerRow = std::clamp(cells / (in.showCharacters ? 4 : 3), 1, maxBytesPerRow);
    const int64_t size = std::max<int64_t>(in.dataSize, 0);
    // This rounds up so a short last row still counts: 100 bytes at 8 per row give 12 full rows
    // plus one, so 13.
    layout.rowCount = size / layout.bytesPerRow + (size % layout.bytesPerRow ? 1 : 0);
    return layout;
}

int bytesInRow(int64_t dataSize, int bytesPerRow, int64_t row)
{
    const int64_t first = row * bytesPerRow;
    if (row < 0 || first >= dataSize)
        return 0;
    // A short last row is cut to what remains: with 100 bytes at 8 per row, row 12 starts at 96
    // and holds 4.
    return static_cast<int>(std::min<int64_t>(bytesPerRow, dataSize - first));
}

int hexLeft(int cellWidth, bool showAddress) { return 1 + (showAddress ? addressCells * cellWidth : 0); }

int charLeft(int cellWidth, bool showAddress, int bytesPerRow)
{
    return (showAddress ? addressCells * cellWidth : 0) + 3 * bytesPerRow * cellWidth;
}

std::string AddressText(int64_t row, int bytesPerRow)
{
    return offsetText(static_cast<uint64_t>(row) * static_cast<uint64_t>(bytesPerRow));
}

std::string HexText(std::span<const unsigned char> rowBytes)
{
    std::string text;
    text.reserve(rowBytes.size() * 3);
    for (const unsigned char b : rowBytes) {
        // Each byte takes three characters with one separator between bytes, so the painter finds
        // byte k at 3*k.
        if (!text.empty())
            text += '\t';
        text += hexDigits[b >> 4];
        text += hexDigits[b & 0x0F];
    }
    return text;
}

char32_t byteToChar(unsigned char byte)
{
    if (byte < 32 || byte == 127)
        return U'_';
    const char32_t c = platform::windows1252Char(byte);
    // A byte that windows1252Char maps to zero is shown as '_', like a control byte.
    return c ? c : U'_';
}

std::u32string CharText(std::span<const unsigned char> rowBytes)
{
    std::u32string text;
    text.reserve(rowBytes.size());
    for (const unsigned char b : rowBytes)
        text += byteToChar(b);
    return text;
}

std::string dumpLine(std::span<const unsigned char> rowBytes, uint64_t offset, int bytesPerRow)
{
    bytesPerRow = std::max(bytesPerRow, 1);
    rowBytes = rowBytes.first(std::min(rowBytes.size(), static_cast<size_t>(bytesPerRow)));
    std::string line = offsetText(offset);
    for (int k = 0; k < bytesPerRow; ++k) {
        line += ' ';
        if (static_cast<size_t>(k) < rowBytes.size()) {
            line += hexDigits[rowBytes[k] >> 4];
            line += hexDigits[rowBytes[k] & 0x0F];
        } else {
            // Missing bytes on a short last row are padded so that the character column stays
            // aligned.
            line += "  ";
        }
    }
    line += "  ";
    for (const unsigned char b : rowBytes)
        platform::appendUtf8(line, byteToChar(b));
    return line;
}

void writeDump(std::ostream& out, std::span<const unsigned char> data, int bytesPerRow)
{
    const size_t step = static_cast<size_t>(std::max(bytesPerRow, 1));
    for (size_t first = 0; first < data.size(); first += step)
        out << dumpLine(data.subspan(first, std::min(step, data.size() - first)), first, bytesPerRow) << '\n';
}

std::string dumpText(std::span<const unsigned char> data, int bytesPerRow)
{
    std::ostringstream text;
    writeDump(text, data, bytesPerRow);
    return std::move(text).str();
}

}  // namespace hexdump
