#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <functional>
#include <vector>

// Work on every file of a large root (its removal, or its files marked unavailable) runs in
// portions of a few milliseconds, each saved on its own. Meanwhile the store is never shown
// half changed: reloads, scan batches and change handling wait until no such job runs, and a
// reload already under way is overtaken (the `started` call, made as each job starts).
class StoreJobs : public QObject
{
    Q_OBJECT

public:
    explicit StoreJobs(std::function<void()> started, QObject *parent = nullptr);
    // Those waiting in ended() resume in a later turn of the event loop.
    ~StoreJobs() override;

    // One job, for as long as it lives.
    class Job
    {
    public:
        explicit Job(StoreJobs &jobs);
        ~Job();
        Job(const Job &) = delete;
        Job &operator=(const Job &) = delete;

    private:
        QPointer<StoreJobs> m_jobs;
    };

    int running() const { return m_running; }
    // Resumes once no job runs, in a turn of the event loop after the last one ended; the jobs
    // may be gone by then.
    QCoro::Task<> ended();

Q_SIGNALS:
    // The last job that ran has ended.
    void idle();

private:
    class Idle;

    // Resumes the coroutines waiting in ended() in the next turn of the event loop, which need
    // not find this object alive.
    void wakeWaiting();

    std::function<void()> m_started;
    int m_running = 0;
    std::vector<std::coroutine_handle<>> m_waiting;
};
