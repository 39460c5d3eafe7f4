#include "platform/fs/DirectoryTreeWatch.h"

#include "platform/core/Logging.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 kEventMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
    | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// Folders are added for at most this long per turn of the event loop (each one walks its
// folder's entries, which a loaded machine can make slow).
constexpr qint64 kSliceNanoseconds = 8'000'000;

// The watch limit is the system's; saying so once per run is enough.
bool g_limitLogged = false;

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

DirectoryTreeWatch::DirectoryTreeWatch(FolderFilter skipFolder, QObject *parent)
    : QObject(parent), m_skipFolder(std::move(skipFolder))
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        qCWarning(lcLibrary) << "Could not start watching folders:" << std::strerror(errno);
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DirectoryTreeWatch::readEvents);
}

DirectoryTreeWatch::~DirectoryTreeWatch()
{
    delete m_notifier; // before its descriptor goes
    if (m_fd >= 0)
        ::close(m_fd); // drops every watch with it
}

void DirectoryTreeWatch::setRoots(const QStringList &roots)
{
    unwatchAll();
    m_roots.clear();
    for (const QString &root : roots)
        m_roots.append(withoutTrailingSlashes(root));
    if (!isValid())
        return;
    for (const QString &root : std::as_const(m_roots))
        m_pendingFolders.push_back({root, true});
    // The roots and the first slice at once, so that changes made right after this call
    // are seen.
    addPendingFolders();
}

void DirectoryTreeWatch::unwatchAll()
{
    for (auto watch = m_pathOf.cbegin(); watch != m_pathOf.cend(); ++watch)
        ::inotify_rm_watch(m_fd, watch.key());
    m_pathOf.clear();
    m_watchOf.clear();
    m_pendingFolders.clear();
}

void DirectoryTreeWatch::schedulePendingFolders()
{
    if (m_sliceScheduled || m_pendingFolders.empty())
        return;
    m_sliceScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_sliceScheduled = false;
        addPendingFolders();
    });
}

void DirectoryTreeWatch::addPendingFolders()
{
    QElapsedTimer slice;
    slice.start();
    while (!m_pendingFolders.empty() && slice.nsecsElapsed() < kSliceNanoseconds) {
        const PendingFolder folder = m_pendingFolders.front();
        m_pendingFolders.pop_front();
        if (!addFolder(folder.path, folder.isRoot)) {
            m_pendingFolders.clear(); // the watch limit is reached; keep what is watched
            return;
        }
    }
    schedulePendingFolders();
}

bool DirectoryTreeWatch::addFolder(const QString &path, bool isRoot)
{
    // A root may be reached through a link; below it a link is never followed.
    const quint32 mask = kEventMask | (isRoot ? 0 : IN_DONT_FOLLOW);
    const int watch = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), mask);
    if (watch < 0) {
        if (errno == ENOSPC) {
            if (!g_limitLogged) {
                g_limitLogged = true;
                qCWarning(lcLibrary).nospace()
                    << "The system's limit of folder watches is reached after " << m_pathOf.size()
                    << " folders; changes in the other folders are not followed";
            }
            return false;
        }
        return true; // gone, unreadable or no longer a folder: nothing to watch
    }
    if (m_pathOf.contains(watch))
        return true; // already watched under another path (nested roots): its tree is too
    m_pathOf.insert(watch, path);
    m_watchOf.insert(path, watch);

    // Listed after the watch is in place, so that a subfolder made meanwhile is not missed.
    forEachEntry(path, [&](const char *name, bool isFolder) {
        if (!isFolder || isDotName(name))
            return;
        const std::optional<QString> text = decodeName(name);
        if (!text || m_skipFolder(*text))
            return;
        m_pendingFolders.push_back({childPath(path, *text), false});
    });
    return true;
}

void DirectoryTreeWatch::forgetTree(const QString &path)
{
    for (auto watch = m_watchOf.begin(); watch != m_watchOf.end();) {
        if (watch.key() == path || isInside(watch.key(), path)) {
            ::inotify_rm_watch(m_fd, watch.value());
            m_pathOf.remove(watch.value());
            watch = m_watchOf.erase(watch);
        } else {
            ++watch;
        }
    }
    std::erase_if(m_pendingFolders,
                  [&](const PendingFolder &folder) { return folder.path == path || isInside(folder.path, path); });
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
    bool overflowed = false;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno == EINTR)
                continue;
            break; // EAGAIN: the queue is empty
        }
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);

            if (event->mask & IN_Q_OVERFLOW) {
                overflowed = true;
                continue;
            }
            const auto folder = m_pathOf.constFind(event->wd);
            if (folder == m_pathOf.cend())
                continue; // a watch that was dropped meanwhile
            const QString folderPath = *folder;
            if (event->mask & IN_IGNORED) {
                if (m_watchOf.value(folderPath, -1) == event->wd)
                    m_watchOf.remove(folderPath);
                m_pathOf.remove(event->wd);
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
                    if (!isDotName(event->name) && !m_skipFolder(*name)) {
                        m_pendingFolders.push_back({path, false});
                        schedulePendingFolders();
                    }
                } else if (event->mask & IN_MOVED_FROM) {
                    forgetTree(path);
                }
            }
            // A root that moved away reports its old paths no longer.
            if (!name && (event->mask & IN_MOVE_SELF) && m_roots.contains(folderPath))
                forgetTree(folderPath);

            paths.append(path);
        }
    }

    if (overflowed) {
        qCInfo(lcLibrary) << "Too many folder changes at once; watching every folder again";
        const QStringList roots = m_roots;
        setRoots(roots);
        paths.append(childrenOfRoots());
    }
    if (!paths.isEmpty())
        Q_EMIT changed(paths);
}
