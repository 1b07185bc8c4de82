#include "engine/walk/WalkAhead.h"

#include <chrono>
#include <cstdint>
#include <utility>

#include "engine/walk/QueuedStep.h"

namespace {

// Steps read ahead of the walker at most, and their entries. Each step may hold its folder open,
// beside the walk's own open folders (WalkOrder).
constexpr size_t MaxStepsAhead = 32;
constexpr size_t MaxEntriesAhead = 8192;
// Entries a worker takes at once: a folder's worth, mostly. A worker that stays in one folder
// finds its listing in its own processor's cache, and on a cold cache workers in different
// folders wait for different blocks of the disk instead of queueing for the same ones.
constexpr uint32_t CheckBlock = 256;
// Unchecked entries per thread at work that make it worth waking another.
constexpr size_t WakeThreshold = 128;
// More threads than processors pay only while the threads mostly wait, for a disk or a server:
// while checks take less than this each, no more threads are woken than there are processors.
constexpr int64_t WaitingCheckNanos = 20000;
// Folders the walk will enter soon that workers open and start to read ahead of it, while checks
// take at least this long each (a disk or a server answers): on a warm cache the folder is read
// as fast as it is handed over.
constexpr size_t FoldersReadAhead = 8;
constexpr int64_t ReadAheadCheckNanos = 5000;
// Fewer unchecked entries than this in the walker's step are left to the walker.
constexpr size_t SmallStep = 2 * CheckBlock;
// A worker reads ahead before it checks while fewer steps or entries than these wait behind the
// walker's: the walker should never have to wait for a listing.
constexpr size_t ReadAheadSteps = 4;
constexpr size_t ReadAheadEntries = 512;
// How often the walker looks again for a step another thread reads before it sleeps (about
// 20 µs): reading takes a few microseconds on a warm cache, sleeping and waking takes more.
constexpr int SpinsBeforeSleep = 512;

}  // namespace

struct WalkAhead::FolderTask {
    UpcomingFolder folder;
    FolderReadAhead readAhead;
    enum State { Waiting, Reading, Read } state = Waiting;
};

WalkAhead::WalkAhead(std::string folder, WalkOptions options)
    : options_(std::move(options)),
      processors_(platform::hardwareThreads()),
      order_(std::move(folder), options_.recurse, options_.doHidden)
{
    if (options_.threads > 1 && options_.newChecker)
        order_.TakeReadAhead = [this](const std::string& path, FolderReadAhead& folder) {
            return takeReadAhead(path, folder);
        };
}

WalkAhead::~WalkAhead()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;  // from here on no worker is started
        workAvailable_.notify_all();
    }
    for (platform::Thread& worker : workers_)
        worker.join();
}

const WalkStep* WalkAhead::next()
{
    struct Finished {  // let go of after the lock: it may close a folder
        WalkAhead& walk;
        QueuedStep* step;
        ~Finished()
        {
            if (step)
                walk.release(step);
        }
    } finished{*this, nullptr};
    std::unique_lock lock(mutex_);
    finished.step = std::exchange(current_, nullptr);
    for (;;) {
        if (!ahead_.empty()) {
            current_ = ahead_.front();
            ahead_.pop_front();
            entriesAhead_ -= current_->step.entries.size();
            // Room to read ahead again; waking a worker for each step would cost more than
            // letting the steps ahead run down to half first.
            if (ahead_.size() <= MaxStepsAhead / 2 && orderMayAdvance())
                wakeIdleWorker();
            return &current_->step;
        }
        if (orderEnded_) {
            if (orderError_)
                std::rethrow_exception(orderError_);
            return nullptr;
        }
        if (!ordering_) {
            advanceOrder(lock);
            // Reading is the walk's one part that cannot be shared: one thread reading ahead
            // keeps the walker for reporting and checking, also in a chain of small folders.
            wakeReader();
            continue;
        }
        // Another thread reads the next step: that takes a few microseconds, waiting for a
        // wake-up more.
        const uint64_t before = stepsRead_;
        lock.unlock();
        for (int spin = 0; spin < SpinsBeforeSleep && stepsRead_ == before; ++spin)
            cpuRelax();
        lock.lock();
        walkerAwaitsStep_ = true;
        walkerWakeUp_.wait(lock, [&] { return !ahead_.empty() || !ordering_; });
        walkerAwaitsStep_ = false;
    }
}

const platform::DirEntry& WalkAhead::settle(size_t index)
{
    QueuedStep& queued = *current_;
    const platform::DirEntry& entry = queued.step.entries[index];
    walkersEntry_ = nullptr;
    if (!queued.hasChecks())
        return entry;
    checkFromFront(queued, static_cast<uint32_t>(index));
    switch (queued.claimForWalker(static_cast<uint32_t>(index))) {
        case QueuedStep::WalkerClaim::Unchecked:
            return *(walkersEntry_ = &entry);
        case QueuedStep::WalkerClaim::TakenOver:
            walkersCopy_ = entry.unsharedCopy();  // the worker may still be reading into the entry
            return *(walkersEntry_ = &walkersCopy_);
        case QueuedStep::WalkerClaim::Checked:
            break;
    }
    return entry;
}

