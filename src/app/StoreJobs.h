#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

// Work on every file of a large root (its removal, or its files marked unavailable) runs in
// portions of a few milliseconds, each saved on its own. Meanwhile the store is never shown
// half changed: reloads, scan batches and change handling wait until no such job runs, and a
// reload already under way is overtaken (the `started` call, made as each job starts).
class StoreJobs : public QObject
{
    Q_OBJECT

public:
    explicit StoreJobs(std::function<void()> started, QObject *parent = nullptr);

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
    // Resumes once no job runs; the jobs may be gone by then.
    QCoro::Task<> ended();

    // How often a waiting operation looks whether the jobs ended.
    static constexpr std::chrono::milliseconds poll{10};

private:
    std::function<void()> m_started;
    int m_running = 0;
};
