// The job runner, as its owners use it and as the thread sanitizer watches it: results in the
// order posted, a cancel the work sees, a call that hangs left behind without waiting for it, an
// owner destroyed while its worker still runs, and the end of a process with a worker still in a
// call.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/Job.h"

namespace {

using namespace std::chrono_literals;

// A call that hangs until the test lets it go, as a stalled volume's does.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void waitUntilEntered()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return entered_; });
    }
    void open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool open_ = false;
};

// The owner's side: counts the wake-ups and lets the test wait for the next one, as an event loop
// would.
class Mailbox {
public:
    std::function<void()> wakeUp()
    {
        return [this] {
            const std::lock_guard lock(mutex_);
            ++wakeUps_;
            changed_.notify_all();
        };
    }
    // Waits until more wake-ups than `seen` have come; false after a while without one.
    bool waitBeyond(int seen)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return wakeUps_ > seen; });
    }
    int wakeUps()
    {
        const std::lock_guard lock(mutex_);
        return wakeUps_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int wakeUps_ = 0;
};

// Takes until the job has ended, waiting for wake-ups in between.
template <class Result>
typename Job<Result>::Batch takeToTheEnd(Job<Result>& job, Mailbox& mailbox)
{
    typename Job<Result>::Batch all;
    for (int seen = 0;;) {
        typename Job<Result>::Batch batch = job.take();
        for (Result& result : batch.results)
            all.results.push_back(std::move(result));
        if (batch.ended) {
            all.ended = true;
            all.failure = batch.failure;
            return all;
        }
        if (!mailbox.waitBeyond(seen))
            return all;
        seen = mailbox.wakeUps();
    }
}

void waitUntilEnded(const Job<int>& job)
{
    for (int i = 0; i < 1000 && job.running(); ++i)
        std::this_thread::sleep_for(10ms);
}

}  // namespace

TEST(Job, ResultsArriveInTheOrderPostedAndTheEndAfterThem)
{
    constexpr int Count = 20000;
    Mailbox mailbox;
    Job<std::unique_ptr<int>> job;  // results may be move-only
    job.start(
        [](Job<std::unique_ptr<int>>::Context& context) {
            for (int i = 0; i < Count; ++i)
                context.post(std::make_unique<int>(i));
        },
        mailbox.wakeUp());
    EXPECT_TRUE(job.listening());
    const auto all = takeToTheEnd(job, mailbox);
    ASSERT_TRUE(all.ended);
    EXPECT_FALSE(all.failure);
    ASSERT_EQ(all.results.size(), size_t(Count));
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(*all.results[static_cast<size_t>(i)], i);
    // A batch wakes once, not per result.
    EXPECT_LT(mailbox.wakeUps(), Count);
    EXPECT_FALSE(job.running());
}

TEST(Job, TheWorkSeesACancelAndWhatItThrew)
{
    Mailbox mailbox;
    Job<int> job;
    job.start(
        [](Job<int>::Context& context) {
            int posted = 0;
            while (!context.cancelled())
                context.post(posted++);
            throw std::runtime_error("stopped after " + std::to_string(posted));
        },
        mailbox.wakeUp());
    ASSERT_TRUE(mailbox.waitBeyond(0));  // it has begun
    job.cancel();
    const auto all = takeToTheEnd(job, mailbox);
    ASSERT_TRUE(all.ended);
    ASSERT_TRUE(all.failure);
    try {
        std::rethrow_exception(all.failure);
    } catch (const std::runtime_error& e) {
        // Every result it posted before it stopped came, in order.
        EXPECT_EQ(std::string(e.what()), "stopped after " + std::to_string(all.results.size()));
    }
    for (size_t i = 0; i < all.results.size(); ++i)
        ASSERT_EQ(all.results[i], static_cast<int>(i));
}

