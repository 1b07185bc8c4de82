// Long work on a thread of its own, for an owner that must stay responsive meanwhile (the window):
// the work looks at a cancel flag when it can and posts its results into a queue, from which the
// owner takes them in the order they were posted; a wake-up tells the owner that some wait.
//
// A worker may hang in a system call (a stalled network share or FUSE volume) for as long as that
// call takes. The owner never waits for it: it lets the job go (letGo, or the job's destructor) and
// goes on; the worker then ends by itself when the call returns, and what it posts after the owner
// let go is dropped. So whatever the work uses it must own (copies, shares of entries): the owner
// and its state may be gone by the time the work goes on. The wake-up is called under the job's
// lock: once letGo has returned it is never called again, and an owner may let go in its
// destructor and be destroyed at once.
//
// A worker may still hang when the program ends: EndProcessIfWorkersRun, where main returns, then
// ends the process without static destructors running under it.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Threads.h"

// Runs `body` on a thread of its own, counted as a worker until it has returned and let go of
// everything it held. Throws std::system_error when no thread can be made.
void StartJobWorker(std::function<void()> body);

// Whether a worker of any job is still at its work (it may hang in a call). Workers that have ended
// are joined first, so none of them runs on afterwards.
bool JobWorkersRun();

// Where main returns `exitCode`: when a worker still runs, ends the process here with that code,
// its standard output and error flushed, without running static destructors (the worker could
// use what they destroy). Returns when no worker runs; main then returns as usual.
void EndProcessIfWorkersRun(int exitCode);

template <class Result>
class Job {
    struct State {
        platform::Mutex mutex;
        std::function<void()> wakeUp;  // null once the owner has let go
        std::vector<Result> queue;
        bool ended = false;
        std::exception_ptr failure;
        std::atomic<bool> cancelled{false};
    };

public:
    // What the work sees of its job, on the worker's thread.
    class Context {
    public:
        bool cancelled() const { return state_.cancelled.load(std::memory_order_relaxed); }
        // Queues a result for the owner. The first of a batch wakes the owner; the rest ride along.
        void post(Result result)
        {
            const std::lock_guard lock(state_.mutex);
            if (!state_.wakeUp)
                return;
            state_.queue.push_back(std::move(result));
            if (state_.queue.size() == 1)
                state_.wakeUp();
        }

    private:
        friend class Job;
        explicit Context(State& state) : state_(state) {}
        State& state_;
    };

    using Work = std::function<void(Context&)>;

    // What waits for the owner.
    struct Batch {
        std::vector<Result> results;  // in the order posted
        bool ended = false;  // the work has returned: these are its last results
        std::exception_ptr failure;  // what the work threw, once it has ended
    };

    Job() = default;
    ~Job() { letGo(); }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Runs `work` on a worker of its own; a job the owner still listens to is let go first.
    // `wakeUp` runs on the worker's thread, under the job's lock, when results come to an empty
    // queue and when the work has ended: it must only tell the owner (post an event), never wait
    // or call into the job. Throws std::system_error when no thread can be made.
    void start(Work work, std::function<void()> wakeUp)
    {
        letGo();
        auto state = std::make_shared<State>();
        state->wakeUp = std::move(wakeUp);
        StartJobWorker([state, work = std::move(work)]() mutable {
            Context context(*state);
            std::exception_ptr failure;
            try {
                work(context);
            } catch (...) {
                failure = std::current_exception();
            }
            work = nullptr;  // what the work held goes here, on its own thread, before the end is told
            const std::lock_guard lock(state->mutex);
            state->ended = true;
            state->failure = failure;
            if (state->wakeUp)
                state->wakeUp();
        });
        state_ = std::move(state);
        listening_ = true;
    }

    // Asks the work to stop; it sees it when it next looks.
    void cancel()
    {
        if (state_)
            state_->cancelled = true;
    }

    // The results queued so far; the queue is empty afterwards.
    Batch take()
    {
        Batch batch;
        if (!state_ || !listening_)
            return batch;
        const std::lock_guard lock(state_->mutex);
        batch.results.swap(state_->queue);
        batch.ended = state_->ended;
        batch.failure = state_->failure;
        return batch;
    }

    // The owner stops listening and asks the work to stop: no more wake-ups, results dropped. The
    // worker runs on to its end; running() still tells whether it has.
    void letGo()
    {
        if (!state_ || !listening_)
            return;
        listening_ = false;
        state_->cancelled = true;
        std::vector<Result> dropped;
        {
            const std::lock_guard lock(state_->mutex);
            state_->wakeUp = nullptr;
            dropped.swap(state_->queue);
        }
    }

    // Whether the owner listens to a job it started and has not let go.
    bool listening() const { return listening_; }
    // Whether the work of the job started last has not returned yet, listened to or not (it may
    // hang in a call).
    bool running() const
    {
        if (!state_)
            return false;
        const std::lock_guard lock(state_->mutex);
        return !state_->ended;
    }

private:
    std::shared_ptr<State> state_;
    bool listening_ = false;
};
