/*
 * Builds the platform's mutex, condition variable and thread on slim reader/writer locks, Win32
 * condition variables and _beginthreadex, unless QEN_STANDARD_THREADS is set. The condition
 * variable sleeps on the lock inside the Mutex it is handed, so both must be these types. A Thread
 * must be joined before it is destroyed or assigned over.
 */
#include "platform/Threads.h"

#include <windows.h>

#include <process.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <system_error>

namespace platform {

unsigned hardwareThreads()
{
    // Counting over all processor groups includes processors past the first group; a zero from a
    // failed call is reported as one.
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return count > 0 ? count : 1;
}

#ifndef QEN_STANDARD_THREADS
void Mutex::lock() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }
void Mutex::unlock() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }

void ConditionVariable::wait(std::unique_lock<Mutex>& lock)
{
    SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&condition_),
                              reinterpret_cast<PSRWLOCK>(&lock.mutex()->lock_), INFINITE, 0);
}
void ConditionVariable::notify_one()
{
    WakeConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&condition_));
}
void ConditionVariable::notify_all()
{
    WakeAllConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&condition_));
}

namespace {

unsigned __stdcall runBody(void* argument)
{
    // The unique_ptr frees the heap function once the body returns.
    const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
    return 0;
}

}  // namespace

Thread::Thread(std::function<void()> body)
{
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    const uintptr_t handle = _beginthreadex(nullptr, 0, runBody, owned.get(), 0, nullptr);
    // _beginthreadex sets errno when it fails, so the exception carries the cause; the function is
    // still owned here and freed on the way out.
    if (handle == 0)
        throw std::system_error(errno, std::generic_category(), "cannot start a thread");
    owned.release();  // the thread owns it now
    handle_ = reinterpret_cast<void*>(handle);
}

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        if (handle_)
            std::terminate();  // as std::thread does for a thread that was not joined
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

Thread::~Thread()
{
    if (handle_)
        std::terminate();
}

void Thread::join()
{
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
}
#endif

}  // namespace platform
