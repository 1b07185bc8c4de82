#include "engine/Job.h"

#include <cstdio>
#include <cstdlib>
#include <list>

namespace {

struct Worker {
    platform::Thread thread;
    std::atomic<bool> done{false};  // its last act: the thread only ends after it
};

// Every worker that has not been joined yet. Never destroyed: a worker may still hang in a call
// when the program ends, and its thread must then stay unjoined rather than be destroyed under it.
struct Workers {
    platform::Mutex mutex;
    std::list<Worker> started;
};

Workers& workers()
{
    static Workers* const all = new Workers;
    return *all;
}

// Under the lock of `all`.
void joinEnded(Workers& all)
{
    for (auto it = all.started.begin(); it != all.started.end();) {
        if (it->done.load(std::memory_order_acquire)) {
            it->thread.join();
            it = all.started.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

void StartJobWorker(std::function<void()> body)
{
    Workers& all = workers();
    const std::lock_guard lock(all.mutex);
    joinEnded(all);
    Worker& worker = all.started.emplace_back();
    try {
        worker.thread = platform::Thread([body = std::move(body), &done = worker.done]() mutable {
            body();
            body = nullptr;
            done.store(true, std::memory_order_release);
        });
    } catch (...) {
        all.started.pop_back();
        throw;
    }
}

bool JobWorkersRun()
{
    Workers& all = workers();
    const std::lock_guard lock(all.mutex);
    joinEnded(all);
    return !all.started.empty();
}

void EndProcessIfWorkersRun(int exitCode)
{
    if (!JobWorkersRun())
        return;
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