TEST(Job, AHangingCallIsLeftBehindWithoutWaiting)
{
    Gate gate;
    Mailbox mailbox;
    Job<int> job;
    job.start(
        [&gate](Job<int>::Context& context) {
            context.post(1);
            gate.wait();  // hangs, and does not look at the cancel flag meanwhile
            context.post(2);
        },
        mailbox.wakeUp());
    gate.waitUntilEntered();
    job.cancel();
    EXPECT_EQ(job.take().results, std::vector<int>{1});

    // Let go while the call hangs: at once, and the job still says its worker runs.
    const auto before = std::chrono::steady_clock::now();
    job.letGo();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_FALSE(job.listening());
    EXPECT_TRUE(job.running());
    EXPECT_TRUE(JobWorkersRun());
    const int wakeUpsWhenLetGo = mailbox.wakeUps();

    // When the call returns, the worker ends by itself; what it posted and its end wake nobody.
    gate.open();
    waitUntilEnded(job);
    EXPECT_FALSE(job.running());
    EXPECT_EQ(mailbox.wakeUps(), wakeUpsWhenLetGo);
    EXPECT_TRUE(job.take().results.empty());
}

TEST(Job, AnOwnerDestroyedWhileItsWorkerRunsIsNeverCalledAgain)
{
    // The owner's wake-up uses the owner itself; the owner goes while the worker hangs.
    struct Owner {
        Job<std::string> job;
        int wakeUps = 0;
        bool alive = true;
        ~Owner() { alive = false; }
    };
    auto gate = std::make_shared<Gate>();
    auto callsAfterTheEnd = std::make_shared<std::atomic<int>>(0);
    auto owner = std::make_unique<Owner>();
    Owner* const raw = owner.get();
    owner->job.start(
        [gate](Job<std::string>::Context& context) {
            gate->wait();
            for (int i = 0; i < 100; ++i)
                context.post("late");
        },
        [raw, callsAfterTheEnd] {
            if (!raw->alive)
                ++*callsAfterTheEnd;
            ++raw->wakeUps;
        });
    gate->waitUntilEntered();
    owner.reset();  // does not wait for the worker
    gate->open();
    for (int i = 0; i < 1000 && JobWorkersRun(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(JobWorkersRun());
    EXPECT_EQ(*callsAfterTheEnd, 0);
}

TEST(Job, ANewStartLetsTheOldJobGo)
{
    Gate gate;
    Mailbox first, second;
    Job<int> job;
    job.start(
        [&gate](Job<int>::Context& context) {
            gate.wait();
            context.post(1);
        },
        first.wakeUp());
    gate.waitUntilEntered();
    job.start([](Job<int>::Context& context) { context.post(2); }, second.wakeUp());
    const auto all = takeToTheEnd(job, second);
    EXPECT_EQ(all.results, std::vector<int>{2});
    gate.open();
    for (int i = 0; i < 1000 && JobWorkersRun(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(first.wakeUps(), 0);
}

namespace {

// Ends the process with code 9 when static destructors run.
struct StaticDestructorWitness {
    ~StaticDestructorWitness() { std::_Exit(9); }
};

}  // namespace

TEST(JobDeathTest, TheProcessEndsWithoutStaticDestructorsWhileAWorkerHangs)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A worker in a call that never returns: the process ends at once with the code given, what
    // it wrote still comes out, and no static destructor runs under the worker.
    EXPECT_EXIT(
        {
            static StaticDestructorWitness witness;
            static Gate never;
            static Job<int> job;
            job.start([](Job<int>::Context&) { never.wait(); }, [] {});
            never.waitUntilEntered();
            std::setvbuf(stderr, nullptr, _IOFBF, 4096);
            std::fputs("written before the end\n", stderr);
            EndProcessIfWorkersRun(3);
            std::exit(4);
        },
        ::testing::ExitedWithCode(3), "written before the end");
    // No worker left: it returns, and the program ends as usual.
    EXPECT_EXIT(
        {
            static StaticDestructorWitness witness;
            Job<int> job;
            Mailbox mailbox;
            job.start([](Job<int>::Context& context) { context.post(1); }, mailbox.wakeUp());
            takeToTheEnd(job, mailbox);
            // The end of the work comes a moment before its thread has let go of everything.
            for (int i = 0; i < 1000 && JobWorkersRun(); ++i)
                std::this_thread::sleep_for(10ms);
            EndProcessIfWorkersRun(3);
            std::exit(4);
        },
        ::testing::ExitedWithCode(9), "");
}
