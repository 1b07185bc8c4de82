// A walk whose steps (WalkOrder) are read ahead, and whose entries are checked (the store's
// stream query) on worker threads, while the walker takes the steps one by one on its own thread
// and reports them: its events, counters and filters see the walk one thread would make. The
// entries are reported by name but checked in the order the file system listed them, which the
// kernel's caches serve quickest: the walker checks ahead from the front of a step's listing,
// workers from its back.
//
// With one thread the walker reads each step when it needs it and checks its entries when an
// event asks for one, a block from the front of the listing at a time. With more, a worker is woken to read ahead as soon as the
// walker has to read a step itself; workers check the steps read last first, far from the walker,
// a folder's worth of entries at a time (two threads calling into one folder make the use count
// of its open file move between their processors with every call); more of them wake when
// unchecked entries pile up, as on a cold cache; and while checks wait for a disk or a server,
// idle ones open and start to read the folders the walk enters soon. An entry nobody
// has taken when the walker comes to it, the walker checks; one a worker is slow with (it may
// have lost its processor), the walker takes over (QueuedStep: how the entries are claimed).
//
// Only a few steps are read ahead, each a folder's listing, so memory grows with the largest
// folders, not with the tree, and their buffers are used again: memory allocated on one thread and freed on another makes the threads queue up for
// the allocator's lock (glibc's arenas), which costs more than the work shared.
#pragma once

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/walk/EntryChecker.h"
#include "engine/walk/WalkOrder.h"
#include "platform/Threads.h"

struct WalkOptions {
    bool recurse = false;
    bool doHidden = false;
    unsigned threads = 1;  // the walker's own included
    tNewChecker newChecker;  // no checks without one, and no other threads
};

class QueuedStep;

class WalkAhead {
public:
    WalkAhead(std::string folder, WalkOptions options);
    ~WalkAhead();  // stops the workers and waits for them
    WalkAhead(const WalkAhead&) = delete;
    WalkAhead& operator=(const WalkAhead&) = delete;

    // The next step, or null when the walk is complete; valid until the next call. Rethrows what
    // reading the walk threw on another thread.
    const WalkStep* next();
    // Entry `index` of the step next() gave last becomes the walker's, to look at before it does:
    // no other thread starts a check of it, one that is being made is waited for a little, and
    // taken over when it takes longer. The entry to use (a copy when taken over: an entry is used
    // by one thread at a time). Entries in the step's order.
    const platform::DirEntry& settle(size_t index);
    // The check of the entry settled last: made here, at the first take, when no other thread
    // made it. Rethrows what the check threw.
    std::unique_ptr<TCheckedEntry> takeChecked(size_t index);

private:
    struct FolderTask;
    void work();
    void advanceOrder(std::unique_lock<platform::Mutex>& lock);
    void release(QueuedStep* queued);
    bool orderMayAdvance() const;
    QueuedStep* stepToCheck() const;
    size_t uncheckedAhead(bool withCurrent) const;
    bool wakeIdleWorker();
    void wakeWorkerIfBacklogged();
    void wakeReader();
    void startWorker();
    void checkFromBack(QueuedStep& queued, TEntryChecker& checker);
    void checkFromFront(QueuedStep& queued, uint32_t index);
    TEntryChecker& walkersChecker();
    void nameUpcomingFolders(std::unique_lock<platform::Mutex>& lock);
    void readFolderAhead(std::unique_lock<platform::Mutex>& lock);
    bool takeReadAhead(const std::string& path, FolderReadAhead& folder);

    // Set at construction.
    const WalkOptions options_;
    const size_t processors_;

    // Only the thread reading the walk: the one that set ordering_, under the mutex, until it
    // clears it again.
    WalkOrder order_;
    std::vector<UpcomingFolder> upcoming_;  // named while reading, handed on before ordering_ clears

    // Atomic, for the reads made without the mutex.
    std::atomic<int64_t> checkNanos_{0};  // how long a worker's check takes, on average
    std::atomic<uint64_t> stepsRead_{0};  // so that the walker can see a step come without the mutex
    std::atomic<bool> stopping_{false};  // set under the mutex; a worker's checks stop at it without

    // Everything else that several threads share is guarded by mutex_. The claims on a step's
    // entries are the step's own (QueuedStep), made without it.
    platform::Mutex mutex_;
    platform::ConditionVariable workAvailable_;  // workers wait on it
    platform::ConditionVariable walkerWakeUp_;  // the walker waits on it for a step
    platform::ConditionVariable folderRead_;  // the walk waits on it for a folder a worker reads
    std::vector<std::unique_ptr<QueuedStep>> steps_;  // every step object; the ones below point here
    std::vector<QueuedStep*> spare_;
    std::deque<QueuedStep*> ahead_;  // read, not yet taken by the walker
    size_t entriesAhead_ = 0;  // in ahead_
    // The walker's step: only the walker sets it (under the mutex), so it reads it without.
    QueuedStep* current_ = nullptr;
    bool ordering_ = false;
    bool orderEnded_ = false;
    std::exception_ptr orderError_;
    bool walkerAwaitsStep_ = false;
    size_t idleWorkers_ = 0;
    size_t wakeUpsPending_ = 0;  // idle workers woken that have not run yet
    std::vector<platform::Thread> workers_;  // the destructor joins them once stopping_ is set
    // Folders read ahead of the walk, by their path; the ones still to read in the order named. A
    // task's folder and listing are the worker's that set it Reading, until it sets it Read.
    std::unordered_map<std::string, FolderTask> foldersAhead_;
    std::deque<std::string> foldersToRead_;
    std::vector<platform::DirBatch> spareBatches_;

    // Only the walker's thread.
    std::unique_ptr<TEntryChecker> walkerChecker_;
    const platform::DirEntry* walkersEntry_ = nullptr;  // settled for the walker to check
    platform::DirEntry walkersCopy_;
};
