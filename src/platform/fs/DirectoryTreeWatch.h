#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QSocketNotifier;
class WorkerPool;

// Watches whole folder trees with inotify and reports the paths of entries that were created,
// written, changed in their attributes, deleted or moved in or out. Every folder below each
// root is watched, except hidden ones and those the filter leaves out; folders that appear
// later are watched as they appear. Lives on, and reports on, the thread that created it (the
// GUI thread); the folders below the roots are listed and watched on the worker pool it is given
// (one job at a time), so that a tree of many thousand folders never holds up the thread's event
// loop.
//
// A root that goes away itself (deleted, moved or unmounted) is reported as gone, in the same
// turn of the event loop that reads its event, beside the paths of its changes.
//
// When the kernel's queue overflows, events were lost: every watch is set up again, the
// direct children of every root are reported, and a root no longer there is reported gone. When the kernel's watch
// limit is reached, what is watched stays watched and the rest is not; this is logged once per run.
class DirectoryTreeWatch : public QObject
{
    Q_OBJECT

public:
    // True for a folder name that is never watched (nor anything below it).
    using FolderFilter = std::function<bool(const QString &name)>;

    // `worker` (an I/O pool) outlives the watch; the watch waits for none of its jobs, which own
    // what they use and stop at their next folder once the watch is gone.
    DirectoryTreeWatch(FolderFilter skipFolder, WorkerPool &worker, QObject *parent = nullptr);
    ~DirectoryTreeWatch() override;

    // False when no inotify descriptor could be made; nothing is ever reported then.
    bool isValid() const { return m_fd >= 0; }

    // Watches these roots (in place of any earlier ones). The roots are watched when this
    // returns; the folders below them follow on the worker thread.
    void setRoots(const QStringList &roots);

    // How many folders are watched now (for tests and diagnostics).
    int watchedFolderCount() const;
    // True while the worker still has folders to watch or watches to drop.
    bool isSettingUp() const;

Q_SIGNALS:
    // Paths from one read of the kernel's queue, in the order of its events.
    void changed(const QStringList &paths);
    // A root was deleted, moved away or unmounted: its path no longer leads to the folder that
    // was watched. Sent after the changes read with it.
    void rootGone(const QString &root);

private:
    // The watch table and the worker's queue, shared with the worker's jobs.
    struct Watches;

    void readEvents();
    // Hands the queued work to the worker unless it is already at it.
    void startWorker();
    QStringList childrenOfRoots() const;

    int m_fd = -1; // owned by m_watches, which closes it once the worker has let go of it too
    QSocketNotifier *m_notifier = nullptr;
    QStringList m_roots;
    std::shared_ptr<Watches> m_watches;
    WorkerPool &m_worker;
};
