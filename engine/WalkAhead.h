// A walk whose steps (WalkOrder) are read ahead, and whose entries are checked (the store's
// stream query) on worker threads, while the walker takes the steps one by one on its own thread
// and reports them: its events, counters and filters see the walk one thread would make.
//
// Only a few steps are read ahead, so memory does not grow with the tree. An entry that no other
// thread has taken when the walker comes to it is checked on the walker's thread; so with one
// thread each entry is checked just before its event, as a plain walk does, and a tree of small
// folders (a deep chain) does not wake the workers at all: handing five entries to another thread
// costs more than checking them.
#pragma once

#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/WalkOrder.h"
#include "platform/Threads.h"

// What the check of one entry leaves for the entry's event.
class TCheckedEntry {
public:
    virtual ~TCheckedEntry() = default;
};

// Examines entries apart from the walk's order, so that it can run ahead of the events and on other
// threads. Each thread of a walk has its own checker.
class TEntryChecker {
public:
    virtual ~TEntryChecker() = default;
    // Path: the listed folder's path, ending in the separator. Null when there is nothing to keep.
    virtual std::unique_ptr<TCheckedEntry> Check(const std::string& Path,
                                                 const platform::DirEntry& Entry) = 0;
};
using tNewChecker = std::function<std::unique_ptr<TEntryChecker>()>;

struct WalkOptions {
    bool recurse = false;
    bool doHidden = false;
    unsigned threads = 1;  // the walker's own included
    tNewChecker newChecker;  // no checks without one, and no other threads
};

class WalkAhead {
public:
    WalkAhead(std::string folder, WalkOptions options);
    ~WalkAhead();  // stops the workers and waits for them
    WalkAhead(const WalkAhead&) = delete;
    WalkAhead& operator=(const WalkAhead&) = delete;

    // The next step, or null when the walk is complete; valid until the next call. Rethrows what
    // reading the walk threw on another thread.
    const WalkStep* next();
    // Entry `index` of the step next() gave last becomes the walker's: a check another thread is
    // making of it is waited for, and no other thread starts one. Before the walker looks at the
    // entry, since an entry is used by one thread at a time. Entries in step order.
    void settle(size_t index);
    // The check of the entry settled last: made here, at the first take, when no other thread
    // made it. Rethrows what the check threw.
    std::unique_ptr<TCheckedEntry> takeChecked(size_t index);

private:
    struct Queued;
    void work();
    void advanceOrder(std::unique_lock<platform::Mutex>& lock);
    bool orderMayAdvance() const;
    std::shared_ptr<Queued> stepToCheck() const;
    size_t uncheckedAhead(bool withCurrent) const;
    bool wakeIdleWorker();
    void wakeWorkerIfBacklogged();
    void wakeReader();
    void checkFromBack(Queued& queued, TEntryChecker& checker);
    void waitUntilChecked(const Queued& queued, size_t index);

    WalkOrder order_;  // advanced by one thread at a time: the one that set ordering_
    const WalkOptions options_;
    platform::Mutex mutex_;
    platform::ConditionVariable workAvailable_;  // workers wait on it
    platform::ConditionVariable walkerWakeUp_;  // the walker waits on it, for a step or a check
    std::deque<std::shared_ptr<Queued>> ahead_;  // read, not yet taken by the walker
    size_t entriesAhead_ = 0;  // in ahead_
    std::shared_ptr<Queued> current_;  // the walker's step
    bool ordering_ = false;
    bool orderEnded_ = false;
    std::exception_ptr orderError_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> walkerWaiting_{false};
    size_t idleWorkers_ = 0;
    size_t wakeUpsPending_ = 0;  // idle workers woken that have not run yet
    std::vector<platform::Thread> workers_;
    std::unique_ptr<TEntryChecker> walkerChecker_;
    size_t walkersOwn_ = 0;  // 1 + the index of the entry settled for the walker to check, or 0
};
