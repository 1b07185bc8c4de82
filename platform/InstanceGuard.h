// The single-instance guard of the window program on Windows: a named mutex that the first start
// creates and every later start finds, and a hidden top-level window with the same title that a
// later start hands its folder to (WM_COPYDATA), then restores or raises and makes the foreground
// window. The window program only asks "am I first?" and is told "raise me" or "show this
// folder"; bringing its main window forward is its own business.
#pragma once

#ifdef _WIN32

#include <functional>
#include <string>

namespace platform {

class InstanceGuard {
public:
    // Called on the first instance's thread, from its message loop: with a later start's folder
    // (UTF-8, possibly empty) when it hands one over, and with an empty one each time a later
    // start brings the guard window forward.
    using Request = std::function<void(const std::string& folder)>;

    // `name` is the mutex's name and the guard window's exact title ("qen ADS").
    explicit InstanceGuard(const std::string& name);
    // Releases the guard.
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // True when another instance holds the name: it has taken `folder` (when its window could be
    // found) and been brought to the foreground. Also true when the mutex cannot be made, so that
    // a broken guard never opens a second window. An instance that lets go of the name meanwhile
    // does not count: this start then becomes the first. False: this process is the first
    // instance and keeps the name until the guard is released; `onRequest` then runs for each
    // later start.
    bool alreadyRunning(const std::string& folder, Request onRequest);

    // Closes the guard window and then the mutex: a later start is a first start again.
    void release();

private:
    friend struct InstanceGuardWindow;
    std::wstring name_;
    void* mutex_ = nullptr;
    void* window_ = nullptr;
    bool first_ = false;
    Request onRequest_;
};

}  // namespace platform

#endif  // _WIN32
