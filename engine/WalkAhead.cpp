#include "engine/WalkAhead.h"

#include <cstdint>
#include <utility>

namespace {

// Steps read ahead of the walker at most, and their entries. Each step may hold its folder open,
// beside the walk's own open folders (WalkOrder).
constexpr size_t MaxStepsAhead = 48;
constexpr size_t MaxEntriesAhead = 8192;
// Entries a worker takes at once.
constexpr uint32_t CheckBlock = 8;
// Unchecked entries per thread at work that make it worth waking another.
constexpr size_t WakeThreshold = 128;
// Fewer unchecked entries than this in the walker's step are left to the walker.
constexpr size_t SmallStep = 2 * CheckBlock;
// A worker reads ahead before checking while fewer entries than this wait to be checked.
constexpr size_t ReadAheadLowWater = 64;
// How often the walker looks again at an entry another thread checks before it sleeps (about
// 20 µs): a check takes a few microseconds on a warm cache, sleeping and waking takes more.
constexpr int SpinsBeforeSleep = 512;

// The entries of a step not yet taken, [front, back) in one word: the walker takes them from the
// front as it reports them, workers from the back, so they meet only at the end.
constexpr uint64_t packRange(uint32_t front, uint32_t back) { return uint64_t{back} << 32 | front; }
constexpr uint32_t frontOf(uint64_t range) { return static_cast<uint32_t>(range); }
constexpr uint32_t backOf(uint64_t range) { return static_cast<uint32_t>(range >> 32); }

void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

struct WalkAhead::Queued {
    struct Slot {
        // An entry in a worker's block is checked by the worker, unless the walker comes to it
        // first: then the walker takes it back instead of waiting for a worker that may not run.
        enum State : uint8_t { Open, Checking, Checked, Walkers };
        std::atomic<uint8_t> state{Open};
        std::unique_ptr<TCheckedEntry> result;
        std::exception_ptr error;
    };

    WalkStep step;
    std::unique_ptr<Slot[]> slots;  // for the entries of a walk with checks
    std::atomic<uint64_t> unchecked{0};

    size_t remaining() const
    {
        const uint64_t range = unchecked.load(std::memory_order_relaxed);
        return backOf(range) > frontOf(range) ? backOf(range) - frontOf(range) : 0;
    }

