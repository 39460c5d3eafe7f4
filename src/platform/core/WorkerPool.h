#pragma once

#include <QFuture>
#include <QFutureInterface>
#include <QThreadPool>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// Threads that run an owner's jobs away from the GUI thread, and that the owner can leave
// without waiting for ever on a job that is stuck (a read that never returns, a recognition
// that takes minutes).
//
// run() queues a job and gives the future of its result. stop(), which the destructor calls,
// lets the jobs run for a bounded time; then every job that has not begun is dropped and every
// future not yet finished is cancelled and finished at once, so that an awaiting coroutine
// resumes without a result. A job still running then ends on its own thread, unwaited: what it
// uses must be kept alive by the job itself (captured by value or by shared pointer), never
// borrowed from its owner, and its result goes nowhere.
class WorkerPool
{
public:
    // How long stop() lets the jobs run by default.
    static constexpr std::chrono::milliseconds shutdownGrace{2000};

    enum class Threads {
        expire,      // an idle thread ends after a while
        keptForLife, // a thread, once started, runs every later job (for per-thread state)
    };

    explicit WorkerPool(int maxThreads, Threads threads = Threads::expire);
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Queues `job`; its result, or the exception it throws, goes to the future. After stop() the
    // job is dropped and the future is cancelled.
    template <typename Job>
    auto run(Job job) -> QFuture<std::invoke_result_t<Job &>>
    {
        using Result = std::invoke_result_t<Job &>;
        QFutureInterface<Result> promise;
        promise.reportStarted();
        const QFuture<Result> future = promise.future();
        submit(
            [promise, job = std::move(job)]() mutable {
                try {
                    if constexpr (std::is_void_v<Result>)
                        job();
                    else
                        promise.reportResult(job()); // ignored once cancelled
                } catch (...) {
                    promise.reportException(std::current_exception());
                }
            },
            // Only the typed interface's reportFinished() runs the future's continuations.
            [promise](bool cancelled) mutable {
                if (cancelled)
                    promise.cancel();
                promise.reportFinished();
            });
        return future;
    }

    // Drops every job that has not begun; their futures are cancelled.
    void dropQueued();

    // Waits until no job is queued or running, for at most `msecs` (-1: for as long as that
    // takes), without stopping the pool. True when none is.
    bool waitForDone(int msecs = -1);

    // Takes no job from now on; those queued and running go on. A job run afterwards is dropped
    // and its future cancelled.
    void close();

    // Lets the jobs run for at most `grace`, then drops those that have not begun and leaves
    // those still running; every unfinished future is cancelled. True when all jobs ended in
    // time. The pool takes no job afterwards.
    bool stop(std::chrono::milliseconds grace = shutdownGrace);

    // Whether the pool has closed (close(), stop()), for a long job to ask as it goes so that it
    // can end early when the pool is shutting down. Safe on any thread, also after the pool is
    // gone: it keeps what it reads alive.
    std::function<bool()> closedCheck() const;

private:
    struct Ledger;

    // Queues `work`, which reports its result to its future. `settle` finishes that future, once:
    // after the work, or cancelled when the job is dropped or left behind, whichever comes first.
    void submit(std::function<void()> work, std::function<void(bool cancelled)> settle);

    std::shared_ptr<Ledger> m_ledger; // shared with the jobs
    std::unique_ptr<QThreadPool> m_pool;
};
