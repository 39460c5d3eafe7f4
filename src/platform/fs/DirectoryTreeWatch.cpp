#include "platform/fs/DirectoryTreeWatch.h"

#include "platform/core/BackgroundRelease.h"
#include "platform/core/Logging.h"
#include "platform/core/WorkerPool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>
#include <QStringDecoder>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 kEventMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// The folders watched on the calling thread when the roots are set, before the worker takes
// over: small trees are watched throughout at once.
constexpr qint64 kFirstPortionNanoseconds = 4'000'000;

// The watch limit is the system's; saying so once per run is enough.
std::atomic_bool g_limitLogged = false;

// The name as text; nothing when it is not valid UTF-8 (such a path cannot be represented).
// A leading byte order mark is part of the name and is kept.
std::optional<QString> decodeName(const char *bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(bytes, qsizetype(std::strlen(bytes))));
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

bool isDotName(const char *name)
{
    return name[0] == '.';
}

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

bool isInside(const QString &path, const QString &folder)
{
    return path.size() > folder.size() && path.startsWith(folder)
        && (folder.endsWith(QLatin1Char('/')) || path.at(folder.size()) == QLatin1Char('/'));
}

// Calls `visit` with the name of every entry of the folder that is not "." or "..", and
// whether it is a folder (never following a link).
template <typename Visit>
void forEachEntry(const QString &folder, Visit visit)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info = {};
            isFolder = ::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        visit(name, isFolder);
    }
    ::closedir(dir);
}

} // namespace

// The watch table is read by the thread that owns the watch (to name the folder of an event)
// and written by both: by the worker as it watches folders, by the owner as folders leave. A
// folder's watch is placed and entered in the table under the lock, and the owner reads the
// kernel's queue before it takes the lock to name the events' folders: an event read for a
// watch the worker has just placed always finds its folder.
struct DirectoryTreeWatch::Watches
{
    struct Job
    {
        enum class Kind {
            watch, // watch the folder, then list it and queue its subfolders
            list,  // list a folder that `wd` already watches and queue its subfolders
            drop,  // drop the watch `wd`
        };
        Kind kind = Kind::watch;
        QString path;
        bool isRoot = false; // a root may be reached through a link
        int wd = -1;
    };

    Watches(int descriptor, FolderFilter filter) : fd(descriptor), skipFolder(std::move(filter)) { }
    ~Watches()
    {
        if (fd >= 0)
            ::close(fd); // drops every watch with it
    }
    Watches(const Watches &) = delete;
    Watches &operator=(const Watches &) = delete;

    const int fd;
    const FolderFilter skipFolder;

    mutable std::mutex mutex;
    QHash<int, QString> pathOf;  // watch descriptor → folder path
    QHash<QString, int> watchOf; // folder path → watch descriptor
    std::deque<Job> jobs;        // in order: a watch dropped before a later one is placed
    bool working = false;        // the worker has a job queued or running
    bool stopped = false;        // the owner is gone
    quint64 generation = 0;      // counts the times every watch was dropped

    enum class Placed { watched, skipped, limitReached };

    // Watches one folder; the lock is held. `wd` is its watch when it is `watched`.
    Placed place(const QString &path, bool isRoot, int &wd)
    {
        const quint32 mask = kEventMask | (isRoot ? 0 : IN_DONT_FOLLOW);
        wd = ::inotify_add_watch(fd, QFile::encodeName(path).constData(), mask);
        if (wd < 0) {
            if (errno == ENOSPC) {
                if (!g_limitLogged.exchange(true)) {
                    qCWarning(lcLibrary).nospace()
                        << "The system's limit of folder watches is reached after " << pathOf.size()
                        << " folders; changes in the other folders are not followed";
                }
                return Placed::limitReached;
            }
            return Placed::skipped; // gone, unreadable or no longer a folder: nothing to watch
        }
        if (pathOf.contains(wd))
            return Placed::skipped; // already watched under another path (nested roots): its tree is too
        pathOf.insert(wd, path);
        watchOf.insert(path, wd);
        return Placed::watched;
    }

