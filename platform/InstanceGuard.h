// The single-instance guard of the window program on Windows: a named mutex that the first start
// creates and every later start finds, and a hidden top-level window with the same title that a
// later start restores or raises and makes the foreground window. The window program only asks
// "am I first?" and is told "raise me"; bringing its main window forward is its own business.
#pragma once

#ifdef _WIN32

#include <functional>
#include <string>

namespace platform {

class InstanceGuard {
public:
    // `name` is the mutex's name and the guard window's exact title ("qen ADS").
    explicit InstanceGuard(const std::string& name);
    // Closes the guard window and the mutex: a later start is then a first start again.
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when another instance holds the name; its guard window, when there is one, has been
    // brought to the foreground. Also true when the mutex cannot be made, so that a broken guard
    // never opens a second window. False: this process is the first instance and keeps the name
    // until the guard is destroyed; `onRaise` then runs on this thread, from its message loop,
    // each time a later start brings the guard window forward.
    bool alreadyRunning(std::function<void()> onRaise);

private:
    friend struct InstanceGuardWindow;
    std::wstring name_;
    void* mutex_ = nullptr;
    void* window_ = nullptr;
    bool first_ = false;
    std::function<void()> onRaise_;
};

}  // namespace platform

#endif  // _WIN32
