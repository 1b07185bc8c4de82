/*
 * Small text helpers for the rest of the program: numbers with dot-grouped digits, one integer
 * field out of a semicolon-separated list, a trailing path separator added or removed, a file name
 * without its extensions, quotes stripped or added, and the program's file version as dotted text.
 * Each function works only on its arguments and the platform layer, so they keep no shared state
 * and can be called in any order.
 */
#include "tools/qenTools.h"

#include <array>
#include <charconv>
#include <stdexcept>

#include "platform/FileSystem.h"
#include "platform/ProgramInfo.h"
#include "platform/Translation.h"
#ifdef _WIN32
#include "platform/Shell.h"
#endif

// Widening to 64 bits keeps the value, so both sizes share one formatter.
std::string IntToDottedStr(int32_t Value)
{
    // Every 32-bit value is a 64-bit value with the same digits.
    return Int64ToDottedStr(Value);
}

// The digit groups are joined with a dot, the separator handed to platform::groupDigits.
std::string Int64ToDottedStr(int64_t Value) { return platform::groupDigits(Value, '.'); }

namespace {

// Decimal with an optional sign, the whole text, within the 32-bit range.
bool parseInt32(std::string_view text, int32_t& value)
{
    // std::from_chars accepts a leading minus but no plus, so one plus is removed here; "+-5" is
    // refused rather than read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return false;
    }
    // An empty field, or a lone "+", is no number.
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    // Out-of-range values make ec result_out_of_range, and leading spaces give invalid_argument.
    // Trailing text leaves ptr short of end: "12x" stops at 'x' and fails.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

}  // namespace

// Fields are counted from 0 and split at ';'. For "5;-7;abc", Index 1 gives -7, Index 2 gives
// Default because "abc" is no number, and Index 3 gives Default because the text has only two
// separators. An empty field, as in "5;;", also gives Default. Any Index of 255 or more throws
// std::out_of_range.
int32_t GetListField(const std::string& Text, unsigned Index, int32_t Default)
{
    if (Index >= 255)
        throw std::out_of_range("GetListField: index " + std::to_string(Index) + " is above 254");
    constexpr char separator = ';';
    size_t start = 0;
    // Skips exactly Index separators; start then points at the first character of the wanted
    // field.
    for (unsigned passed = 0; passed < Index; ++passed) {
        const size_t next = Text.find(separator, start);
        if (next == std::string::npos)
            return Default;
        start = next + 1;
    }
    size_t end = Text.find(separator, start);
    if (end == std::string::npos)
        end = Text.size();
    // The whole field is read, however long it is: nothing is cut at a buffer's size.
    int32_t value = 0;
    return parseInt32(std::string_view(Text).substr(start, end - start), value) ? value : Default;
}

// Only the platform's own separator counts. An empty path becomes the separator alone.
std::string AddBackslash(const std::string& Path)
{
    if (!Path.empty() && Path.back() == platform::PathSeparator)
        return Path;
    return Path + platform::PathSeparator;
}

// Only one trailing separator goes: "a//" becomes "a/".
std::string RemoveBackslash(const std::string& Path)
{
    if (!Path.empty() && Path.back() == platform::PathSeparator)
        return Path.substr(0, Path.size() - 1);
    return Path;
}

std::string ExtractBareFileName(const std::string& Path)
{
    const size_t separator = Path.rfind(platform::PathSeparator);
    // Without a separator the whole path is taken as the name.
    std::string name = separator == std::string::npos ? Path : Path.substr(separator + 1);
    // A name without a dot is kept whole.
    const size_t dot = name.find('.');
    // The first dot cuts, so "archive.tar.gz" gives "archive" and ".profile" gives an empty name.
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string StripQuotes(const std::string& Text)
{
    // Each end is checked on its own: "\"a" gives "a", and a lone "\"" gives an empty string.
    std::string result = Text;
    if (!result.empty() && result.front() == '"')
        result.erase(0, 1);
    if (!result.empty() && result.back() == '"')
        result.pop_back();
    return result;
}

std::string QuoteIfSpaces(const std::string& Path)
{
    // Only the space character is looked for.
    if (Path.find(' ') == std::string::npos)
        return Path;
    return '"' + Path + '"';
}

// Parts is clamped to 1…4, and the version parts are joined with dots: version 2,5,0,17 with Parts
// 3 gives "2.5.0". The result is an empty string when the platform cannot read the version.
std::string GetFileVersionText(int Parts)
{
    std::array<uint16_t, 4> version{};
    if (!platform::programFileVersion(version))
        return {};
    const int count = Parts < 1 ? 1 : (Parts > 4 ? 4 : Parts);
    std::string text = std::to_string(version[0]);
    for (int i = 1; i < count; ++i)
        text += '.' + std::to_string(version[static_cast<size_t>(i)]);
    return text;
}

#ifdef _WIN32
bool ShowPropertiesDialog(void* Wnd, const std::string& FileName, const char* Page)
{
    return platform::showPropertiesDialog(Wnd, FileName, Page);
}
#endif
