#include "cli/JsonText.h"

namespace cli {

namespace {

// Length of the valid UTF-8 sequence at the start of `s` (shortest form, no surrogates, at most
// U+10FFFF), or 0 when it does not start with one.
size_t validUtf8Length(std::string_view s)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto continuation = [&](size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return i < s.size() && byte(i) >= low && byte(i) <= high;
    };
    // Callers pass a non-empty view, since appendJsonString calls this only while i < size.
    const unsigned char b = byte(0);
    if (b < 0x80)
        return 1;
    // C0 and C1 are left out because they would only encode code points below U+0080 (overlong).
    if (b >= 0xC2 && b <= 0xDF)
        return continuation(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        // For example, E0 80 80 would be an overlong U+0000, so after E0 the second byte must be
        // at least A0.
        const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        // ED A0 80 would be U+D800, so after ED the second byte is at most 9F.
        const unsigned char high = b == 0xED ? 0x9F : 0xBF;  // no surrogates
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
        // F4 90 80 80 would be U+110000, so after F4 the second byte is at most 8F.
        const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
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
        } else if (b < 0x20) {
            appendUnicodeEscape(out, b);
            ++i;
        } else if (const size_t length = validUtf8Length(bytes.substr(i))) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            appendUnicodeEscape(out, 0xDC00 + b);
            ++i;
        }
    }
    out += '"';
}

}  // namespace cli
