// Conversion between the engine's text (the platform's own bytes on POSIX, UTF-8 on Windows) and
// UTF-16, the encoding of stream names in the backup stream format and of every Win32 call.
// Both directions are lossless, so a name that goes through UTF-16 and back is the same name:
//  - POSIX: bytes that are not valid UTF-8 travel as the lone surrogates U+DC80..U+DCFF
//    ("surrogateescape"), and those surrogates turn back into the bytes they stand for;
//  - Windows: lone surrogates (legal in NTFS names) travel as their generalized UTF-8 form.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u16string toUtf16(std::string_view text);
// Appends the code point as UTF-16: one unit, or a surrogate pair above U+FFFF.
void appendUtf16(std::u16string& out, char32_t codePoint);
// Length (1 to 4) and code point of the UTF-8 sequence at text[i]; 0 when it is not valid UTF-8
// in shortest form (surrogate code points pass: generalized UTF-8 spells lone surrogates so).
int decodeUtf8(std::string_view text, size_t i, char32_t& codePoint);
void appendUtf8(std::string& out, char32_t codePoint);
// Bytes taken by the character at text[i]: the length of a valid sequence, else 1. The one rule
// for counting characters in the engine's text: every byte that is not part of valid UTF-8 (a
// Latin-1 name, a stray continuation byte) is a character of its own.
size_t utf8CharLength(std::string_view text, size_t i);
std::string fromUtf16(std::u16string_view text);

// Whether the text is UTF-8 as other programs read it: every sequence valid and in shortest form,
// no surrogate code points.
bool isValidUtf8(std::string_view text);
// The text with every byte that is not part of such UTF-8 replaced by U+FFFD, for output that
// must be valid UTF-8 and has no way to carry the bytes themselves.
std::string withReplacementChars(std::string_view text);

// The character a byte stands for in Windows-1252, the 8-bit code page Windows programs write
// their "ANSI" text in; 0 for the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D).
char32_t windows1252Char(unsigned char byte);

}  // namespace platform
