#include "platform/core/Executors.h"

#include "platform/core/Logging.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <limits>

namespace {

// Reads and writes mostly wait, on disks and other programs: more of them than cores.
int ioThreads()
{
    return std::max(4, 2 * QThread::idealThreadCount());
}

int cpuThreads()
{
    return std::max(1, QThread::idealThreadCount());
}

} // namespace

Executors::Executors()
    : m_io(std::make_unique<WorkerPool>(ioThreads())), m_cpu(std::make_unique<WorkerPool>(cpuThreads()))
{ }

Executors::~Executors()
{
    shutDown();
}

WorkerPool &Executors::serialQueue(const QString &name)
{
    return add(name, std::make_unique<WorkerPool>(1, WorkerPool::Threads::keptForLife));
}

WorkerPool &Executors::pool(const QString &name, int threads)
{
    return add(name, std::make_unique<WorkerPool>(std::max(1, threads)));
}

WorkerPool &Executors::add(const QString &name, std::unique_ptr<WorkerPool> pool)
{
    QMutexLocker lock(&m_mutex);
    if (m_shutDown)
        pool->close();
    m_queues.push_back({name, std::move(pool)});
    return *m_queues.back().pool;
}

QStringList Executors::shutDown(QDeadlineTimer deadline)
{
    std::vector<WorkerPool *> pools;
    QStringList names;
    {
        QMutexLocker lock(&m_mutex);
        if (m_shutDown)
            return {};
        m_shutDown = true;
        pools = {m_io.get(), m_cpu.get()};
        names = {QStringLiteral("I/O"), QStringLiteral("CPU")};
        for (const Named &queue : m_queues) {
            pools.push_back(queue.pool.get());
            names.append(queue.name);
        }
    }
    // First none takes work, so that a job of one cannot queue more on another that has
    // already been waited for; then each gets what is left of the one deadline. They all run
    // meanwhile, so waiting for them one after another waits no longer than the slowest.
    for (WorkerPool *pool : pools)
        pool->close();
    QStringList leftBehind;
    for (std::size_t i = 0; i < pools.size(); ++i) {
        const auto remaining = deadline.isForever()
            ? std::chrono::milliseconds(std::numeric_limits<int>::max())
            : std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
        if (!pools[i]->stop(remaining))
            leftBehind.append(names[i]);
    }
    if (!leftBehind.isEmpty())
        qCWarning(lcPlatform) << "executors: work left running at shutdown on" << leftBehind;
    return leftBehind;
}
