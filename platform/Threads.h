// Threads, locks and condition variables for the scan's worker threads: the standard library's
// where the tool chain has them, otherwise (MinGW's win32 thread model) a small layer over the
// Windows API with the same interface, as far as the scan uses it.
#pragma once

#include <cstddef>  // defines _GLIBCXX_HAS_GTHREADS where the standard threads exist
#include <functional>
#include <mutex>

#if !defined(_WIN32) || defined(_GLIBCXX_HAS_GTHREADS) || defined(_MSC_VER)
#include <condition_variable>
#include <thread>
#define QEN_STANDARD_THREADS 1
#endif

namespace platform {

#ifdef QEN_STANDARD_THREADS
using Mutex = std::mutex;
using ConditionVariable = std::condition_variable;
using Thread = std::thread;
#else
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    void unlock();

private:
    friend class ConditionVariable;
    void* lock_ = nullptr;  // an SRWLOCK, which is one pointer and starts out zero
};

class ConditionVariable {
public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;
    void wait(std::unique_lock<Mutex>& lock);
    template <typename Predicate>
    void wait(std::unique_lock<Mutex>& lock, Predicate done)
    {
        while (!done())
            wait(lock);
    }
    void notify_one();
    void notify_all();

private:
    void* condition_ = nullptr;  // a CONDITION_VARIABLE: one pointer, zero to start with
};

class Thread {
public:
    Thread() = default;
    explicit Thread(std::function<void()> body);
    Thread(Thread&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Thread& operator=(Thread&& other) noexcept;
    ~Thread();  // a thread must have been joined
    bool joinable() const { return handle_ != nullptr; }
    void join();

private:
    void* handle_ = nullptr;
};
#endif

// How many threads the machine runs at once (at least 1).
unsigned hardwareThreads();

}  // namespace platform
