/*
 * Turns a Win32 error code into the system's own message in UTF-8, falling back to a formatted
 * code when the system has no text.
 */
#include "platform/win32/ErrorText.h"

#include <windows.h>

#include <memory>

#include "platform/Translation.h"
#include "platform/win32/WidePath.h"

namespace platform::win32 {

namespace {

struct LocalFreeDeleter {
    void operator()(wchar_t* text) const { LocalFree(text); }
};

}  // namespace

std::string systemMessage(unsigned long code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // Owned from here, so LocalFree runs on every return, the fallback included.
    const std::unique_ptr<wchar_t, LocalFreeDeleter> owned(buffer);
    if (length == 0 || !buffer)
        return formatted("Systemfehler %1", {std::to_string(code)});
    std::wstring_view text(buffer, length);
    // Strips trailing CR, LF and spaces, however many.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.remove_suffix(1);
    return fromWide(text);
}

}  // namespace platform::win32