    // On a worker, for an entry of its block.
    void check(uint32_t index, TEntryChecker& checker)
    {
        Slot& slot = slots[index];
        uint8_t open = Slot::Open;
        if (!slot.state.compare_exchange_strong(open, Slot::Checking))
            return;
        if (step.reported[index]) {
            try {
                slot.result = checker.Check(*step.folder, step.entries[index]);
            } catch (...) {
                slot.error = std::current_exception();
            }
        }
        slot.state = Slot::Checked;
    }
};

WalkAhead::WalkAhead(std::string folder, WalkOptions options)
    : order_(std::move(folder), options.recurse, options.doHidden), options_(std::move(options))
{}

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
    std::shared_ptr<Queued> finished;  // let go of after the lock: it may close a folder
    std::unique_lock lock(mutex_);
    finished = std::move(current_);
    for (;;) {
        if (!ahead_.empty()) {
            current_ = std::move(ahead_.front());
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
        walkerWaiting_ = true;
        walkerWakeUp_.wait(lock, [&] { return !ahead_.empty() || !ordering_; });
        walkerWaiting_ = false;
    }
}

void WalkAhead::settle(size_t index)
{
    Queued& queued = *current_;
    walkersOwn_ = 0;
    if (!queued.slots)
        return;
    const auto i = static_cast<uint32_t>(index);
    uint64_t range = queued.unchecked.load();
    while (frontOf(range) <= i && i < backOf(range)) {
        // Entries before it that nobody took are not needed any more: the walker is past them.
        if (queued.unchecked.compare_exchange_weak(range, packRange(i + 1, backOf(range)))) {
            walkersOwn_ = index + 1;
            return;
        }
    }
    uint8_t open = Queued::Slot::Open;
    if (queued.slots[i].state.compare_exchange_strong(open, Queued::Slot::Walkers)) {
        walkersOwn_ = index + 1;
        return;
    }
    waitUntilChecked(queued, index);
}

std::unique_ptr<TCheckedEntry> WalkAhead::takeChecked(size_t index)
{
    Queued& queued = *current_;
    if (!queued.slots)
        return nullptr;
    if (walkersOwn_ == index + 1) {
        walkersOwn_ = 0;  // a second take finds nothing
        if (!walkerChecker_)
            walkerChecker_ = options_.newChecker();
        return walkerChecker_->Check(*queued.step.folder, queued.step.entries[index]);
    }
    Queued::Slot& slot = queued.slots[index];
    if (slot.error)
        std::rethrow_exception(std::exchange(slot.error, nullptr));
    return std::move(slot.result);
}

void WalkAhead::waitUntilChecked(const Queued& queued, size_t index)
{
    const std::atomic<uint8_t>& state = queued.slots[index].state;
    for (int spin = 0; spin < SpinsBeforeSleep; ++spin) {
        if (state == Queued::Slot::Checked)
            return;
        cpuRelax();
    }
    std::unique_lock lock(mutex_);
    // A worker that finishes a check looks at walkerWaiting_ after marking it: one of the two
    // sees the other's write (both are sequentially consistent), so no wake-up is lost.
    walkerWaiting_ = true;
    walkerWakeUp_.wait(lock, [&] { return state == Queued::Slot::Checked; });
    walkerWaiting_ = false;
}

// Reads the next step on this thread; the lock is let go of meanwhile.
void WalkAhead::advanceOrder(std::unique_lock<platform::Mutex>& lock)
{
    ordering_ = true;
    lock.unlock();
    auto queued = std::make_shared<Queued>();
    bool more = false;
    std::exception_ptr error;
    try {
        more = order_.advance(queued->step);
        const size_t count = queued->step.entries.size();
        if (more && queued->step.kind == WalkStep::Kind::Entries && options_.newChecker) {
            queued->slots.reset(new Queued::Slot[count]);
            queued->unchecked = packRange(0, static_cast<uint32_t>(count));
        }
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    ordering_ = false;
    if (error) {
        orderError_ = error;
        orderEnded_ = true;
    } else if (more) {
        entriesAhead_ += queued->step.entries.size();
        ahead_.push_back(std::move(queued));
    } else {
        orderEnded_ = true;
    }
    if (walkerWaiting_)
        walkerWakeUp_.notify_one();
    wakeWorkerIfBacklogged();
}

bool WalkAhead::orderMayAdvance() const
{
    return !ordering_ && !orderEnded_ && ahead_.size() < MaxStepsAhead && entriesAhead_ < MaxEntriesAhead;
}

std::shared_ptr<WalkAhead::Queued> WalkAhead::stepToCheck() const
{
    // The walker soon gets through a small step of its own; helping with it would only make it
    // wait for the helper.
    if (current_ && current_->remaining() >= SmallStep)
        return current_;
    for (const std::shared_ptr<Queued>& queued : ahead_)
        if (queued->remaining() > 0)
            return queued;
    return nullptr;
}

size_t WalkAhead::uncheckedAhead(bool withCurrent) const
{
    size_t count = withCurrent && current_ ? current_->remaining() : 0;
    for (const std::shared_ptr<Queued>& queued : ahead_)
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
        workers_.emplace_back([this] { work(); });
}

// Another thread only when more entries wait than the threads at work will soon have checked: on
// a warm cache a folder of a hundred entries is not worth waking three threads for, while on a
// cold one the entries pile up and every thread gets to wait for the disk.
void WalkAhead::wakeWorkerIfBacklogged()
{
    if (options_.threads <= 1 || stopping_)
        return;
    const size_t working = 1 + workers_.size() - idleWorkers_ + wakeUpsPending_;  // the walker too
    if (uncheckedAhead(true) < WakeThreshold * working || wakeIdleWorker())
        return;
    if (idleWorkers_ == 0 && workers_.size() + 1 < options_.threads)
        workers_.emplace_back([this] { work(); });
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
        if (orderMayAdvance() && uncheckedAhead(false) < ReadAheadLowWater) {
            advanceOrder(lock);
            continue;
        }
        if (std::shared_ptr<Queued> queued = stepToCheck()) {
            wakeWorkerIfBacklogged();
            lock.unlock();
            checkFromBack(*queued, *checker);
            queued.reset();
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

void WalkAhead::checkFromBack(Queued& queued, TEntryChecker& checker)
{
    uint64_t range = queued.unchecked.load();
    for (;;) {
        uint32_t begin = 0, back = 0;
        do {
            const uint32_t front = frontOf(range);
            back = backOf(range);
            if (back <= front)
                return;
            begin = back - front > CheckBlock ? back - CheckBlock : front;
        } while (!queued.unchecked.compare_exchange_weak(range, packRange(frontOf(range), begin)));
        for (uint32_t i = begin; i < back; ++i) {
            if (stopping_.load(std::memory_order_relaxed))
                return;
            queued.check(i, checker);
            if (walkerWaiting_) {
                std::lock_guard lock(mutex_);
                walkerWakeUp_.notify_one();
            }
        }
        range = queued.unchecked.load();
    }
}
