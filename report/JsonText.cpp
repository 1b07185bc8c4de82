#include "report/JsonText.h"

#include "platform/Text.h"

namespace report {

namespace {

// Length of the UTF-8 character at text[i], or 0 when the bytes there are not strict UTF-8
// (surrogate code points are not characters: JSON readers reject them as raw text).
size_t validUtf8Length(std::string_view text, size_t i)
{
    char32_t codePoint = 0;
    const int length = platform::decodeUtf8(text, i, codePoint);
    return length > 0 && (codePoint < 0xD800 || codePoint > 0xDFFF) ? static_cast<size_t>(length) : 0;
}

void appendUnicodeEscape(std::string& out, unsigned value)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(value >> shift) & 0xF];
}

}  // namespace

void appendJsonString(std::string& out, std::string_view bytes)
{
    out += '"';
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            appendUnicodeEscape(out, b);
            ++i;
        } else if (const size_t length = validUtf8Length(bytes, i)) {
            // A C1 control (U+0080..U+009F) as its escape too: a terminal showing the line acts on it.
            if (char32_t codePoint = 0;
                length == 2 && platform::decodeUtf8(bytes, i, codePoint) == 2 && codePoint <= 0x9F)
                appendUnicodeEscape(out, codePoint);
            else
                out.append(bytes.substr(i, length));
            i += length;
        } else {
            appendUnicodeEscape(out, 0xDC00 + b);
            ++i;
        }
    }
    out += '"';
}

}  // namespace report
