#pragma once

#include "platform/fs/FolderEventStream.h"
#include "shelf/feeds/StabilityTracker.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <utility>

class Clock;

// Tells when new files have finished arriving in watched folders. It follows the new direct
// children of each folder that are not hidden, lock or partial-download files, until a child's
// size has stayed the same for a while with no partial download beside it, and reports the
// settled children of each folder as one batch collected over a short window. What was in a
// folder when watching began is never reported, nor is anything once reported. Idle (no
// timer runs) while nothing arrives. GUI thread only.
//
// The folders are listed on pool threads, so that large ones never hold up the GUI thread;
// events that come meanwhile wait for the listings, and a child created or moved in since
// watching began counts as new even when a listing already shows it.
class ArrivalWatcher : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        std::chrono::milliseconds stableFor{1000};
        std::chrono::milliseconds checkInterval{500};
        std::chrono::milliseconds batchWindow{1500};
        std::chrono::milliseconds giveUpAfter{600'000};
    };
    struct Folder
    {
        QUuid id;
        QString path;
    };
    // A folder's settled files, by the folder's path as it was given.
    using Handler = std::function<void(const QUuid &folderId, const QList<QUrl> &files)>;

    // The stream and the clock outlive the watcher.
    ArrivalWatcher(FolderEventStream &stream, Clock &clock, Timing timing, QObject *parent = nullptr);
    ArrivalWatcher(FolderEventStream &stream, Clock &clock, QObject *parent = nullptr)
        : ArrivalWatcher(stream, clock, Timing{}, parent)
    { }
    ~ArrivalWatcher() override;

    // Watches these folders in place of everything before.
    void watch(const QList<Folder> &folders, Handler onArrival);
    // Stops watching and forgets everything.
    void stop();

    // The key of a folder: its real path, or its clean absolute path when that fails.
    static QString canonicalPath(const QString &path);

    // Files followed now (for tests and diagnostics).
    qsizetype followedCount() const { return m_tracker.paths().size(); }
    // True while the folders of the last watch() are still being listed.
    bool isListing() const { return m_listingsLeft > 0; }

private:
    struct Watched
    {
        QUuid id;
        QString path;
        QSet<QString> known;
    };

    void listed(const QString &folder, QSet<QString> names);
    void handle(const QList<FolderEventStream::Event> &events);
    void rescan(const QString &path);
    void consider(const QString &path);
    void scheduleChecksIfNeeded();
    void checkPending();
    void enqueue(const QUrl &url, const QUuid &id);
    void flush(const QUuid &id);
    double now() const;

    FolderEventStream &m_stream;
    Clock &m_clock;
    Timing m_timing;
    StabilityTracker m_tracker;
    QHash<QString, Watched> m_watched; // by canonical path
    QHash<QUuid, QList<QUrl>> m_pending;
    QSet<QUuid> m_batchOpen;
    qsizetype m_listingsLeft = 0;
    QList<FolderEventStream::Event> m_early; // events that came while listing
    bool m_checkScheduled = false;
    quint64 m_run = 0; // timers of an earlier watch are stale
    Handler m_handler;
};
