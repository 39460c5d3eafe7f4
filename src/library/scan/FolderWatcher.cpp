/*
 * Gathers the changed paths a DirectoryTreeWatch reports and hands them on in batches. Its changed
 * signal feeds collect(), which starts m_latency; the timeout runs deliver(), which empties the
 * pending paths into the change handler. A root that goes away skips this batching and reaches its
 * own handler through the event loop. A set m_treeWatch marks a running watch.
 */
#include "library/scan/FolderWatcher.h"

#include "library/scan/SkipRules.h"
#include "platform/core/SystemClock.h"
#include "platform/fs/DirectoryTreeWatch.h"

FolderWatcher::FolderWatcher(WorkerPool &worker) : FolderWatcher(std::make_unique<SystemClock>(), nullptr, worker)
{ }

FolderWatcher::FolderWatcher(Clock &clock, WorkerPool &worker) : FolderWatcher(nullptr, &clock, worker)
{ }

// One of ownClock and clock must be given. m_ownClock is declared before m_latency, so it is ready
// when the timer takes it and outlives the timer.
FolderWatcher::FolderWatcher(std::unique_ptr<Clock> ownClock, Clock *clock, WorkerPool &worker)
    : m_worker(worker), m_ownClock(std::move(ownClock)), m_latency(clock ? *clock : *m_ownClock)
{
    // Changes at 0, 200 and 450 ms go out together at 500 ms, since collect() leaves a running
    // timer alone.
    m_latency.setInterval(std::chrono::milliseconds(kLatencyMs));
    QObject::connect(&m_latency, &ClockTimer::timeout, &m_latency, [this] { deliver(); });
}

FolderWatcher::~FolderWatcher() = default;

void FolderWatcher::watch(const QStringList &paths, ChangeHandler onChange, GoneHandler onGone)
{
    stop();
    if (paths.isEmpty())
        return;
    m_handler = std::move(onChange);
    m_goneHandler = std::move(onGone);
    auto stream = std::make_unique<DirectoryTreeWatch>(
        [](const QString &name) { return SkipRules::shouldSkipDirectory(name); }, m_worker);
    if (!stream->isValid())
        return;
    QObject::connect(stream.get(), &DirectoryTreeWatch::changed, stream.get(),
                     [this](const QStringList &changed) { collect(changed); });
    // Queued: the handler may renew or stop this watcher, which ends the stream that tells it.
    // A renewed watch drops what the old stream had still to tell.
    QObject::connect(
        stream.get(), &DirectoryTreeWatch::rootGone, stream.get(),
        [this](const QString &folder) {
            // Called through a copy, as a handler that calls stop() clears m_goneHandler while it
            // is still running.
            const GoneHandler handler = m_goneHandler;
            if (handler)
                handler(folder);
        },
        Qt::QueuedConnection);
    m_treeWatch = std::move(stream);
    // Comes after the signals are connected, so what the stream reports from here on is heard.
    m_treeWatch->setRoots(paths);
}

bool FolderWatcher::isSettingUp() const
{
    return m_treeWatch && m_treeWatch->isSettingUp();
}

void FolderWatcher::stop()
{
    if (!m_treeWatch)
        return;
    m_treeWatch.reset();
    m_handler = nullptr;
    m_goneHandler = nullptr;
    m_latency.stop();
    m_pending.clear();
    m_pendingSet.clear();
}

void FolderWatcher::collect(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (!m_pendingSet.contains(path)) {
            m_pendingSet.insert(path);
            m_pending.append(path);
        }
    }
    // The first change of a batch starts the clock; later ones ride along.
    if (!m_pending.isEmpty() && !m_latency.isActive())
        m_latency.start();
}

void FolderWatcher::deliver()
{
    // Emptied before the handler runs, so paths collected during the call form a new batch and a
    // stop() from the handler cannot clear the list it is reading.
    const QStringList paths = std::exchange(m_pending, {});
    m_pendingSet.clear();
    // The handler may renew or stop this watcher.
    const ChangeHandler handler = m_handler;
    if (handler && !paths.isEmpty())
        handler(paths);
}
