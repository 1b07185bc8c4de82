#include "engine/TextCompare.h"

#include <cwctype>

#include "platform/Text.h"

namespace {

// One character of UTF-8 at s[i]; an invalid byte stands for itself above every Unicode code
// point, so it sorts after every character.
char32_t nextChar(std::string_view s, size_t& i)
{
    char32_t cp = 0;
    const int len = platform::decodeUtf8(s, i, cp);
    if (len == 0)
        return 0x110000 + static_cast<unsigned char>(s[i++]);
    i += static_cast<size_t>(len);
    return cp;
}

// The base letter of the Latin letters with accents (Latin-1 and Latin Extended-A), lower case.
char32_t baseLetter(char32_t c)
{
    static const char latin1[] =  // U+00C0 .. U+00FF
        "aaaaaaaceeeeiiii"
        "dnooooo\0ouuuuyts"  // 0xD7 (multiplication sign) stays itself
        "aaaaaaaceeeeiiii"
        "dnooooo\0ouuuuyty";  // 0xF7 (division sign) stays itself
    static const char extendedA[] =  // U+0100 .. U+017F, pairs of capital and small letter
        "aaaaaaccccccccdd"
        "ddeeeeeeeeeegggg"
        "gggghhhhiiiiiiii"
        "iijjjjkkklllllll"
        "lllnnnnnnnnnoooo"
        "oooorrrrrrssssss"
        "ssttttttuuuuuuuu"
        "uuuuwwyyyzzzzzzs";
    if (c >= 0xC0 && c <= 0xFF && latin1[c - 0xC0])
        return static_cast<char32_t>(latin1[c - 0xC0]);
    if (c >= 0x100 && c <= 0x17F)
        return static_cast<char32_t>(extendedA[c - 0x100]);
    return c;
}

// Lower case of the common alphabets without asking the C library, whose answer depends on the
// process locale (a program that never set one would fold ASCII only); other letters go to it.
char32_t lowerCase(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c > 0x10FFFF)
        return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        || (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x17F)
        return (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) ? (c % 2 ? c + 1 : c)
                                                                        : (c % 2 ? c : c + 1);
    return static_cast<char32_t>(std::towlower(static_cast<wint_t>(c)));
}

// Compares the texts character by character with `key` applied; 0 when all keys are equal.
template <typename Key>
int compareBy(std::string_view a, std::string_view b, Key key)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ka = key(nextChar(a, i));
        const char32_t kb = key(nextChar(b, j));
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

}  // namespace

int CompareTextIgnoreCase(std::string_view a, std::string_view b)
{
    // Paths in a list share long prefixes: skip the identical bytes first, back to the start of
    // the character they may end in, in either text (é in one and a byte that is no UTF-8 in the
    // other may share their first byte).
    size_t common = 0;
    const size_t shorter = a.size() < b.size() ? a.size() : b.size();
    while (common < shorter && a[common] == b[common])
        ++common;
    if (common == a.size() && common == b.size())
        return 0;
    const auto continues = [&common](std::string_view s) {
        return common < s.size() && (static_cast<unsigned char>(s[common]) & 0xC0) == 0x80;
    };
    while (common > 0 && (continues(a) || continues(b)))
        --common;
    a.remove_prefix(common);
    b.remove_prefix(common);

    if (int r = compareBy(a, b, [](char32_t c) { return baseLetter(lowerCase(c)); }))
        return r;
    if (int r = compareBy(a, b, lowerCase))
        return r;
    return a.compare(b) < 0 ? -1 : 1;
}

void AppendPrimarySortKey(std::string_view s, std::string& key)
{
    // UTF-8 keeps the order of code points in its bytes and no character's bytes begin another's;
    // a byte that is no UTF-8 sorts after every character, so it is written behind 0xF8, which
    // no UTF-8 sequence starts with.
    key.reserve(key.size() + s.size());
    for (size_t i = 0; i < s.size();) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (byte < 0x80) {  // most of every path: its own base letter, in lower case
            key += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
            ++i;
            continue;
        }
        const char32_t c = nextChar(s, i);
        if (c > 0x10FFFF) {
            key += '\xF8';
            key += static_cast<char>(c - 0x110000);
        } else {
            platform::appendUtf8(key, baseLetter(lowerCase(c)));
        }
    }
}

std::string LowerCaseText(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t start = i;
        const char32_t c = nextChar(s, i);
        const char32_t lower = lowerCase(c);
        if (lower == c || c > 0x10FFFF) {
            out.append(s.substr(start, i - start));
        } else {
            platform::appendUtf8(out, lower);
        }
    }
    return out;
}
