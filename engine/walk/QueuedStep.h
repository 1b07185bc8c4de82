// A step of the walk read ahead of the walker, and how the walker and the workers share out the
// checks of its entries without a lock.
//
// The entries nobody has claimed are a range [front, back) in one atomic word, in the order the
// file system listed them: workers claim blocks from the back, the walker checks from the front
// (WalkAhead), so the two meet only at the end. The walker reports the entries by name, though: an
// entry has a state of its own, by which the walker takes one it comes to, wherever it is; whoever
// claims it later leaves it. A worker checks an entry of its block unless the walker comes to it
// first, and a check that keeps the worker long (it may have lost its processor) the walker takes
// over and makes itself. Whoever moves an entry's state to Checking
// or Walkers owns its check; the result a worker leaves is the walker's once the state reads
// Checked.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>

#include "engine/walk/EntryChecker.h"
#include "engine/walk/WalkOrder.h"

// A pause in a wait of a few microseconds for another thread: spinning this way leaves the
// processor's other hardware thread its share and costs less than sleeping and waking.
inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

class QueuedStep {
public:
    // Written by the thread that reads the step, before the step is handed to the others; read
    // only until the last holder lets go of it (clear()).
    WalkStep step;
    // The queue or the walker holds a step, and each worker checking it; the last one lets go of it.
    std::atomic<int> holders{0};

    // By the thread that read the step, before it is handed on: every entry open to a check.
    void prepareChecks();
    // By the last holder: ready for the next step; what is left of this one goes (it may close
    // a folder).
    void clear();
    // Whether the entries are checked at all (a walk with checks, a step of entries).
    bool hasChecks() const { return slotCount_ > 0; }
    // The entries nobody has claimed yet; a hint, as other threads claim meanwhile.
    size_t remaining() const;

    // By a worker: up to `most` entries from the back, [begin, end); false when none are left.
    bool claimFromBack(uint32_t most, uint32_t& begin, uint32_t& end);
    // By the walker: the entry at the front; false when none is left.
    bool claimFromFront(uint32_t& index);
    // Whether the entry's check is still to come: nobody has claimed it from either end, or a
    // worker is at it. A hint, as workers claim and check meanwhile.
    bool checkPending(uint32_t index) const;
    // For each entry claimed from either end: checks it unless the walker took it meanwhile.
    void check(uint32_t index, TEntryChecker& checker);

    enum class WalkerClaim {
        Unchecked,  // nobody checked it: the walker checks the entry itself
        TakenOver,  // a worker is still at it: the walker checks a copy (the worker may read into it)
        Checked,  // a worker's result waits (takeResult)
    };
    // By the walker, for each entry it reports, in the step's order (by name).
    WalkerClaim claimForWalker(uint32_t index);
    // By the walker, for an entry claimForWalker found Checked. Rethrows what the check threw.
    std::unique_ptr<TCheckedEntry> takeResult(uint32_t index);

private:
    struct Slot {
        enum State : uint8_t { Open, Checking, Checked, Walkers };
        std::atomic<uint8_t> state{Open};
        // Written by the worker that moved the state to Checking; read by the walker after Checked.
        std::unique_ptr<TCheckedEntry> result;
        std::exception_ptr error;
    };

    // Set with the step (prepareChecks, clear).
    std::unique_ptr<Slot[]> slots_;  // for the entries of a walk with checks
    size_t slotCount_ = 0;  // in use
    size_t slotCapacity_ = 0;
    std::atomic<uint64_t> unclaimed_{0};  // [front, back), packed
};
