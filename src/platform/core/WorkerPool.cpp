#include "platform/core/WorkerPool.h"

#include "platform/core/Logging.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <thread>

// The futures of the jobs that have not ended, by job number, and whether each has begun.
// Jobs and their owner both reach it, under its mutex; whoever takes a job's entry out finishes
// its future, so that it is finished, and its continuations run, exactly once.
struct WorkerPool::Ledger
{
    struct Entry
    {
        std::function<void(bool cancelled)> settle; // finishes the job's future
        bool begun = false;
    };

    // Cancels and finishes the futures of the entries `which` picks, and forgets them.
    void cancel(const std::function<bool(const Entry &)> &which)
    {
        QList<std::function<void(bool)>> cancelled;
        {
            QMutexLocker lock(&mutex);
            for (auto entry = entries.begin(); entry != entries.end();) {
                if (which(*entry)) {
                    cancelled.append(entry->settle);
                    entry = entries.erase(entry);
                } else {
                    ++entry;
                }
            }
        }
        // Outside the lock: finishing runs the futures' continuations.
        for (const std::function<void(bool)> &settle : cancelled)
            settle(true);
    }

    QMutex mutex;
    QHash<quint64, Entry> entries;
    quint64 nextNumber = 0;
    bool stopped = false;
};

WorkerPool::WorkerPool(int maxThreads, Threads threads)
    : m_ledger(std::make_shared<Ledger>()), m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(maxThreads);
    if (threads == Threads::keptForLife)
        m_pool->setExpiryTimeout(-1);
}

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::submit(std::function<void()> work, std::function<void(bool cancelled)> settle)
{
    quint64 number = 0; // none: the pool has stopped
    {
        QMutexLocker lock(&m_ledger->mutex);
        if (!m_ledger->stopped) {
            number = ++m_ledger->nextNumber;
            m_ledger->entries.insert(number, Ledger::Entry{settle, false});
        }
    }
    if (number == 0) {
        settle(true);
        return;
    }
    m_pool->start([ledger = m_ledger, number, work = std::move(work)] {
        {
            QMutexLocker lock(&ledger->mutex);
            const auto entry = ledger->entries.find(number);
            if (entry == ledger->entries.end())
                return; // dropped before it began
            entry->begun = true;
        }
        work();
        std::function<void(bool)> settle;
        {
            QMutexLocker lock(&ledger->mutex);
            settle = ledger->entries.take(number).settle; // none when the owner cancelled it
        }
        if (settle)
            settle(false);
    });
}

void WorkerPool::dropQueued()
{
    if (m_pool)
        m_pool->clear();
    m_ledger->cancel([](const Ledger::Entry &entry) { return !entry.begun; });
}

bool WorkerPool::waitForDone(int msecs)
{
    return !m_pool || m_pool->waitForDone(msecs);
}

void WorkerPool::close()
{
    QMutexLocker lock(&m_ledger->mutex);
    m_ledger->stopped = true;
}

std::function<bool()> WorkerPool::closedCheck() const
{
    return [ledger = m_ledger] {
        QMutexLocker lock(&ledger->mutex);
        return ledger->stopped;
    };
}

bool WorkerPool::stop(std::chrono::milliseconds grace)
{
    close();
    if (!m_pool)
        return true;
    if (m_pool->waitForDone(int(grace.count()))) {
        m_pool.reset();
        return true;
    }
    m_pool->clear();
    m_ledger->cancel([](const Ledger::Entry &) { return true; });
    // A pool waits for its running jobs when it is destroyed: leave that to a thread of its own,
    // which ends with the last of them.
    qCWarning(lcPlatform) << "worker pool: left" << m_pool->activeThreadCount() << "stuck job(s) running at shutdown";
    std::thread([pool = m_pool.release()] {
        pool->waitForDone();
        delete pool;
    }).detach();
    return false;
}
