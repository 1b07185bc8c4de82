#include "platform/Shell.h"
#include "platform/Trash.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>

#include "platform/win32/ErrorText.h"
#include "platform/win32/WidePath.h"

namespace platform {

namespace {

// The shell takes neither the \\?\ form nor relative paths: a full path in plain form.
std::wstring shellPath(const std::string& path)
{
    const std::wstring wide = win32::toWide(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return wide;
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return wide;
    full.resize(written);
    return full;
}

// COM for the calling thread, as the shell's file operation needs it: a thread of its own (a job
// of the window) has none yet. A thread that has it already keeps it as it is.
class ApartmentForThisThread {
public:
    ApartmentForThisThread()
        : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
    {}
    ~ApartmentForThisThread()
    {
        if (initialized_)
            CoUninitialize();
    }
    ApartmentForThisThread(const ApartmentForThisThread&) = delete;
    ApartmentForThisThread& operator=(const ApartmentForThisThread&) = delete;

private:
    bool initialized_;
};

bool exists(const std::string& path)
{
    return GetFileAttributesW(win32::widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

const wchar_t* const FolderVerbKey = L"Folder\\shell\\qenADS";
const wchar_t* const FolderVerbCommandKey = L"Folder\\shell\\qenADS\\command";
const wchar_t* const FolderVerbCaption = L"qen ADS";
const wchar_t* const UserClasses = L"Software\\Classes";

// The two places the verb can live: the machine-wide classes (HKEY_CLASSES_ROOT, which needs
// the right to write there) and the user's own, which the shell merges into the same view.
struct ClassesRoot {
    HKEY root;
    const wchar_t* prefix;  // of the key path below `root`
    std::wstring path(const wchar_t* key) const
    {
        return *prefix ? std::wstring(prefix) + L"\\" + key : std::wstring(key);
    }
};
const ClassesRoot ClassesRoots[] = {{HKEY_CLASSES_ROOT, L""}, {HKEY_CURRENT_USER, UserClasses}};

bool writeDefaultValue(const ClassesRoot& place, const wchar_t* key, const std::wstring& text)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExW(place.root, place.path(key).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                        nullptr)
        != ERROR_SUCCESS)
        return false;
    const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    const bool written =
        RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes)
        == ERROR_SUCCESS;
    RegCloseKey(handle);
    return written;
}

bool keyExists(const ClassesRoot& place, const wchar_t* key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(place.root, place.path(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

}  // namespace

// Declared in Trash.h; here because it takes paths in the shell's form as the other calls do.
RecycleResult moveToRecycleBin(void* ownerWindow, const std::vector<std::string>& paths,
                               const std::string& progressTitle)
{
    // The shell's list: each path ends with a zero, the list with one more.
    std::wstring list;
    for (const std::string& path : paths)
        if (!path.empty())
            list += shellPath(path) + L'\0';
    list += L'\0';
    const std::wstring title = win32::toWide(progressTitle);

    RecycleResult result;
    int code = 0;
    if (list.size() > 1) {
        const ApartmentForThisThread apartment;
        SHFILEOPSTRUCTW operation{};
        operation.hwnd = static_cast<HWND>(ownerWindow);
        operation.wFunc = FO_DELETE;
        operation.pFrom = list.c_str();
        operation.fFlags =
            FOF_ALLOWUNDO | FOF_FILESONLY | FOF_NOCONFIRMATION | FOF_RENAMEONCOLLISION | FOF_SIMPLEPROGRESS;
        operation.lpszProgressTitle = title.c_str();
        code = SHFileOperationW(&operation);
    }
    if (code != 0 && code != ERROR_NO_MORE_FILES)
        result.error = win32::systemMessage(static_cast<unsigned long>(code));
    result.complete = code == 0 && std::none_of(paths.begin(), paths.end(), [](const std::string& path) {
                          return !path.empty() && exists(path);
                      });
    return result;
}

std::string associatedProgram(const std::string& extension)
{
    if (extension.empty())
        return {};
    const std::wstring wideExtension = win32::toWide(extension);
    // Without IGNOREUNKNOWN an extension that nothing is registered for answers with the
    // system's "open with" program.
    constexpr ASSOCF flags = ASSOCF_INIT_IGNOREUNKNOWN | ASSOCF_NOTRUNCATE;
    DWORD length = 0;
    if (AssocQueryStringW(flags, ASSOCSTR_EXECUTABLE, wideExtension.c_str(), L"open", nullptr, &length)
            != S_FALSE
        || length == 0)
        return {};
    std::wstring program(length, L'\0');
    if (AssocQueryStringW(flags, ASSOCSTR_EXECUTABLE, wideExtension.c_str(), L"open", program.data(), &length)
        != S_OK)
        return {};
    program.resize(wcsnlen(program.c_str(), program.size()));
    return win32::fromWide(program);
}

bool openWithAssociatedProgram(const std::string& path)
{
    const std::wstring file = shellPath(path);
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(GetDesktopWindow(), L"open", file.c_str(), nullptr, nullptr, SW_RESTORE));
    return started > 32;
}

bool showPropertiesDialog(void* ownerWindow, const std::string& fileName, const char* page)
{
    const std::wstring file = shellPath(fileName);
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

std::wstring explorerSelectArguments(const std::string& path)
{
    return L"/n, /e, /select,\"" + shellPath(path) + L"\"";
}

bool revealInExplorer(const std::string& path)
{
    const std::wstring arguments = explorerSelectArguments(path);
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, nullptr, L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL));
    return started > 32;
}

std::wstring folderVerbCommand(const std::string& programPath)
{
    return L"\"" + win32::toWide(programPath) + L"\" \"%1\"";
}

bool folderVerbExists()
{
    for (const ClassesRoot& place : ClassesRoots)
        if (keyExists(place, FolderVerbKey))
            return true;
    return false;
}

// The default value of `key` at `place`; false when there is none.
static bool readDefaultValue(const ClassesRoot& place, const wchar_t* key, std::wstring& text)
{
    const std::wstring path = place.path(key);
    DWORD bytes = 0;
    if (RegGetValueW(place.root, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &bytes)
        != ERROR_SUCCESS)
        return false;
    text.assign(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(place.root, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text.data(), &bytes)
        != ERROR_SUCCESS)
        return false;
    text.resize(wcsnlen(text.c_str(), text.size()));
    return true;
}

bool folderVerbStarts(const std::string& programPath)
{
    // The user's own key wins over the machine's, as in the merged view Explorer reads.
    std::wstring command;
    if (!readDefaultValue(ClassesRoots[1], FolderVerbCommandKey, command)
        && !readDefaultValue(ClassesRoots[0], FolderVerbCommandKey, command))
        return false;
    const std::wstring expected = folderVerbCommand(programPath);
    return CompareStringOrdinal(command.c_str(), static_cast<int>(command.size()), expected.c_str(),
                                static_cast<int>(expected.size()), TRUE)
           == CSTR_EQUAL;
}

bool addFolderVerb(const std::string& programPath)
{
    const std::wstring command = folderVerbCommand(programPath);
    for (const ClassesRoot& place : ClassesRoots) {
        if (writeDefaultValue(place, FolderVerbKey, FolderVerbCaption)
            && writeDefaultValue(place, FolderVerbCommandKey, command))
            return true;
        // No verb without its command is left behind.
        RegDeleteTreeW(place.root, place.path(FolderVerbKey).c_str());
    }
    return false;
}

bool removeFolderVerb()
{
    for (const ClassesRoot& place : ClassesRoots)
        RegDeleteTreeW(place.root, place.path(FolderVerbKey).c_str());
    return !folderVerbExists();
}

}  // namespace platform
