#pragma once
// The one way to run work off the main thread, for the model and the views alike. Each task gets a
// cancel handle for the children it starts, and its result goes back to the main thread, where it
// reaches its receiver only while that still exists. Stopping cancels every task's child and joins
// the pool: nothing started here outlives its owner, and nothing waits on a silent server at quit.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <chrono>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/Shell.h"

class Background {
  public:
    // Nearly every task waits on rclone or restic talking to another machine, or on the user in a
    // browser, so how long one takes depends on that machine, not on the kind of task: a small cap
    // would let a sign-in and a few refreshes of an unreachable server hold every thread while a
    // connect or a key trial queued behind them. This one is far above what is ever in flight, so
    // no task waits for a thread, and it still bounds a runaway.
    static constexpr int maxThreads = 64;
    // How long a cancel waits for the children it interrupted to end: an interrupted restic or
    // rclone ends within moments, and a restore then takes its staging folder away.
    static constexpr std::chrono::milliseconds cancelGrace{3000};

    Background();
    // Stops: every task is cancelled and joined.
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Runs `work(handle)` on the pool and hands what it returns to `apply` on the main thread, only
    // while `receiver` (an object of the main thread) still exists. With a handle of the caller's,
    // the caller can cancel this one task; otherwise the task gets one of its own.
    template <typename Work, typename Apply>
    void run(QObject* receiver, Work work, Apply apply) {
        run(std::make_shared<ProcessHandle>(), receiver, std::move(work), std::move(apply));
    }
    template <typename Work, typename Apply>
    void run(std::shared_ptr<ProcessHandle> handle, QObject* receiver, Work work, Apply apply);

    // From inside a task: hands `f(*receiver)` to the main thread, only while `receiver` exists.
    // Take the pointer on the main thread, before the task starts.
    template <typename T, typename F>
    static void post(QPointer<T> receiver, F f);

    // Cancels the handle of every task that has not ended, then waits up to `grace` for the children
    // they run to end. Later work runs as usual.
    void cancelAll(std::chrono::milliseconds grace = cancelGrace);
    // Cancels every task and waits for all of them to end; work asked for afterwards never runs.
    void stop();
    // Waits until every task has ended and queued its result.
    void waitForDone();

  private:
    // Keeps `handle` where cancelAll and stop find it while its task has not ended; false once stopped.
    bool track(const std::shared_ptr<ProcessHandle>& handle);
    void untrack(const std::shared_ptr<ProcessHandle>& handle);

    std::mutex lock_;
    std::vector<std::shared_ptr<ProcessHandle>> running_;
    bool stopped_ = false;
    QThreadPool pool_;
};

template <typename T, typename F>
void Background::post(QPointer<T> receiver, F f) {
    // Posted to the application object, which outlives every receiver: the receiver itself may be
    // going on the main thread while this runs, and is looked at only there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver = std::move(receiver), f = std::move(f)]() mutable {
            if (receiver) f(*receiver);
        },
        Qt::QueuedConnection);
}

template <typename Work, typename Apply>
void Background::run(std::shared_ptr<ProcessHandle> handle, QObject* receiver, Work work, Apply apply) {
    if (!track(handle)) return;
    pool_.start([this, handle, receiver = QPointer<QObject>(receiver), work = std::move(work),
                 apply = std::move(apply)]() mutable {
        using Result = std::invoke_result_t<Work&, ProcessHandle&>;
        if constexpr (std::is_void_v<Result>) {
            work(*handle);
            post(std::move(receiver), [apply = std::move(apply)](QObject&) mutable { apply(); });
        } else {
            auto result = std::make_shared<Result>(work(*handle));
            post(std::move(receiver),
                 [apply = std::move(apply), result](QObject&) mutable { apply(std::move(*result)); });
        }
        untrack(handle);
    });
}
