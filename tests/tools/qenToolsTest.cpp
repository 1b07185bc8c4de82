/*
 * Tests the text helpers from qenTools: thousands grouping with dots for 32- and 64-bit integers,
 * reading one integer field of a semicolon list with a fallback, the platform path-separator
 * helpers, adding and stripping quotes, and the build version cut to a number of parts. Each test
 * walks a table of cases and names the failing input through SCOPED_TRACE or the streamed message.
 */
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tools/qenTools.h"

namespace {

// One expected text per value, checked against both dotted helpers.
struct DottedCase {
    int64_t value;
    const char* text;
};

TEST(DottedStr, GroupsOfThreeWithoutMinusDot)
{
    const DottedCase cases[] = {
        {0, "0"},
        {7, "7"},
        {-5, "-5"},
        {999, "999"},
        {-999, "-999"},
        {1000, "1.000"},
        {-1000, "-1.000"},
        {-1234, "-1.234"},
        {-123, "-123"},
        {-123456, "-123.456"},
        {1234567, "1.234.567"},
        {INT32_MAX, "2.147.483.647"},
        {INT32_MIN, "-2.147.483.648"},
        {10000000000, "10.000.000.000"},
        {INT64_MAX, "9.223.372.036.854.775.807"},
        {INT64_MIN, "-9.223.372.036.854.775.808"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Int64ToDottedStr(c.value), c.text);
        // Only values that fit 32 bits also go through IntToDottedStr, so 10000000000 and the
        // INT64 bounds test Int64ToDottedStr alone.
        if (c.value >= INT32_MIN && c.value <= INT32_MAX) {
            EXPECT_EQ(IntToDottedStr(static_cast<int32_t>(c.value)), c.text);
        }
    }
}

// A list text, the zero-based field index, and the value GetListField must return.
struct FieldCase {
    const char* text;
    unsigned index;
    int32_t expected;
};

TEST(GetListField, FieldsAndDefaults)
{
    // No case parses to this value, so a wrong fallback cannot pass by accident.
    constexpr int32_t def = -77;
    // The table shows which fields parse. A whole field with an optional sign that fits int32
    // gives its number. An empty field, a missing field, letters, spaces, a lone sign or
    // 2147483648 (one past INT32_MAX) gives the default.
    const FieldCase cases[] = {
        {"100;50;800;600;0;", 0, 100},
        {"100;50;800;600;0;", 2, 800},
        {"100;50;800;600;0;", 4, 0},
        {"100;50;800;600;0;", 5, def},  // the empty field after the trailing ";"
        {"100;50;800;600;0;", 6, def},
        {"10;;30", 1, def},
        {"10;;30", 2, 30},
        {"abc;5", 0, def},
        {"abc;5", 1, 5},
        {"5", 0, 5},
        {"5", 1, def},
        {"", 0, def},
        {"", 254, def},
        {"-12;+7", 0, -12},
        {"-12;+7", 1, 7},
        {"12x;1 2; 3", 0, def},
        {"12x;1 2; 3", 1, def},
        {"2147483647;2147483648;-2147483648", 0, INT32_MAX},
        {"2147483647;2147483648;-2147483648", 1, def},
        {"2147483647;2147483648;-2147483648", 2, INT32_MIN},
        {"-;+;+-1", 0, def},
        {"-;+;+-1", 1, def},
        {"-;+;+-1", 2, def},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.index));
        EXPECT_EQ(GetListField(c.text, c.index, def), c.expected);
    }
}

TEST(GetListField, LongFieldIsReadWhole)
{
    // Longer than the 1023 characters an old fixed buffer held: nothing is cut off.
    const std::string zeros(2000, '0');
    // Field 1 is 2000 zeros followed by 42, which parses as 42, so a long field is not truncated.
    EXPECT_EQ(GetListField("1;" + zeros + "42;3", 1, -1), 42);
    // Two thousand nines overflow int32 and give the default, while field 2 after it is still
    // found.
    EXPECT_EQ(GetListField("1;" + std::string(2000, '9') + ";3", 1, -1), -1);
    EXPECT_EQ(GetListField("1;" + std::string(2000, '9') + ";3", 2, -1), 3);
}

TEST(GetListField, IndexOf255OrMoreIsARangeError)
{
    // Index 254 is the highest allowed; 255 or more throws std::out_of_range whatever the text
    // holds.
    EXPECT_NO_THROW(GetListField("1", 254, 0));
    EXPECT_THROW(GetListField("1", 255, 0), std::out_of_range);
    EXPECT_THROW(GetListField("1", 100000, 0), std::out_of_range);
}

