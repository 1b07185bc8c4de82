// The claims on a step's entries, made one after another on one thread where the walk makes them on
// several: each entry is checked by exactly one side, and what a worker left reaches the walker.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/walk/QueuedStep.h"
#include "support/TempTree.h"

namespace {

struct Named final : TCheckedEntry {
    std::string name;
};

// Names the entry it checked; `during` runs inside the check, as another thread would meanwhile.
class NamingCheck final : public TEntryChecker {
public:
    std::function<void(const platform::DirEntry&)> during;
    int calls = 0;

    std::unique_ptr<TCheckedEntry> Check(const std::string&, const platform::DirEntry& Entry) override
    {
        ++calls;
        if (during)
            during(Entry);
        auto named = std::make_unique<Named>();
        named->name = std::string(Entry.name());
        return named;
    }
};

std::string nameOf(const std::unique_ptr<TCheckedEntry>& checked)
{
    return checked ? static_cast<const Named&>(*checked).name : "(none)";
}

// A step with every entry of a folder of ten files, all reported.
class QueuedStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 10; ++i)
            tree_.file(std::string(1, static_cast<char>('a' + i)));
        const std::shared_ptr<platform::Directory> dir = platform::Directory::open(tree_.root());
        ASSERT_TRUE(dir && platform::Directory::nextBatch(dir, queued_.step.entries));
        queued_.step.folder = std::make_shared<const std::string>(tree_.root() + platform::PathSeparator);
        queued_.step.reported.assign(queued_.step.entries.size(), true);
        queued_.prepareChecks();
        count_ = static_cast<uint32_t>(queued_.step.entries.size());
        ASSERT_GE(count_, 10u);
    }
    std::string name(uint32_t index) const { return std::string(queued_.step.entries[index].name()); }

    TempTree tree_;
    QueuedStep queued_;
    uint32_t count_ = 0;
};

TEST_F(QueuedStepTest, WalkerAndWorkersClaimEachEntryOnce)
{
    using Claim = QueuedStep::WalkerClaim;
    NamingCheck worker;
    uint32_t begin = 0, end = 0;
    ASSERT_TRUE(queued_.claimFromBack(3, begin, end));
    EXPECT_EQ(begin, count_ - 3);
    EXPECT_EQ(end, count_);
    // The walker comes to the block's first entry before the worker does: the worker leaves it.
    EXPECT_EQ(queued_.claimForWalker(begin), Claim::Unchecked);
    for (uint32_t i = begin; i < end; ++i)
        queued_.check(i, worker);
    EXPECT_EQ(worker.calls, 2);
    EXPECT_EQ(queued_.claimForWalker(count_ - 1), Claim::Checked);
    EXPECT_EQ(nameOf(queued_.takeResult(count_ - 1)), name(count_ - 1));

    // The walker takes an entry it reports by the entry's state, wherever it is; whoever claims it
    // later leaves it. It checks from the front, workers from the back, until they meet.
    EXPECT_EQ(queued_.claimForWalker(4), Claim::Unchecked);
    EXPECT_EQ(queued_.remaining(), count_ - 3);
    NamingCheck walker, later;
    uint32_t front = 0;
    ASSERT_TRUE(queued_.claimFromFront(front));
    EXPECT_EQ(front, 0u);
    EXPECT_TRUE(queued_.checkPending(1) && !queued_.checkPending(0) && !queued_.checkPending(4));
    queued_.check(front, walker);
    ASSERT_TRUE(queued_.claimFromBack(1000, begin, end));
    EXPECT_EQ(begin, 1u);
    EXPECT_EQ(end, count_ - 3);
    for (uint32_t i = begin; i < end; ++i)
        queued_.check(i, later);
    EXPECT_EQ(walker.calls, 1);
    EXPECT_EQ(later.calls, static_cast<int>(end - begin) - 1) << "entry 4 is the walker's";
    EXPECT_EQ(queued_.claimForWalker(0), Claim::Checked);
    EXPECT_EQ(nameOf(queued_.takeResult(0)), name(0));
    EXPECT_EQ(queued_.claimForWalker(3), Claim::Checked);
    EXPECT_EQ(nameOf(queued_.takeResult(3)), name(3));
    EXPECT_FALSE(queued_.claimFromFront(front));
    EXPECT_FALSE(queued_.claimFromBack(1000, begin, end));
    EXPECT_EQ(queued_.remaining(), 0u);

    queued_.clear();
    EXPECT_FALSE(queued_.hasChecks());
}

TEST_F(QueuedStepTest, WalkerTakesOverACheckThatKeepsTheWorkerAndGetsTheWorkersErrors)
{
    using Claim = QueuedStep::WalkerClaim;
    uint32_t begin = 0, end = 0;
    ASSERT_TRUE(queued_.claimFromBack(2, begin, end));

    // The walker reaches the entry while the worker is still checking it.
    NamingCheck slow;
    Claim claimed = Claim::Checked;
    slow.during = [&](const platform::DirEntry&) { claimed = queued_.claimForWalker(begin); };
    queued_.check(begin, slow);
    EXPECT_EQ(claimed, Claim::TakenOver);
    EXPECT_EQ(slow.calls, 1);

    // What a worker's check threw reaches the walker with the entry's result.
    NamingCheck failing;
    failing.during = [](const platform::DirEntry&) { throw std::runtime_error("unreadable"); };
    queued_.check(begin + 1, failing);
    EXPECT_EQ(queued_.claimForWalker(begin + 1), Claim::Checked);
    EXPECT_THROW(queued_.takeResult(begin + 1), std::runtime_error);
}

}  // namespace