    // Lists a folder that `wd` watches and queues its subfolders; `lock` is held on entry and on
    // return, and let go while the folder is listed. Listed after the watch is in place, so that
    // a subfolder made meanwhile is not missed (one made after the listing is reported by the
    // watch and queued by the owner).
    void list(std::unique_lock<std::mutex> &lock, const QString &path, int wd)
    {
        const quint64 listedIn = generation;
        lock.unlock();
        QStringList children;
        forEachEntry(path, [&](const char *name, bool isFolder) {
            if (!isFolder || isDotName(name))
                return;
            const std::optional<QString> text = decodeName(name);
            if (!text || skipFolder(*text))
                return;
            children.append(childPath(path, *text));
        });
        lock.lock();
        // A folder that left (or every watch dropped) while it was listed queues nothing.
        if (generation != listedIn || watchOf.value(path, -1) != wd)
            return;
        for (QString &child : children)
            jobs.push_back({Job::Kind::watch, std::move(child), false, -1});
    }

    // Does the first queued job; `lock` is held on entry and on return, and let go while the
    // kernel drops a watch or a folder is listed. With `deferListing`, a folder is only watched
    // and its listing queued.
    void runOne(std::unique_lock<std::mutex> &lock, bool deferListing = false)
    {
        const Job job = std::move(jobs.front());
        jobs.pop_front();
        switch (job.kind) {
        case Job::Kind::drop:
            lock.unlock();
            ::inotify_rm_watch(fd, job.wd);
            lock.lock();
            break;
        case Job::Kind::list:
            list(lock, job.path, job.wd);
            break;
        case Job::Kind::watch: {
            int wd = -1;
            const Placed placed = place(job.path, job.isRoot, wd);
            if (placed == Placed::limitReached) {
                // What is watched stays watched.
                std::erase_if(jobs, [](const Job &queued) { return queued.kind != Job::Kind::drop; });
            } else if (placed == Placed::watched && deferListing) {
                jobs.push_back({Job::Kind::list, job.path, false, wd});
            } else if (placed == Placed::watched) {
                list(lock, job.path, wd);
            }
            break;
        }
        }
    }

    // Runs on the worker: takes the jobs one at a time, the lock let go between them so that
    // the owner's reads of events never wait long.
    static void work(const std::shared_ptr<Watches> &self)
    {
        std::unique_lock lock(self->mutex);
        while (!self->stopped && !self->jobs.empty()) {
            self->runOne(lock);
            lock.unlock();
            lock.lock();
        }
        self->working = false;
    }

    // Drops the watches of a folder and of everything below it, and the folders queued there;
    // the kernel's watches are dropped by the worker, in order with the watches it places.
    void forgetTree(const QString &path)
    {
        for (auto entry = watchOf.begin(); entry != watchOf.end();) {
            if (entry.key() == path || isInside(entry.key(), path)) {
                jobs.push_back({Job::Kind::drop, QString(), false, entry.value()});
                pathOf.remove(entry.value());
                entry = watchOf.erase(entry);
            } else {
                ++entry;
            }
        }
        std::erase_if(jobs, [&](const Job &job) {
            return job.kind != Job::Kind::drop && (job.path == path || isInside(job.path, path));
        });
    }
};

DirectoryTreeWatch::DirectoryTreeWatch(FolderFilter skipFolder, WorkerPool &worker, QObject *parent)
    : QObject(parent), m_worker(worker)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        qCWarning(lcLibrary) << "Could not start watching folders:" << std::strerror(errno);
        return;
    }
    m_watches = std::make_shared<Watches>(m_fd, std::move(skipFolder));
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DirectoryTreeWatch::readEvents);
}

DirectoryTreeWatch::~DirectoryTreeWatch()
{
    delete m_notifier; // before its descriptor goes
    if (!m_watches)
        return;
    {
        const std::lock_guard lock(m_watches->mutex);
        m_watches->stopped = true;
        m_watches->jobs.clear();
    }
    // A job still listing a folder ends on its own; the descriptor closes with the last hold
    // on the table, beside this thread: the kernel takes a while to drop many thousand watches.
    BackgroundRelease::release(std::move(m_watches));
}

int DirectoryTreeWatch::watchedFolderCount() const
{
    if (!m_watches)
        return 0;
    const std::lock_guard lock(m_watches->mutex);
    return int(m_watches->pathOf.size());
}

bool DirectoryTreeWatch::isSettingUp() const
{
    if (!m_watches)
        return false;
    const std::lock_guard lock(m_watches->mutex);
    return m_watches->working;
}

