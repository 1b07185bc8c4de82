// Long work of the window on a job of its own (engine/Job.h), and its hand-over: the worker's
// wake-up only posts a call to the window's thread, where the results go to the unit that started
// the work, in the order posted, and then the news of its end. The unit holds its WorkRun as a
// member, whose job lets go before the unit's QObject is destroyed: nothing is posted to a unit
// that is gone, and a worker still in a call then ends by itself, unheard.
//
// Cancelled work that does not end within CancelPatienceMs hangs in a call (a stalled network
// share or FUSE volume): it is left behind, and the unit hears of its end at once, with what came
// before. running() tells until the call has returned, so that the unit can refuse to start the
// same work again meanwhile.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <exception>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/Job.h"

// How long cancelled work may take to stop before the window goes on without it: long enough for
// work that is only busy to stop and hand over its last results, short enough to feel immediate.
inline constexpr int CancelPatienceMs = 250;

// What a job's work threw, in words for the user.
inline QString failureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {}
    return QCoreApplication::translate("WorkRun", "Unbekannter Fehler");
}

// Why work cannot start again yet: `work` (its name as the user knows it) still runs, or waits
// for a call that hangs.
inline QString stillRunningNotice(const QString& work)
{
    return QCoreApplication::translate("WorkRun", "„%1“ ist noch nicht beendet; es wartet womöglich noch auf "
                                                  "das Dateisystem.\nEin neuer Start ist möglich, sobald es "
                                                  "beendet ist.")
        .arg(work);
}

// `work` (its name as the user knows it) failed with `failure`, in a notice's words.
inline QString failedNotice(const QString& work, const std::exception_ptr& failure)
{
    return QCoreApplication::translate("WorkRun", "„%1“ ist gescheitert:\n%2")
        .arg(work, failureText(failure));
}

// Results and the end go to the unit one after the other, each handler returning before the next
// is called; a handler that opens a dialog (a nested event loop) belongs in `ended`, after which
// nothing more comes.
template <class Result>
class WorkRun {
public:
    struct End {
        bool leftBehind = false;  // cancelled and still in a call: it ends by itself, unheard
        std::exception_ptr failure;  // what the work threw
    };
    using Work = typename Job<Result>::Work;
    using Results = std::function<void(std::vector<Result>& results)>;
    using Ended = std::function<void(const End& end)>;

    // The calls go to the thread of `unit`, which holds this run.
    explicit WorkRun(QObject* unit) : unit_(unit)
    {
        patience_.setSingleShot(true);
        patience_.setInterval(CancelPatienceMs);
        QObject::connect(&patience_, &QTimer::timeout, &patience_, [this] { leaveBehind(); });
    }
    WorkRun(const WorkRun&) = delete;
    WorkRun& operator=(const WorkRun&) = delete;

    // Runs `work` on a worker of its own; `results` hears each batch of what it posts, `ended`
    // once of its end (after its last results), with the error when no thread could be made for
    // it. Work started before and still heard is let go unheard.
    void start(Work work, Results results, Ended ended)
    {
        patience_.stop();
        results_ = std::move(results);
        ended_ = std::move(ended);
        try {
            job_.start(std::move(work), [unit = unit_, this] {
                QMetaObject::invokeMethod(
                    unit, [this] { take(); }, Qt::QueuedConnection);
            });
        } catch (const std::system_error&) {
            end({false, std::current_exception()});
        }
    }

    // Asks the work to stop; it is left behind when it has not ended in time.
    void cancel()
    {
        if (!job_.listening())
            return;
        job_.cancel();
        if (!patience_.isActive())
            patience_.start();
    }

    // Lets the work go unheard: its results and its end are dropped.
    void abandon()
    {
        patience_.stop();
        job_.letGo();
        results_ = nullptr;
        ended_ = nullptr;
    }

    // Whether the unit still waits for the end of its work.
    bool active() const { return job_.listening(); }
    // Whether the work started last still runs, heard or left behind.
    bool running() const { return job_.running(); }

private:
    void take()
    {
        if (!job_.listening())
            return;
        typename Job<Result>::Batch batch = job_.take();
        if (!batch.results.empty())
            results_(batch.results);
        if (batch.ended)
            end({false, batch.failure});
    }

    void leaveBehind()
    {
        if (!job_.listening())
            return;
        // What came before the call that hangs is the unit's all the same.
        take();
        if (job_.listening())
            end({true, nullptr});
    }

    void end(const End& how)
    {
        patience_.stop();
        job_.letGo();
        const Ended ended = std::move(ended_);
        results_ = nullptr;
        ended_ = nullptr;
        ended(how);
    }

    QObject* unit_;
    Job<Result> job_;
    QTimer patience_;
    Results results_;
    Ended ended_;
};
