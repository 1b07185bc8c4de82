#include "platform/InstanceGuard.h"

#include <windows.h>

#include "platform/win32/WidePath.h"

namespace platform {

namespace {

// Marks the WM_COPYDATA of a later start; the data is its folder in UTF-8.
constexpr ULONG_PTR FolderMessage = 0x71414453;  // "qADS"
// A folder of the longest path Windows takes, in UTF-8.
constexpr DWORD MaxFolderBytes = 32767 * 3;
// How long a later start waits for the first instance to take its folder.
constexpr UINT HandOverTimeoutMs = 3000;
// How often, and how far apart, a later start looks again for an instance that holds the name
// but shows no guard window: one that is just starting or ending.
constexpr int Attempts = 30;
constexpr DWORD AttemptPauseMs = 100;

}  // namespace

struct InstanceGuardWindow {
    static constexpr const wchar_t* ClassName = L"qenADSInstanceGuard";

    static InstanceGuard* guardOf(HWND window)
    {
        return reinterpret_cast<InstanceGuard*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }

    // A later start activates the guard window (SetForegroundWindow); being hidden, the window
    // never gets the activation any other way. It must not keep it, or the keyboard would go to
    // a window nobody sees: every activation, also one taken from the program's own window in
    // front, is a request to bring the program forward.
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        } else if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
            InstanceGuard* guard = guardOf(window);
            if (guard != nullptr && guard->onRequest_)
                guard->onRequest_(std::string());
            return 0;
        } else if (message == WM_COPYDATA) {
            // Another program of this desktop may send it too: only a well-formed folder counts.
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            InstanceGuard* guard = guardOf(window);
            if (guard == nullptr || !guard->onRequest_ || data == nullptr || data->dwData != FolderMessage
                || data->cbData > MaxFolderBytes || (data->cbData > 0 && data->lpData == nullptr))
                return FALSE;
            const std::string folder(static_cast<const char*>(data->lpData), data->cbData);
            if (folder.find('\0') != std::string::npos)
                return FALSE;
            guard->onRequest_(folder);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    static bool registerClass(HINSTANCE instance)
    {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = ClassName;
        return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }

    // A top-level window with the guard's exact title, never shown: the user sees neither it nor a
    // taskbar entry for it, while a later start still finds it by its title (FindWindow sees
    // hidden windows) and makes it the foreground window.
    static HWND create(InstanceGuard& guard)
    {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        if (!registerClass(instance))
            return nullptr;
        return CreateWindowExW(WS_EX_TOOLWINDOW, ClassName, guard.name_.c_str(), WS_POPUP, 0, 0, 0, 0,
                               nullptr, nullptr, instance, &guard);
    }
};

namespace {

enum class HandOver { Taken, Ending, Busy };

// Gives the folder to the first instance's guard window.
HandOver handOver(HWND other, const std::string& folder)
{
    COPYDATASTRUCT data{};
    data.dwData = FolderMessage;
    data.cbData = static_cast<DWORD>(folder.size());
    data.lpData = const_cast<char*>(folder.data());
    DWORD_PTR result = FALSE;
    SetLastError(ERROR_SUCCESS);
    if (SendMessageTimeoutW(other, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                            HandOverTimeoutMs, &result)
        != 0)
        return result == TRUE ? HandOver::Taken : HandOver::Ending;
    // A window that is gone belonged to an instance that ended; one that does not answer in time
    // runs and takes the activation later.
    return GetLastError() == ERROR_INVALID_WINDOW_HANDLE ? HandOver::Ending : HandOver::Busy;
}

void bringForward(HWND other)
{
    if (IsIconic(other))
        ShowWindow(other, SW_RESTORE);
    else
        BringWindowToTop(other);
    SetForegroundWindow(other);
}

}  // namespace

InstanceGuard::InstanceGuard(const std::string& name) : name_(win32::toWide(name)) {}

InstanceGuard::~InstanceGuard() { release(); }

void InstanceGuard::release()
{
    // The window goes first: a start meanwhile that still finds the mutex but no window waits
    // for the mutex to go too.
    if (window_ != nullptr)
        DestroyWindow(static_cast<HWND>(window_));
    window_ = nullptr;
    if (mutex_ != nullptr)
        CloseHandle(mutex_);
    mutex_ = nullptr;
    onRequest_ = nullptr;
}

bool InstanceGuard::alreadyRunning(const std::string& folder, Request onRequest)
{
    if (first_)
        return false;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (mutex_ != nullptr)
            CloseHandle(mutex_);
        mutex_ = CreateMutexW(nullptr, FALSE, name_.c_str());
        const DWORD error = GetLastError();
        if (mutex_ != nullptr && error != ERROR_ALREADY_EXISTS) {
            first_ = true;
            onRequest_ = std::move(onRequest);
            window_ = InstanceGuardWindow::create(*this);
            return false;
        }
        // Another instance holds the name, or the mutex could not be made: hand the folder to
        // the first instance when its window can be found, bring it forward, and end.
        const HWND other = FindWindowW(nullptr, name_.c_str());
        if (other != nullptr) {
            if (handOver(other, folder) != HandOver::Ending) {
                bringForward(other);
                return true;
            }
        }
        if (mutex_ == nullptr)
            return true;
        Sleep(AttemptPauseMs);
    }
    // The name stays taken without a window to hand over to: leave it to that instance.
    return true;
}

}  // namespace platform
