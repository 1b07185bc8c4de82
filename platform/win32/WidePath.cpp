#include "platform/win32/WidePath.h"

#include <windows.h>

#include "platform/Text.h"

namespace platform::win32 {

std::wstring toWide(std::string_view text)
{
    const std::u16string utf16 = toUtf16(text);
    return std::wstring(utf16.begin(), utf16.end());
}

std::string fromWide(std::wstring_view text) { return fromUtf16(std::u16string(text.begin(), text.end())); }

namespace {

constexpr std::wstring_view LongPrefix = L"\\\\?\\";
constexpr std::wstring_view LongUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view DevicePrefix = L"\\\\.\\";

bool isAsciiLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// "C:\..."
bool isDriveAbsolute(std::wstring_view path)
{
    return path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == L':' && path[2] == L'\\';
}

// "\\server\share...", not one of the \\?\ or \\.\ forms.
bool isUnc(std::wstring_view path)
{
    return path.size() > 2 && path.substr(0, 2) == L"\\\\" && !path.starts_with(LongPrefix)
           && !path.starts_with(DevicePrefix);
}

// Every part between the separators is a real name: no empty part (one trailing separator
// aside), no "." and no "..". `minimumParts` counts the parts a valid path needs.
bool plainParts(std::wstring_view rest, size_t minimumParts)
{
    size_t parts = 0;
    size_t start = 0;
    while (start < rest.size()) {
        size_t end = rest.find(L'\\', start);
        if (end == std::wstring_view::npos)
            end = rest.size();
        const std::wstring_view part = rest.substr(start, end - start);
        if (part.empty() || part == L"." || part == L"..")
            return false;
        ++parts;
        start = end + 1;
    }
    return parts >= minimumParts;
}

bool isCanonicalAbsolute(std::wstring_view path)
{
    if (path.find(L'/') != std::wstring_view::npos)
        return false;
    if (isDriveAbsolute(path))
        return plainParts(path.substr(3), 0);
    return isUnc(path) && plainParts(path.substr(2), 2);
}

// The prefixed form of an absolute path in canonical form; other paths come back unchanged.
std::wstring withLongPrefix(std::wstring path)
{
    if (isDriveAbsolute(path))
        return std::wstring(LongPrefix) + path;
    if (isUnc(path))
        return std::wstring(LongUncPrefix) + path.substr(2);
    return path;
}

std::wstring fullPathName(const std::wstring& path)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);  // the size needed, terminator included
    }
}

}  // namespace

std::wstring widePath(std::string_view path)
{
    std::wstring wide = toWide(path);
    if (wide.empty() || wide.starts_with(LongPrefix) || wide.starts_with(DevicePrefix))
        return wide;
    if (isCanonicalAbsolute(wide))
        return withLongPrefix(std::move(wide));
    std::wstring full = fullPathName(wide);
    if (full.empty())
        return wide;
    return withLongPrefix(std::move(full));
}

}  // namespace platform::win32
