/*
 * Turns the kernel's inotify records into batches of folder events. start opens one non-blocking
 * descriptor with a watch per folder; the socket notifier then runs readEvents, which maps records
 * to paths and flags for queue. The first event of a batch schedules deliver after the latency,
 * while flush reads and delivers at once. Both stop and deliver raise the run counter, which turns
 * latency calls scheduled earlier into no-ops.
 */
#include "platform/fs/FolderEventStreamLinux.h"

#include "platform/core/Clock.h"
#include "platform/core/Logging.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB
    | IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

} // namespace

FolderEventStreamLinux::FolderEventStreamLinux(Clock &clock, std::chrono::milliseconds latency, QObject *parent)
    : QObject(parent), m_clock(clock), m_latency(latency)
{ }

FolderEventStreamLinux::~FolderEventStreamLinux()
{
    stop();
}

bool FolderEventStreamLinux::start(const QStringList &folders, Handler handler)
{
    stop();
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;
    for (const QString &folder : folders) {
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), watchMask);
        if (wd < 0) {
            if (errno == ENOSPC && !std::exchange(m_limitLogged, true))
                qCWarning(lcShelf, "The system's limit of watched folders is reached; some folders go unwatched.");
            continue;
        }
        m_folders.insert(wd, folder);
    }
    m_allFolders = folders;
    m_handler = std::move(handler);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderEventStreamLinux::readEvents);
    return true;
}

void FolderEventStreamLinux::stop()
{
    // A latency call still pending compares its saved run with this one and does nothing, so no
    // old event reaches the handler of a later start.
    ++m_run;
    m_deliveryDue = false;
    m_batch.clear();
    m_inBatch.clear();
    m_handler = nullptr;
    m_folders.clear();
    m_allFolders.clear();
    delete m_notifier; // before its descriptor closes
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void FolderEventStreamLinux::flush()
{
    if (m_fd < 0)
        return;
    readEvents();
    if (m_deliveryDue)
        deliver();
}

void FolderEventStreamLinux::readEvents()
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        // The descriptor is non-blocking, so an emptied queue ends the loop here instead of
        // stalling the GUI thread.
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            // An overflow record has watch descriptor -1 and belongs to no folder, so it must be
            // handled before the lookup.
            if (event->mask & IN_Q_OVERFLOW) {
                for (const QString &folder : std::as_const(m_allFolders))
                    queue({folder, mustScanSubDirs});
                continue;
            }
            const QString folder = m_folders.value(event->wd);
            if (folder.isEmpty())
                continue;
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                queue({folder, rootChanged});
                // IN_IGNORED means the kernel has dropped the watch. It follows IN_DELETE_SELF,
                // and within one batch queue discards the second, equal rootChanged.
                if (event->mask & IN_IGNORED)
                    m_folders.remove(event->wd);
                continue;
            }
            // Records about the folder itself carry no name and are passed over. Moving a.txt into
            // /d gives /d/a.txt with 0x800; writing to it gives flags 0.
            if (event->len > 0) {
                const quint32 flags = (event->mask & IN_CREATE ? itemCreated : 0)
                    | (event->mask & (IN_MOVED_FROM | IN_MOVED_TO) ? itemRenamed : 0);
                queue({folder + QLatin1Char('/') + QFile::decodeName(event->name), flags});
            }
        }
    }
}

void FolderEventStreamLinux::queue(Event event)
{
    // Path and flags together decide a duplicate: repeated writes to one file give one event, but
    // its creation (0x100) stays separate.
    if (!m_inBatch.contains({event.path, event.flags})) {
        m_inBatch.insert({event.path, event.flags});
        m_batch.append(std::move(event));
    }
    if (std::exchange(m_deliveryDue, true))
        return;
    // A batch closes one latency after its first event; later events join it.
    const quint64 run = m_run;
    m_clock.callAfter(m_latency, this, [this, run] {
        if (run == m_run)
            deliver();
    });
}

void FolderEventStreamLinux::deliver()
{
    // The latency call of a batch delivered early is stale.
    ++m_run;
    m_deliveryDue = false;
    // The batch is taken out before the handler runs, so events queued during the call start a new
    // batch.
    const QList<Event> batch = std::exchange(m_batch, {});
    m_inBatch.clear();
    if (m_handler && !batch.isEmpty())
        m_handler(batch);
}
