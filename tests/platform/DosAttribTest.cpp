/*
 * Checks parseDosAttrib against the forms a Samba DOS attribute value takes: hex text with or
 * without its NUL, text followed by a binary record, and binary records of versions 1, 2 and 5.
 * Each case yields the attribute bits or no value; where text and record both appear, the record's
 * bits win.
 */
#include "platform/posix/DosAttrib.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/SambaValues.h"

using platform::posix::parseDosAttrib;

namespace {
// Wraps the string's bytes as the unsigned span the parser takes.
std::optional<uint32_t> parse(const std::string& value)
{
    return parseDosAttrib({reinterpret_cast<const unsigned char*>(value.data()), value.size()});
}
// Builds a string from byte values, NULs included, since the records are mostly zeros.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int b : list)
        s.push_back(static_cast<char>(b));
    return s;
}
}  // namespace

TEST(DosAttrib, ReadsTheRecordAsSambaDoes)
{
    const std::optional<uint32_t> none;
    // In these records two leading bytes come before a 16-bit little-endian version and a 32-bit
    // number that must equal it; version 2 puts four bytes of flags before the attributes, and in
    // version 5 a word must mark them valid, which 0x10 does not.
    struct Case {
        const char* what;
        std::string value;
        std::optional<uint32_t> bits;
    } cases[] = {
        {"version 5, as smbd 4.17 writes it", samba::dosAttrib(0x27), 0x27},
        {"hex text alone", "0x20", 0x20},
        {"hex text and its NUL", std::string("0x21\0", 5), 0x21},
        {"hex text in capitals", "0X2A", 0x2A},
        // Samba 4.0 to 4.8: the text, then a record of version 3, whose bits count.
        {"text and record", std::string("0x1\0", 4) + bytes({3, 0, 3, 0, 1, 0, 0, 0, 0x22, 0, 0, 0}), 0x22},
        {"version 1", bytes({0, 0, 1, 0, 1, 0, 0, 0, 0x21, 0, 0, 0}), 0x21},
        {"version 2: flags first", bytes({0, 0, 2, 0, 2, 0, 0, 0, 9, 9, 9, 9, 0x26, 0, 0, 0}), 0x26},
        {"attributes not marked valid", bytes({0, 0, 5, 0, 5, 0, 0, 0, 0x10, 0, 0, 0, 0x20, 0, 0, 0}), none},
        {"version and level differ", bytes({0, 0, 5, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0x20, 0, 0, 0}), none},
        {"unknown version", bytes({0, 0, 9, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0x20, 0, 0, 0}), none},
        {"cut short", samba::dosAttrib(0x20).substr(0, 14), none},
        {"empty", "", none},
        {"no hex digits", "0x", none},
        {"plain text", "archive", none},
    };
    // The case description goes into the failure message, as the table holds no test names.
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.value), c.bits) << c.what;
}
