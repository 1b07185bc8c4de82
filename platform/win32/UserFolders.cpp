/*
 * Finds the settings folder from the environment: APPDATA first, else the Roaming folder under
 * USERPROFILE, else an empty string.
 */
#include "platform/UserFolders.h"

#include <windows.h>

#include <string>

#include "platform/win32/WidePath.h"

namespace platform {

namespace {

std::wstring environmentVariable(const wchar_t* name)
{
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0)
            return {};
        if (length < value.size()) {
            value.resize(length);
            return value;
        }
        // A buffer that is too small makes the call return the size needed, terminator included,
        // so the next pass fits unless the variable grew in between.
        value.resize(length);
    }
}

}  // namespace

std::string settingsFolder()
{
    if (const std::wstring appData = environmentVariable(L"APPDATA"); !appData.empty())
        return win32::fromWide(appData);
    if (const std::wstring profile = environmentVariable(L"USERPROFILE"); !profile.empty())
        return win32::fromWide(profile) + "\\AppData\\Roaming";
    return {};
}

}  // namespace platform