std::unique_ptr<TCheckedEntry> WalkAhead::takeChecked(size_t index)
{
    QueuedStep& queued = *current_;
    if (!queued.hasChecks())
        return nullptr;
    if (const platform::DirEntry* entry = std::exchange(walkersEntry_, nullptr))
        return walkersChecker().Check(*queued.step.folder, *entry);
    return queued.takeResult(static_cast<uint32_t>(index));
}

// Before the walker takes an entry whose check is still to come, it checks up to a block from the
// front of the listing, in the file system's order: the entries it reports later are then mostly
// checked in that order too, and a worker at the entry meanwhile has time to finish. The block is
// small enough that a Ctrl+C is seen soon.
void WalkAhead::checkFromFront(QueuedStep& queued, uint32_t index)
{
    uint32_t front = 0;
    for (uint32_t n = 0; n < CheckBlock && queued.checkPending(index) && queued.claimFromFront(front); ++n)
        queued.check(front, walkersChecker());
}

TEntryChecker& WalkAhead::walkersChecker()
{
    if (!walkerChecker_)
        walkerChecker_ = options_.newChecker();
    return *walkerChecker_;
}

// Reads the next step on this thread; the lock is let go of meanwhile.
void WalkAhead::advanceOrder(std::unique_lock<platform::Mutex>& lock)
{
    ordering_ = true;
    if (spare_.empty()) {
        steps_.push_back(std::make_unique<QueuedStep>());
        spare_.push_back(steps_.back().get());
    }
    QueuedStep* queued = spare_.back();
    spare_.pop_back();
    lock.unlock();
    bool more = false;
    std::exception_ptr error;
    try {
        more = order_.advance(queued->step);
        if (more && queued->step.kind == WalkStep::Kind::Entries && options_.newChecker)
            queued->prepareChecks();
        if (order_.TakeReadAhead && checkNanos_.load(std::memory_order_relaxed) >= ReadAheadCheckNanos)
            order_.upcoming(FoldersReadAhead, upcoming_);
    } catch (...) {
        error = std::current_exception();
    }
    if (!more)
        queued->clear();
    lock.lock();
    nameUpcomingFolders(lock);
    ordering_ = false;  // order_ and upcoming_ are free for the next reader
    ++stepsRead_;
    if (error) {
        orderError_ = error;
        orderEnded_ = true;
    } else if (!more) {
        orderEnded_ = true;
    }
    if (more) {
        queued->holders = 1;
        entriesAhead_ += queued->step.entries.size();
        ahead_.push_back(queued);
    } else {
        spare_.push_back(queued);
    }
    if (walkerAwaitsStep_)
        walkerWakeUp_.notify_one();
    wakeWorkerIfBacklogged();
}

void WalkAhead::nameUpcomingFolders(std::unique_lock<platform::Mutex>&)
{
    for (UpcomingFolder& folder : upcoming_) {
        const auto [task, added] = foldersAhead_.try_emplace(folder.path);
        if (!added)
            continue;
        task->second.folder = std::move(folder);
        foldersToRead_.push_back(task->first);
    }
    upcoming_.clear();
    if (!foldersToRead_.empty())
        wakeIdleWorker();
}

// Opens the folder named first and reads the first part of its listing; the lock is let go of
// meanwhile.
void WalkAhead::readFolderAhead(std::unique_lock<platform::Mutex>& lock)
{
    const std::string path = std::move(foldersToRead_.front());
    foldersToRead_.pop_front();
    const auto found = foldersAhead_.find(path);
    if (found == foldersAhead_.end() || found->second.state != FolderTask::Waiting)
        return;  // the walk got there first
    FolderTask& task = found->second;
    task.state = FolderTask::Reading;
    if (!spareBatches_.empty()) {
        std::swap(task.readAhead.first, spareBatches_.back());
        spareBatches_.pop_back();
    }
    lock.unlock();
    FolderReadAhead& readAhead = task.readAhead;  // the map's nodes stay where they are
    try {
        readAhead.dir = task.folder.parent->openChild(task.folder.name);
        readAhead.haveFirst = readAhead.dir && platform::Directory::nextBatch(readAhead.dir, readAhead.first);
    } catch (const std::exception&) {
        readAhead.dir.reset();  // the walk opens it itself
    }
    task.folder.parent.reset();
    lock.lock();
    task.state = FolderTask::Read;
    folderRead_.notify_all();
}

bool WalkAhead::takeReadAhead(const std::string& path, FolderReadAhead& folder)
{
    std::unique_lock lock(mutex_);
    const auto found = foldersAhead_.find(path);
    if (found == foldersAhead_.end())
        return false;
    FolderTask& task = found->second;
    // A folder a worker is reading: opening it again would wait for the same disk and cost the
    // calls twice.
    folderRead_.wait(lock, [&] { return task.state != FolderTask::Reading; });
    const bool read = task.state == FolderTask::Read;
    if (read) {
        folder.dir = std::move(task.readAhead.dir);
        folder.haveFirst = task.readAhead.haveFirst;
        std::swap(folder.first, task.readAhead.first);
        spareBatches_.push_back(std::move(task.readAhead.first));
    }
    foldersAhead_.erase(path);  // by its key: folders named meanwhile may have moved the iterators
    return read;
}

