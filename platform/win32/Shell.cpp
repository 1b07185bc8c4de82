#include "platform/Shell.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/WidePath.h"

namespace platform {

bool showPropertiesDialog(void* ownerWindow, const std::string& fileName, const char* page)
{
    // The shell parses the name itself and does not take the \\?\ form.
    const std::wstring file = win32::toWide(fileName);
    const std::wstring pageName = page ? win32::toWide(page) : std::wstring();
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // No error box of the shell's own: a refused request shows only in the result.
    request.fMask = SEE_MASK_INVOKEIDLIST | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    request.hwnd = static_cast<HWND>(ownerWindow);
    request.lpVerb = L"properties";
    request.lpFile = file.c_str();
    request.lpParameters = page ? pageName.c_str() : nullptr;
    request.nShow = SW_HIDE;
    const bool accepted = ShellExecuteExW(&request) != 0;
    // The sheet runs in this process; a process handle, should the shell return one, is not needed.
    if (request.hProcess)
        CloseHandle(request.hProcess);
    return accepted;
}

}  // namespace platform
