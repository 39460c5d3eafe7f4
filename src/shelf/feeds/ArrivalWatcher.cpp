/*
 * Finds new items in watched folders, waits until they settle and hands them over in batches per
 * folder id. Stream events pass through handle() to consider(), which starts tracking a name that
 * isn't yet in the folder's known set; a repeated clock check feeds sizes to the tracker, and
 * settled files go on to enqueue() and flush(). Events that come before the first listings are in
 * are held back, because the known sets aren't complete until then. stop() raises m_run, and
 * delayed callbacks compare it with the number they captured, so those of an earlier run do
 * nothing.
 */
#include "shelf/feeds/ArrivalWatcher.h"

#include "platform/core/BackgroundRelease.h"
#include "platform/core/Clock.h"
#include "platform/core/Logging.h"
#include "shelf/feeds/ArrivalFilter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>
#include <optional>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Every name in the folder, hidden ones too; empty when it cannot be listed.
QSet<QString> listing(const QString &folder)
{
    // The set stays empty on failure too, so a caller can't tell an unreadable folder from an
    // empty one.
    QSet<QString> names;
    DIR *directory = ::opendir(QFile::encodeName(folder).constData());
    if (!directory)
        return names;
    while (const dirent *entry = ::readdir(directory)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            names.insert(QFile::decodeName(name));
    }
    ::closedir(directory);
    return names;
}

