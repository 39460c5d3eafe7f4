#include "app/StoreJobs.h"

#include <QCoro/QCoroTimer>

#include <utility>

StoreJobs::StoreJobs(std::function<void()> started, QObject *parent) : QObject(parent), m_started(std::move(started))
{
}

StoreJobs::Job::Job(StoreJobs &jobs) : m_jobs(&jobs)
{
    ++jobs.m_running;
    if (jobs.m_started)
        jobs.m_started();
}

StoreJobs::Job::~Job()
{
    if (m_jobs)
        --m_jobs->m_running;
}

QCoro::Task<> StoreJobs::ended()
{
    QPointer<StoreJobs> self(this);
    while (self && self->m_running > 0)
        co_await QCoro::sleepFor(poll);
}
