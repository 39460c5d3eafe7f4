#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <optional>

#include "platform/core/WorkerPool.h"
#include "preview/ThumbnailGenerator.h"

// The small pictures of files for the grid, the inspector and the dashboard. Finished images
// are kept in memory under a key that changes with the file's size and date; concurrent
// requests for the same key share one generation, and at most four generations run at a
// time while the others wait, oldest first. The kept pictures are all forgotten at once when
// they grow past 400, or past what 400 pictures of 360 points square take at one pixel per
// point (on a high-density screen each picture takes four times as much). Nothing is stored
// on disk.
//
// Lives on the GUI thread: its state is touched only there, and generations run on the pool
// handed in, where they produce QImage only. The app hands in its I/O executor: a generation
// mostly waits on reading its file, which may be slow or never answer (a stalled network
// mount), and a stuck read there takes one of many threads rather than a core's; the service
// itself keeps at most four running. A file whose type has no renderer gets its type's icon,
// drawn here on the GUI thread.
class ThumbnailService : public QObject
{
    Q_OBJECT

public:
    // Makes the picture of a file at a size in pixels; runs on a worker thread.
    using Generator = std::function<ThumbnailGenerator::Result(const QString &path, const QSize &box)>;

    static constexpr int maxConcurrent = 4;
    static constexpr int cacheLimit = 400;
    static constexpr qsizetype cacheByteLimit = qsizetype(cacheLimit) * 360 * 360 * 4;

    // `pool` outlives the service.
    explicit ThumbnailService(WorkerPool &pool, QObject *parent = nullptr);
    ThumbnailService(WorkerPool &pool, Generator generator, QObject *parent = nullptr);
    // Returns at once: generations under way end on the pool unwaited, using nothing of the
    // service, and deliver nothing; their requesters, and those still waiting for a slot, get
    // none.
    ~ThumbnailService() override;

    // The picture of the file at path for a size in points (scaled by the primary screen's
    // pixel ratio, 2.0 without a screen), or none when none can be made. fileId, byteSize and
    // modifiedAt (seconds since 2001) make up the cache key. A failure is not kept, so the next
    // request tries again; a generation runs to its end even when every requester has gone.
    QCoro::Task<std::optional<QImage>> image(QString path, QSizeF size, QUuid fileId, qint64 byteSize,
                                             double modifiedAt);

    // Forgets every kept picture of the file.
    void invalidate(const QUuid &fileId);
    // Forgets every kept picture; generations under way still keep theirs when they end.
    // Emits cleared(), so that whoever keeps pictures it handed out drops them too.
    void clear();

    // The key of a request: upper-case UUID, byte size, modification date in seconds since
    // 1970 (the shortest text that reads back as the same double, always with a fraction) and
    // the size truncated to whole points: "<UUID>-<bytes>-<seconds>-<w>x<h>".
    static QString cacheKey(const QUuid &fileId, qint64 byteSize, double modifiedAt, const QSizeF &size);

    int runningCount() const { return m_running; }
    int cachedCount() const { return int(m_cache.size()); }
    int waitingCount() const { return int(m_waiters.size()); }

Q_SIGNALS:
    // Every kept picture was forgotten: pictures made before are stale.
    void cleared();

private:
    QFuture<std::optional<QImage>> startGeneration(const QString &key, const QString &path, const QSize &box,
                                                   qreal scale);
    // Runs the operation once one of the slots is free; the operation hands its slot back with
    // releaseSlot() when its generation has ended.
    void withSlot(std::function<void()> operation);
    void releaseSlot();

    Generator m_generator;
    QHash<QString, QImage> m_cache;
    qsizetype m_cacheBytes = 0; // the pictures' bytes in m_cache
    QHash<QString, QFuture<std::optional<QImage>>> m_inflight;
    int m_running = 0;
    std::deque<std::function<void()>> m_waiters;
    WorkerPool &m_pool;
};