// The item's size, without following a link; none when it is gone.
std::optional<qint64> sizeAt(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return qint64(status.st_size);
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A child of the root, such as "/a", has its slash at 0 and gets "/" instead of an empty
    // string.
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

ArrivalWatcher::ArrivalWatcher(FolderEventStream &stream, Clock &clock, Timing timing, QObject *parent)
    : QObject(parent),
      m_stream(stream),
      m_clock(clock),
      m_timing(timing),
      m_tracker(std::chrono::duration<double>(timing.stableFor).count(),
                std::chrono::duration<double>(timing.giveUpAfter).count())
{ }

ArrivalWatcher::~ArrivalWatcher()
{
    stop();
}

QString ArrivalWatcher::canonicalPath(const QString &path)
{
    // Qt gives an empty string for a path that doesn't exist, so the cleaned absolute path stands
    // in. The keys of m_watched have this form, and event paths are matched to them as plain
    // strings.
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : real;
}

double ArrivalWatcher::now() const
{
    return m_clock.uptime();
}

void ArrivalWatcher::watch(const QList<Folder> &folders, Handler onArrival)
{
    stop();
    // Two folders that lead to the same real path share one entry, and the later one's id and path
    // win. The path as given is kept for reporting.
    for (const Folder &folder : folders)
        m_watched.insert(canonicalPath(folder.path), Watched{folder.id, folder.path, {}});
    if (m_watched.isEmpty())
        return;
    m_handler = std::move(onArrival);
    m_listingsLeft = m_watched.size();
    const quint64 run = m_run;
    // Watching starts before the listings, so that nothing created between the two is missed.
    const bool started = m_stream.start(m_watched.keys(), [this, run](const QList<FolderEventStream::Event> &events) {
        if (run != m_run)
            return;
        if (isListing())
            m_early.append(events);
        else
            handle(events);
    });
    if (!started)
        qCWarning(lcShelf, "Could not start watching %lld folder(s)", qlonglong(m_watched.size()));
    // Each listing's end comes back through the event loop, never within this call.
    for (const QString &key : m_watched.keys()) {
        auto *finished = new QFutureWatcher<QSet<QString>>(this);
        connect(finished, &QFutureWatcherBase::finished, this, [this, finished, run, key] {
            finished->deleteLater();
            if (run == m_run)
                listed(key, finished->result());
        });
        finished->setFuture(QtConcurrent::run([key] { return listing(key); }));
    }
}

void ArrivalWatcher::listed(const QString &folder, QSet<QString> names)
{
    const auto found = m_watched.find(folder);
    if (found != m_watched.end())
        found->known = std::move(names);
    // Whichever listing ends last does the rest, since early events may concern any of the
    // folders.
    if (m_listingsLeft > 1) {
        --m_listingsLeft;
        return;
    }
    // Every change a listing may show has its event queued by now: taken at once, it joins
    // those that came while listing. A child created or moved in since watching began is new,
    // listed or not; one that was only written was there before.
    m_stream.flush();
    // Cleared after the flush, so that the events it delivers still join m_early and are checked
    // against the known sets below.
    m_listingsLeft = 0;
    const QList<FolderEventStream::Event> early = std::exchange(m_early, {});
    for (const FolderEventStream::Event &event : early) {
        if (!(event.flags & (FolderEventStream::itemCreated | FolderEventStream::itemRenamed)))
            continue;
        // Taking the name out lets consider() see it as new; left in, the file would pass for one
        // that was there before.
        const auto parent = m_watched.find(parentOf(event.path));
        if (parent != m_watched.end())
            parent->known.remove(nameOf(event.path));
    }
    handle(early);
}

void ArrivalWatcher::stop()
{
    // Raised first, so that callbacks still waiting on the clock or a listing find a different
    // number and return.
    ++m_run;
    m_stream.stop();
    m_listingsLeft = 0;
    m_early.clear();
    m_checkScheduled = false;
    m_batchOpen.clear();
    m_pending.clear();
    // The names of large folders are let go of off the GUI thread.
    BackgroundRelease::release(std::exchange(m_watched, {}));
    m_tracker.clear();
    m_handler = nullptr;
}

void ArrivalWatcher::handle(const QList<FolderEventStream::Event> &events)
{
    for (const FolderEventStream::Event &event : events) {
        QString path = event.path;
        if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        const bool rescanAsked =
            event.flags & (FolderEventStream::mustScanSubDirs | FolderEventStream::rootChanged);
        // An event on a child is looked at by itself. One on a watched folder, or one asking for a
        // rescan, doesn't tell which child changed, so the folder is listed again.
        if (!m_watched.contains(path) && !rescanAsked)
            consider(path);
        else
            rescan(path);
    }
    scheduleChecksIfNeeded();
}

void ArrivalWatcher::rescan(const QString &path)
{
    const QString folder = m_watched.contains(path) ? path : parentOf(path);
    const auto found = m_watched.find(folder);
    if (found == m_watched.end())
        return;
    const QSet<QString> names = listing(folder);
    // Names that have vanished are forgotten, so a file that later returns under the same name
    // counts as new.
    found->known.intersect(names);
    // A copy, because consider() adds to the folder's own set while the loop runs.
    const QSet<QString> known = found->known;
    for (const QString &name : names) {
        if (!known.contains(name))
            consider(folder + QLatin1Char('/') + name);
    }
}

void ArrivalWatcher::consider(const QString &path)
{
    const QString folder = parentOf(path);
    const auto found = m_watched.find(folder);
    if (found == m_watched.end())
        return;
    const QString name = nameOf(path);
    const std::optional<qint64> size = sizeAt(path);
    // A deletion or a move away also arrives as an event. Dropping the name and its tracking lets
    // the next file of that name start afresh.
    if (!size) {
        found->known.remove(name);
        m_tracker.remove(path);
        return;
    }
    // Known names include those already being tracked, so repeated writes to a growing file don't
    // restart its wait.
    if (found->known.contains(name))
        return;
    // A refused name isn't made known. When "a.pdf.part" is renamed to "a.pdf", the new name is
    // considered in its own right.
    if (ArrivalFilter::isCandidate(path, folder)) {
        found->known.insert(name);
        m_tracker.begin(path, *size, now());
    }
}

void ArrivalWatcher::scheduleChecksIfNeeded()
{
    // Keeps one check waiting at a time, and lets the checks end once nothing is tracked.
    if (m_checkScheduled || m_tracker.isEmpty())
        return;
    m_checkScheduled = true;
    const quint64 run = m_run;
    m_clock.callAfter(m_timing.checkInterval, this, [this, run] {
        if (run != m_run)
            return;
        // Cleared before scheduling again, or the call below would return at once and the checks
        // would stop.
        m_checkScheduled = false;
        checkPending();
        scheduleChecksIfNeeded();
    });
}

void ArrivalWatcher::checkPending()
{
    const double time = now();
    for (const QString &path : m_tracker.paths()) {
        const std::optional<qint64> size = sizeAt(path);
        // A partial download beside the file marks it as busy, even if its own size has stopped
        // changing.
        const bool busy = size && ArrivalFilter::hasPartialSibling(path);
        const StabilityTracker::Status status = m_tracker.update(path, size, busy, time);
        const QString folder = parentOf(path);
        const QString name = nameOf(path);
        const auto found = m_watched.find(folder);
        switch (status) {
        case StabilityTracker::Status::waiting:
            break;
        case StabilityTracker::Status::expired:
            // Its name stays known: it is never followed again while it stays.
            qCInfo(lcShelf, "Gave up waiting for %s to finish", qUtf8Printable(name));
            break;
        case StabilityTracker::Status::gone:
            // Forgotten, so that its return is treated as a new arrival.
            if (found != m_watched.end())
                found->known.remove(name);
            break;
        case StabilityTracker::Status::stable:
            if (found != m_watched.end()) {
                // The tracked path is the real one, but the file is reported under the folder as
                // it was given: with "/in" linking to "/mnt/in", "/mnt/in/a.pdf" becomes
                // "/in/a.pdf". The name stays known, so later writes don't report it again.
                const QString base = found->path.endsWith(QLatin1Char('/')) ? found->path : found->path + QLatin1Char('/');
                enqueue(QUrl::fromLocalFile(base + name), found->id);
            }
            break;
        }
    }
}

// Gathers settled files by folder id. With a window of 2 s, files settling at 0 s and 1 s go out
// together at 2 s, and one at 3 s opens the next batch.
void ArrivalWatcher::enqueue(const QUrl &url, const QUuid &id)
{
    m_pending[id].append(url);
    if (m_batchOpen.contains(id))
        return;
    // The batch closes one window after its first settled file; files that settle meanwhile
    // join it.
    m_batchOpen.insert(id);
    const quint64 run = m_run;
    m_clock.callAfter(m_timing.batchWindow, this, [this, run, id] {
        if (run == m_run)
            flush(id);
    });
}

void ArrivalWatcher::flush(const QUuid &id)
{
    // Batch and files are taken out before the handler runs, so that a file settling later opens a
    // new batch.
    m_batchOpen.remove(id);
    const QList<QUrl> files = m_pending.take(id);
    if (!files.isEmpty() && m_handler)
        m_handler(id, files);
}
