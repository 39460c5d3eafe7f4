#pragma once

#include "platform/core/ClockTimer.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class Clock;
class DirectoryTreeWatch;
class WorkerPool;

// Follows changes below the library's folders and hands the changed paths to a handler on the
// GUI thread, gathered for half a second after the first change of a batch. Folders the skip
// rules never enter, and hidden folders, are not watched. A folder that itself goes away
// (deleted, moved or unmounted) is told to a handler of its own at once, in the next turn of the
// event loop. Used on the GUI thread only.
class FolderWatcher
{
public:
    using ChangeHandler = std::function<void(const QStringList &paths)>;
    using GoneHandler = std::function<void(const QString &folder)>;

    // Half a second: a burst of changes arrives as one batch.
    static constexpr int kLatencyMs = 500;

    // The half second runs on `clock`; the first form keeps a system clock of its own. The
    // folders are listed and watched on `worker` (an I/O pool), which outlives the watcher.
    explicit FolderWatcher(WorkerPool &worker);
    FolderWatcher(Clock &clock, WorkerPool &worker);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher &) = delete;
    FolderWatcher &operator=(const FolderWatcher &) = delete;

    // Stops any running watch, then watches the given folders and everything below them.
    // No paths: the watcher stays idle. When watching cannot start, nothing is reported.
    // `onGone` is told each of the given folders that goes away, once.
    void watch(const QStringList &paths, ChangeHandler onChange, GoneHandler onGone = {});

    // Ends the running watch and drops the handlers and any undelivered paths.
    void stop();

    bool isWatching() const { return m_treeWatch != nullptr; }
    // True while the folders below the roots (or below a folder that appeared) are still being
    // watched beside the GUI thread: a change inside one not yet reached can go unreported.
    bool isSettingUp() const;

private:
    FolderWatcher(std::unique_ptr<Clock> ownClock, Clock *clock, WorkerPool &worker);

    void collect(const QStringList &paths);
    void deliver();

    WorkerPool &m_worker;
    std::unique_ptr<DirectoryTreeWatch> m_treeWatch;
    ChangeHandler m_handler;
    GoneHandler m_goneHandler;
    const std::unique_ptr<Clock> m_ownClock;
    ClockTimer m_latency;
    QStringList m_pending; // in arrival order, each path once
    QSet<QString> m_pendingSet;
};