void DirectoryTreeWatch::setRoots(const QStringList &roots)
{
    m_roots.clear();
    for (const QString &root : roots)
        m_roots.append(withoutTrailingSlashes(root));
    if (!isValid())
        return;
    {
        std::unique_lock lock(m_watches->mutex);
        // Every earlier watch goes at once, before the roots are watched again: a root watched
        // before and after keeps its descriptor, which a drop queued behind it would take away.
        for (auto watch = m_watches->pathOf.cbegin(); watch != m_watches->pathOf.cend(); ++watch)
            ::inotify_rm_watch(m_fd, watch.key());
        m_watches->pathOf.clear();
        m_watches->watchOf.clear();
        m_watches->jobs.clear();
        ++m_watches->generation;
        // The roots, listed, and their first folders, watched, at once, so that changes made
        // right after this call are seen; the worker lists those folders and takes the rest (a
        // single folder may hold many thousand subfolders).
        for (const QString &root : std::as_const(m_roots))
            m_watches->jobs.push_back({Watches::Job::Kind::watch, root, true, -1});
        QElapsedTimer portion;
        portion.start();
        while (!m_watches->jobs.empty()) {
            const Watches::Job &next = m_watches->jobs.front();
            const bool root = next.isRoot && next.kind == Watches::Job::Kind::watch;
            if (!root && (next.kind != Watches::Job::Kind::watch || portion.nsecsElapsed() >= kFirstPortionNanoseconds))
                break;
            m_watches->runOne(lock, !root);
        }
    }
    startWorker();
}

void DirectoryTreeWatch::startWorker()
{
    {
        const std::lock_guard lock(m_watches->mutex);
        if (m_watches->working || m_watches->jobs.empty())
            return;
        m_watches->working = true;
    }
    (void)m_worker.run([watches = m_watches] { Watches::work(watches); });
}

QStringList DirectoryTreeWatch::childrenOfRoots() const
{
    QStringList children;
    for (const QString &root : m_roots) {
        forEachEntry(root, [&](const char *name, bool) {
            if (isDotName(name))
                return;
            if (const std::optional<QString> text = decodeName(name))
                children.append(childPath(root, *text));
        });
    }
    return children;
}

void DirectoryTreeWatch::readEvents()
{
    QStringList paths;
    QStringList goneRoots;
    bool overflowed = false;
    bool queued = false;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno == EINTR)
                continue;
            break; // EAGAIN: the queue is empty
        }
        // Taken after the read: see Watches.
        const std::lock_guard lock(m_watches->mutex);
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);

            if (event->mask & IN_Q_OVERFLOW) {
                overflowed = true;
                continue;
            }
            const auto folder = m_watches->pathOf.constFind(event->wd);
            if (folder == m_watches->pathOf.cend())
                continue; // a watch that was dropped meanwhile
            const QString folderPath = *folder;
            if (event->mask & IN_IGNORED) {
                if (m_watches->watchOf.value(folderPath, -1) == event->wd)
                    m_watches->watchOf.remove(folderPath);
                m_watches->pathOf.remove(event->wd);
                continue;
            }

            QString path = folderPath;
            std::optional<QString> name;
            if (event->len > 0 && event->name[0] != '\0') {
                name = decodeName(event->name);
                if (!name)
                    continue;
                path = childPath(folderPath, *name);
            }

            if (name && (event->mask & IN_ISDIR)) {
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    if (!isDotName(event->name) && !m_watches->skipFolder(*name)) {
                        m_watches->jobs.push_back({Watches::Job::Kind::watch, path, false, -1});
                        queued = true;
                    }
                } else if (event->mask & IN_MOVED_FROM) {
                    m_watches->forgetTree(path);
                    queued = true;
                }
            }
            // A root that moved away reports its old paths no longer.
            if (!name && (event->mask & IN_MOVE_SELF) && m_roots.contains(folderPath)) {
                m_watches->forgetTree(folderPath);
                queued = true;
            }
            if (!name && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) && m_roots.contains(folderPath)
                && !goneRoots.contains(folderPath))
                goneRoots.append(folderPath);

            paths.append(path);
        }
    }
    if (queued)
        startWorker();

    if (overflowed) {
        qCInfo(lcLibrary) << "Too many folder changes at once; watching every folder again";
        const QStringList roots = m_roots;
        setRoots(roots);
        paths.append(childrenOfRoots());
        // A root's own going may have been lost with the rest.
        for (const QString &root : roots) {
            if (!QFileInfo(root).isDir() && !goneRoots.contains(root))
                goneRoots.append(root);
        }
    }
    if (!paths.isEmpty())
        Q_EMIT changed(paths);
    for (const QString &root : std::as_const(goneRoots))
        Q_EMIT rootGone(root);
}
