#pragma once

#include "platform/core/WorkerPool.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <vector>

// The threads the process runs its work on, made once by the application and handed to what
// needs them: an I/O pool for reads, writes and waits on other programs, a CPU pool as wide as
// the machine for computing, narrower pools for work that leaves cores to others, and one serial
// queue per store, whose jobs run one at a time, in the order they were queued, on a thread that
// stays for the queue's life (so a store's per-thread state, such as a database connection,
// stays on one thread).
//
// shutDown() is the end of all of them together: none takes work from then on, the jobs
// queued and running get until one shared deadline to end, and whatever has not ended then is
// dropped or left behind, its future cancelled (see WorkerPool). The executors are destroyed
// only after that, and with them every thread that had ended.
class Executors
{
public:
    // How long quitting waits for work at most, all executors together.
    static constexpr std::chrono::milliseconds quitBound{5000};

    Executors();
    ~Executors(); // shuts down within quitBound when shutDown() was not called
    Executors(const Executors &) = delete;
    Executors &operator=(const Executors &) = delete;

    WorkerPool &io() { return *m_io; }
    WorkerPool &cpu() { return *m_cpu; }

    // A new queue of its own, named for the shutdown's report. Made after shutDown(), it takes
    // no work.
    WorkerPool &serialQueue(const QString &name);

    // A new pool of its own of at most `threads` threads, named for the shutdown's report, for
    // work that must not take every core. Made after shutDown(), it takes no work.
    WorkerPool &pool(const QString &name, int threads);

    // Stops every executor from taking work, lets what is queued and running go on until
    // `deadline`, then drops what has not begun and leaves what still runs, cancelling their
    // futures. Returns the names of the executors that left work running (empty when all of it
    // ended in time). Later calls return at once with nothing.
    QStringList shutDown(QDeadlineTimer deadline = QDeadlineTimer(quitBound));

private:
    struct Named
    {
        QString name;
        std::unique_ptr<WorkerPool> pool;
    };

    WorkerPool &add(const QString &name, std::unique_ptr<WorkerPool> pool);

    std::unique_ptr<WorkerPool> m_io;
    std::unique_ptr<WorkerPool> m_cpu;
    mutable QMutex m_mutex; // guards the queues and whether it has shut down
    std::vector<Named> m_queues; // the serial queues and the narrower pools
    bool m_shutDown = false;
};