struct PathCase {
    const char* in;
    const char* out;
};

// The separator is the platform's: "\\" on Windows, "/" elsewhere; the other one is a plain
// character to these helpers.
TEST(PathHelpers, AddBackslash)
{
    // AddBackslash appends the separator unless the text already ends with it, so an empty text
    // becomes the separator alone.
    const PathCase cases[] = {
#ifdef _WIN32
        {"C:\\Data", "C:\\Data\\"},
        {"C:\\Data\\", "C:\\Data\\"},
        {"", "\\"},
        {"C:\\", "C:\\"},
        {"a/", "a/\\"},
#else
        {"/data", "/data/"}, {"/data/", "/data/"}, {"", "/"}, {"/", "/"}, {"a\\", "a\\/"},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddBackslash(c.in), c.out) << c.in;
}

TEST(PathHelpers, RemoveBackslash)
{
    // RemoveBackslash drops one trailing separator only: a doubled one keeps one, and the root
    // becomes empty.
    const PathCase cases[] = {
#ifdef _WIN32
        {"C:\\Data\\", "C:\\Data"},
        {"C:\\Data", "C:\\Data"},
        {"C:\\", "C:"},
        {"", ""},
        {"C:\\Data\\\\", "C:\\Data\\"},
        {"a/", "a/"},
#else
        {"/data/", "/data"}, {"/data", "/data"}, {"/", ""}, {"", ""}, {"/data//", "/data/"}, {"a\\", "a\\"},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveBackslash(c.in), c.out) << c.in;
}

TEST(PathHelpers, ExtractBareFileName)
{
    // The bare name is the last path part cut at its first dot, so "archive.tar.gz" gives
    // "archive" and ".hidden" gives an empty text.
    const PathCase cases[] = {
#ifdef _WIN32
        {"C:\\Tools\\scan.exe", "scan"},
        {"C:\\Temp\\archive.tar.gz", "archive"},
        {"C:\\a.b\\tool", "tool"},  // a dot in a folder name does not count
        {"C:\\a.b\\", ""},
#else
        {"/opt/tools/scan.exe", "scan"},
        {"/tmp/archive.tar.gz", "archive"},
        {"/home/a.b/tool", "tool"},  // a dot in a folder name does not count
        {"/home/a.b/", ""},
#endif
        {"my.tool.exe", "my"},
        {"plain", "plain"},
        {".hidden", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtractBareFileName(c.in), c.out) << c.in;
}

TEST(QuoteHelpers, StripQuotes)
{
    // One leading and one trailing quote are removed independently; inner quotes stay, so three
    // quotes leave one.
    const PathCase cases[] = {
        {"\"/my files\"", "/my files"},
        {"\"/data", "/data"},
        {"/data\"", "/data"},
        {"/data", "/data"},
        {"\"", ""},
        {"\"\"", ""},
        {"\"\"\"", "\""},
        {"a\"b", "a\"b"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripQuotes(c.in), c.out) << c.in;
}

TEST(QuoteHelpers, QuoteIfSpaces)
{
    // Text with a blank is wrapped in quotes as it is, without escaping the quotes it already has.
    const PathCase cases[] = {
        {"/My Files/a.txt", "\"/My Files/a.txt\""},
        {"/data/a.txt", "/data/a.txt"},
        {"", ""},
        {"a\tb", "a\tb"},  // only the blank counts
        {"\"a b\"", "\"\"a b\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteIfSpaces(c.in), c.out) << c.in;
}

TEST(FileVersion, PartsOfTheBuildVersion)
{
    // The argument is the number of version parts, clamped to 1 through 4: 0 or -3 give one part,
    // and 9 gives four.
    EXPECT_EQ(GetFileVersionText(-3), "1");
    EXPECT_EQ(GetFileVersionText(0), "1");
    EXPECT_EQ(GetFileVersionText(1), "1");
    EXPECT_EQ(GetFileVersionText(2), "1.1");
    EXPECT_EQ(GetFileVersionText(3), "1.1.0");
    EXPECT_EQ(GetFileVersionText(4), "1.1.0.0");
    EXPECT_EQ(GetFileVersionText(9), "1.1.0.0");
}

}  // namespace
