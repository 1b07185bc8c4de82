/*
 * Shares one folder listing between the walker and checking threads. unclaimed_ packs the range of
 * entries nobody has taken: workers take batches off its back, and the walker takes single entries
 * off its front. Each slot goes from Open to Checking to Checked under a worker, or to Walkers
 * when the walker claims it first or takes it over.
 */
#include "engine/walk/QueuedStep.h"

#include <utility>

namespace {

// How often the walker looks again at an entry a worker checks before it checks the entry itself
// (about 5 µs, a few checks on a warm cache).
constexpr int SpinsBeforeTakingOver = 128;

// The front index sits in the low 32 bits and the back index in the high 32 bits, so one atomic
// word updates both ends together.
constexpr uint64_t packRange(uint32_t front, uint32_t back) { return uint64_t{back} << 32 | front; }
constexpr uint32_t frontOf(uint64_t range) { return static_cast<uint32_t>(range); }
constexpr uint32_t backOf(uint64_t range) { return static_cast<uint32_t>(range >> 32); }

}  // namespace

void QueuedStep::prepareChecks()
{
    slotCount_ = step.entries.size();
    // Slots are kept between steps and only grown, so a step no larger than an earlier one
    // allocates nothing.
    if (slotCount_ > slotCapacity_) {
        slots_.reset(new Slot[slotCount_]);
        slotCapacity_ = slotCount_;
    }
    unclaimed_ = packRange(0, static_cast<uint32_t>(slotCount_));
}

void QueuedStep::clear()
{
    for (size_t i = 0; i < slotCount_; ++i) {
        slots_[i].state = Slot::Open;
        slots_[i].result.reset();
        slots_[i].error = nullptr;
    }
    slotCount_ = 0;
    unclaimed_ = 0;
    step.kind = WalkStep::Kind::Entries;
    step.folder.reset();
    step.entries.clear();
    step.order.clear();
    step.reported.clear();
    step.failedFolders.clear();
}

size_t QueuedStep::remaining() const
{
    const uint64_t range = unclaimed_.load(std::memory_order_relaxed);
    return backOf(range) > frontOf(range) ? backOf(range) - frontOf(range) : 0;
}

bool QueuedStep::claimFromBack(uint32_t most, uint32_t& begin, uint32_t& end)
{
    uint64_t range = unclaimed_.load();
    do {
        const uint32_t front = frontOf(range);
        end = backOf(range);
        if (end <= front)
            return false;
        // With front 2, back 10 and most 3, the claim is 7 to 10, leaving 2 to 7 unclaimed; with
        // no more than most left, it takes everything from front.
        begin = end - front > most ? end - most : front;
    } while (!unclaimed_.compare_exchange_weak(range, packRange(frontOf(range), begin)));
    return true;
}

bool QueuedStep::claimFromFront(uint32_t& index)
{
    uint64_t range = unclaimed_.load();
    do {
        index = frontOf(range);
        if (index >= backOf(range))
            return false;
    } while (!unclaimed_.compare_exchange_weak(range, packRange(index + 1, backOf(range))));
    return true;
}

bool QueuedStep::checkPending(uint32_t index) const
{
    const uint64_t range = unclaimed_.load(std::memory_order_relaxed);
    const uint8_t state = slots_[index].state.load(std::memory_order_relaxed);
    return state == Slot::Checking
           || (state == Slot::Open && frontOf(range) <= index && index < backOf(range));
}

void QueuedStep::check(uint32_t index, TEntryChecker& checker)
{
    Slot& slot = slots_[index];
    uint8_t open = Slot::Open;
    if (!slot.state.compare_exchange_strong(open, Slot::Checking))
        return;
    // An entry the walk does not report is marked Checked without being checked and holds no
    // result.
    if (step.reported[index]) {
        try {
            slot.result = checker.Check(*step.folder, step.entries[index]);
        } catch (...) {
            slot.error = std::current_exception();
        }
    }
    uint8_t checking = Slot::Checking;
    // Failing here means the walker took the slot over while the check ran; the walker checks the
    // entry itself, so this result is dropped.
    if (!slot.state.compare_exchange_strong(checking, Slot::Checked)) {
        slot.result.reset();  // the walker made it meanwhile
        slot.error = nullptr;
    }
}

QueuedStep::WalkerClaim QueuedStep::claimForWalker(uint32_t index)
{
    Slot& slot = slots_[index];
    uint8_t state = Slot::Open;
    if (slot.state.compare_exchange_strong(state, Slot::Walkers))
        return WalkerClaim::Unchecked;
    // Waits up to SpinsBeforeTakingOver looks for a running check to finish before taking the
    // entry over.
    for (int spin = 0; spin < SpinsBeforeTakingOver && state == Slot::Checking; ++spin) {
        cpuRelax();
        state = slot.state;
    }
    if (state == Slot::Checking && slot.state.compare_exchange_strong(state, Slot::Walkers))
        return WalkerClaim::TakenOver;
    return WalkerClaim::Checked;
}

std::unique_ptr<TCheckedEntry> QueuedStep::takeResult(uint32_t index)
{
    Slot& slot = slots_[index];
    // A worker's exception is raised again here, on the walker's thread, and cleared so that it is
    // thrown only once.
    if (slot.error)
        std::rethrow_exception(std::exchange(slot.error, nullptr));
    return std::move(slot.result);
}
