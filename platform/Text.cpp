/*
 * Converts between the engine's text and UTF-16 and checks or repairs UTF-8, all through
 * decodeUtf8. toUtf16 and utf8CharLength accept surrogate code points as decodeUtf8 does, while
 * isValidUtf8 and withReplacementChars use strictUtf8Length, which refuses them. On POSIX, toUtf16
 * turns each byte it cannot take into U+DC00 plus that byte, and fromUtf16 turns U+DC80..U+DCFF
 * back into bytes. On Windows such a byte becomes the code point of its value.
 */
#include "platform/Text.h"

#include <cstdint>

namespace platform {
namespace {
bool isSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }
}  // namespace

// Expects i < s.size(), because s[i] is read unchecked. The lead byte gives the length and its
// payload bits, and each continuation byte shifts in six more. Example C3 A9: 0x03, then (0x03 <<
// 6) | 0x29 = 0xE9, length 2.
int decodeUtf8(std::string_view s, size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    int len;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before any byte beyond that end is
    // read.
    if (i + static_cast<size_t>(len) > s.size())
        return 0;
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // min refuses overlong forms (C0 80 decodes to 0, below 0x80), and the upper bound refuses F4
    // 90 80 80, which decodes to 0x110000.
    if (cp < min || cp > 0x10FFFF)
        return 0;
    return len;
}

size_t utf8CharLength(std::string_view text, size_t i)
{
    char32_t ignored;
    const int length = decodeUtf8(text, i, ignored);
    return length > 0 ? static_cast<size_t>(length) : 1;
}

// Expects cp up to 0x10FFFF. Example U+FFFD: EF, then BF and BD, its low twelve bits in two groups
// of six.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t codePoint)
{
    // Example U+1F600: subtracting 0x10000 leaves 0xF600, whose upper ten bits 0x3D give D83D and
    // whose lower ten bits 0x200 give DE00.
    if (codePoint >= 0x10000) {
        codePoint -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (codePoint >> 10));
        out += static_cast<char16_t>(0xDC00 | (codePoint & 0x3FF));
    } else {
        out += static_cast<char16_t>(codePoint);
    }
}

std::u16string toUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        int len = decodeUtf8(text, i, cp);
#ifndef _WIN32
        // A surrogate spelled in UTF-8 is escaped byte by byte too. Kept whole, ED B2 80 would
        // give U+DC80, which fromUtf16 turns into the single byte 80. Escaped, it gives DCED DCB2
        // DC80 and comes back as the same three bytes.
        if (len > 0 && isSurrogate(cp))
            len = 0;  // such bytes are not UTF-8: escape them
        if (len == 0) {
            out += static_cast<char16_t>(0xDC00 | static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
#else
        if (len == 0) {  // not UTF-8 at all: keep the byte's value rather than dropping it
            out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
#endif
        appendUtf16(out, cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

std::string fromUtf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A pair is joined only when a high surrogate is followed by a low one: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
#ifndef _WIN32
        else if (cp >= 0xDC80 && cp <= 0xDCFF) {  // an escaped byte
            out += static_cast<char>(cp & 0xFF);
            continue;
        }
#endif
        appendUtf8(out, cp);  // lone surrogates as generalized UTF-8
    }
    return out;
}

namespace {
// Length of the strict UTF-8 character at text[i], 0 when there is none.
size_t strictUtf8Length(std::string_view text, size_t i)
{
    char32_t cp = 0;
    const int length = decodeUtf8(text, i, cp);
    return length > 0 && !isSurrogate(cp) ? static_cast<size_t>(length) : 0;
}
}  // namespace

bool isValidUtf8(std::string_view text)
{
    for (size_t i = 0, length; i < text.size(); i += length)
        if ((length = strictUtf8Length(text, i)) == 0)
            return false;
    return true;
}

std::string withReplacementChars(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // Each refused byte gets its own U+FFFD, so the surrogate ED A0 80 yields three of them.
        if (const size_t length = strictUtf8Length(text, i)) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            appendUtf8(out, 0xFFFD);
            ++i;
        }
    }
    return out;
}

char32_t windows1252Char(unsigned char byte)
{
    // 0x80..0x9F; the rest of the upper half (0xA0..0xFF) is Latin-1, whose code points equal
    // the byte values.
    static constexpr char32_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    // Bytes below 0x80 and from 0xA0 up come back unchanged. 0x80..0x9F index the table from 0, so
    // 0x85 reads high[5].
    return byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : byte;
}

}  // namespace platform
