#include "app/StoreJobs.h"

#include <QTimer>

#include <utility>

// Suspends the coroutine in ended() until the jobs' next idle moment or their end.
class StoreJobs::Idle
{
public:
    explicit Idle(StoreJobs &jobs) : m_jobs(jobs) { }
    bool await_ready() const noexcept { return m_jobs.m_running == 0; }
    void await_suspend(std::coroutine_handle<> waiting) { m_jobs.m_waiting.push_back(waiting); }
    void await_resume() const noexcept { }

private:
    StoreJobs &m_jobs;
};

StoreJobs::StoreJobs(std::function<void()> started, QObject *parent) : QObject(parent), m_started(std::move(started))
{
}

StoreJobs::~StoreJobs()
{
    wakeWaiting();
}

StoreJobs::Job::Job(StoreJobs &jobs) : m_jobs(&jobs)
{
    ++jobs.m_running;
    if (jobs.m_started)
        jobs.m_started();
}

StoreJobs::Job::~Job()
{
    if (!m_jobs || --m_jobs->m_running > 0)
        return;
    m_jobs->wakeWaiting();
    Q_EMIT m_jobs->idle();
}

void StoreJobs::wakeWaiting()
{
    if (m_waiting.empty())
        return;
    // Not resumed here: the job that just ended is still winding down in the caller. The
    // single shot has no context object, so it runs even when this object is gone by then.
    QTimer::singleShot(0, [waiting = std::exchange(m_waiting, {})] {
        for (const std::coroutine_handle<> &handle : waiting)
            handle.resume();
    });
}

QCoro::Task<> StoreJobs::ended()
{
    QPointer<StoreJobs> self(this);
    // A job that starts before the waiting resume keeps them waiting.
    while (self && self->m_running > 0)
        co_await Idle(*self);
}
