#pragma once

#include "platform/core/WorkerPool.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

// The decoded pictures of image clips, for the rows' thumbnails and the preview pane. A picture
// is decoded off the GUI thread, scaled down to fit the box it was asked for, and kept under its
// file and box until the kept pictures pass the byte limit, when the least recently used go. A
// clip's picture file is named after the clip, so a path never comes to name another picture.
// The decoding runs on the I/O executor given; a decode that has not begun when the cache goes
// is skipped.
class ClipImageCache : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype defaultByteLimit = qsizetype(64) * 1024 * 1024;

    // Decodes on `io`, which outlives the cache.
    explicit ClipImageCache(WorkerPool &io, qsizetype byteLimit = defaultByteLimit, QObject *parent = nullptr);
    ~ClipImageCache() override;

    // The picture at `path` fitted into `box` device pixels (an empty box keeps its own size),
    // when it was decoded; otherwise starts decoding it (once for concurrent requests) and gives
    // none; imageReady() follows when it could be read. A file that can't be read is tried again
    // on the next request.
    std::optional<QImage> image(const QString &path, const QSize &box);

    int pendingCount() const { return int(m_pending.size()); }
    // What the kept pictures weigh, in bytes (rounded up to kilobytes each).
    qsizetype keptBytes() const { return m_cache.totalCost() * 1024; }

Q_SIGNALS:
    void imageReady(const QString &path, const QSize &box);

private:
    static QString keyOf(const QString &path, const QSize &box);

    QCache<QString, QImage> m_cache;
    QSet<QString> m_pending;
    WorkerPool &m_io;
    // Set when the cache goes, for the decodes still queued.
    const std::shared_ptr<std::atomic_bool> m_gone = std::make_shared<std::atomic_bool>(false);
};