void WalkAhead::release(QueuedStep* queued)
{
    if (queued->holders.fetch_sub(1) != 1)
        return;
    queued->clear();
    std::lock_guard lock(mutex_);
    spare_.push_back(queued);
}

bool WalkAhead::orderMayAdvance() const
{
    return !ordering_ && !orderEnded_ && ahead_.size() < MaxStepsAhead && entriesAhead_ < MaxEntriesAhead;
}

// The step read last first, as far from the walker as can be: two threads working in one folder
// share its open file, and the kernel's count of its users then moves between their processors
// with every call. The walker's own step only when nothing else is left.
QueuedStep* WalkAhead::stepToCheck() const
{
    for (auto it = ahead_.rbegin(); it != ahead_.rend(); ++it)
        if ((*it)->remaining() > 0)
            return *it;
    // The walker soon gets through a small step of its own; helping with it would only make it
    // wait for the helper.
    if (current_ && current_->remaining() >= SmallStep)
        return current_;
    return nullptr;
}

size_t WalkAhead::uncheckedAhead(bool withCurrent) const
{
    size_t count = withCurrent && current_ ? current_->remaining() : 0;
    for (const QueuedStep* queued : ahead_)
        count += queued->remaining();
    return count;
}

bool WalkAhead::wakeIdleWorker()
{
    if (idleWorkers_ <= wakeUpsPending_)
        return false;
    ++wakeUpsPending_;
    workAvailable_.notify_one();
    return true;
}

void WalkAhead::wakeReader()
{
    const size_t working = workers_.size() - idleWorkers_ + wakeUpsPending_;
    if (options_.threads <= 1 || stopping_ || working > 0 || wakeIdleWorker())
        return;
    if (workers_.size() + 1 < options_.threads)
        startWorker();
}

// Another thread only when more entries wait than the threads at work will soon have checked: on
// a warm cache a folder of a hundred entries is not worth waking three threads for, while on a
// cold one the entries pile up and every thread gets to wait for the disk.
void WalkAhead::wakeWorkerIfBacklogged()
{
    if (options_.threads <= 1 || stopping_)
        return;
    const size_t working = 1 + workers_.size() - idleWorkers_ + wakeUpsPending_;  // the walker too
    if (uncheckedAhead(true) < WakeThreshold * working)
        return;
    if (working >= processors_ && checkNanos_.load(std::memory_order_relaxed) < WaitingCheckNanos)
        return;
    if (wakeIdleWorker())
        return;
    if (idleWorkers_ == 0 && workers_.size() + 1 < options_.threads)
        startWorker();
}

// A thread the system refuses (too many in the process, too little memory) is done without.
void WalkAhead::startWorker()
{
    try {
        workers_.emplace_back([this] { work(); });
    } catch (const std::exception&) {}
}

void WalkAhead::work()
{
    std::unique_ptr<TEntryChecker> checker;
    if (platform::prepareWalkThread()) {
        try {
            checker = options_.newChecker();
        } catch (...) {
            return;  // the walker and the other workers do without this one
        }
    }
    if (!checker)
        return;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Reading ahead comes first while little waits to be checked, so that the walker need not
        // wait for a listing.
        if (orderMayAdvance()
            && (ahead_.size() < ReadAheadSteps || uncheckedAhead(false) < ReadAheadEntries)) {
            advanceOrder(lock);
            continue;
        }
        if (!foldersToRead_.empty()) {
            readFolderAhead(lock);
            continue;
        }
        if (QueuedStep* queued = stepToCheck()) {
            ++queued->holders;
            wakeWorkerIfBacklogged();
            lock.unlock();
            checkFromBack(*queued, *checker);
            release(queued);
            lock.lock();
            continue;
        }
        if (orderMayAdvance()) {
            advanceOrder(lock);
            continue;
        }
        ++idleWorkers_;
        workAvailable_.wait(lock);
        --idleWorkers_;
        if (wakeUpsPending_ > 0)
            --wakeUpsPending_;
    }
}

// One block of entries from the back of the step; then the worker looks again at what is most
// needed.
void WalkAhead::checkFromBack(QueuedStep& queued, TEntryChecker& checker)
{
    uint32_t begin = 0, back = 0;
    if (!queued.claimFromBack(CheckBlock, begin, back))
        return;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = begin; i < back && !stopping_.load(std::memory_order_relaxed); ++i)
        queued.check(i, checker);
    // A moving average of the time a check takes (several workers may write it; any of their
    // figures will do).
    const int64_t each =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()
        / (back - begin);
    const int64_t average = checkNanos_.load(std::memory_order_relaxed);
    checkNanos_.store(average + (each - average) / 8, std::memory_order_relaxed);
}
