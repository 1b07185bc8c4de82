#include "platform/InstanceGuard.h"

#include <windows.h>

#include "platform/win32/WidePath.h"

namespace platform {

struct InstanceGuardWindow {
    static constexpr const wchar_t* ClassName = L"qenADSInstanceGuard";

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
            auto* guard = reinterpret_cast<InstanceGuard*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (guard != nullptr && guard->onRaise_)
                guard->onRaise_();
            return 0;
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

InstanceGuard::InstanceGuard(const std::string& name) : name_(win32::toWide(name)) {}

InstanceGuard::~InstanceGuard()
{
    if (window_ != nullptr)
        DestroyWindow(static_cast<HWND>(window_));
    if (mutex_ != nullptr)
        CloseHandle(mutex_);
}

bool InstanceGuard::alreadyRunning(std::function<void()> onRaise)
{
    if (first_)
        return false;
    if (mutex_ == nullptr) {
        mutex_ = CreateMutexW(nullptr, FALSE, name_.c_str());
        const DWORD error = GetLastError();
        if (mutex_ != nullptr && error != ERROR_ALREADY_EXISTS) {
            first_ = true;
            onRaise_ = std::move(onRaise);
            window_ = InstanceGuardWindow::create(*this);
            return false;
        }
    }
    // Another instance holds the name, or the mutex could not be made: bring the first
    // instance forward if its window can be found, and end.
    const HWND other = FindWindowW(nullptr, name_.c_str());
    if (other != nullptr) {
        if (IsIconic(other))
            ShowWindow(other, SW_RESTORE);
        else
            BringWindowToTop(other);
        SetForegroundWindow(other);
    }
    return true;
}

}  // namespace platform
