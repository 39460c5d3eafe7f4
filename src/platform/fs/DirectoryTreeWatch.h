#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

#include <deque>
#include <functional>

class QSocketNotifier;

// Watches whole folder trees with inotify and reports the paths of entries that were created,
// written, changed in their attributes, deleted or moved in or out. Every folder below each
// root is watched, except hidden ones and those the filter leaves out; folders that appear
// later are watched as they appear. Lives on, and reports on, the thread that created it (the
// GUI thread).
//
// When the kernel's queue overflows, events were lost: every watch is set up again and the
// direct children of every root are reported. When the kernel's watch limit is reached, what
// is watched stays watched and the rest is not; this is logged once per run.
class DirectoryTreeWatch : public QObject
{
    Q_OBJECT

public:
    // True for a folder name that is never watched (nor anything below it).
    using FolderFilter = std::function<bool(const QString &name)>;

    explicit DirectoryTreeWatch(FolderFilter skipFolder, QObject *parent = nullptr);
    ~DirectoryTreeWatch() override;

    // False when no inotify descriptor could be made; nothing is ever reported then.
    bool isValid() const { return m_fd >= 0; }

    // Watches these roots (in place of any earlier ones). Their folders are added a slice at
    // a time from the event loop, so a large tree does not hold it up.
    void setRoots(const QStringList &roots);

    // How many folders are watched now (for tests and diagnostics).
    int watchedFolderCount() const { return int(m_pathOf.size()); }
    // True while folders are still waiting to be added.
    bool isSettingUp() const { return !m_pendingFolders.empty(); }

Q_SIGNALS:
    // Paths from one read of the kernel's queue, in the order of its events.
    void changed(const QStringList &paths);

private:
    void readEvents();
    void addPendingFolders();
    void schedulePendingFolders();
    // Watches one folder; queues its subfolders. False when the watch limit is reached.
    bool addFolder(const QString &path, bool isRoot);
    void forgetTree(const QString &path);
    void unwatchAll();
    QStringList childrenOfRoots() const;

    FolderFilter m_skipFolder;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QStringList m_roots;
    QHash<int, QString> m_pathOf;  // watch descriptor → folder path
    QHash<QString, int> m_watchOf; // folder path → watch descriptor
    struct PendingFolder
    {
        QString path;
        bool isRoot = false;
    };
    std::deque<PendingFolder> m_pendingFolders;
    bool m_sliceScheduled = false;
};
