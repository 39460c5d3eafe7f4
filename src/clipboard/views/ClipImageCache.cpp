#include "clipboard/views/ClipImageCache.h"

#include <QFutureWatcher>
#include <QImageReader>

ClipImageCache::ClipImageCache(WorkerPool &io, qsizetype byteLimit, QObject *parent)
    : QObject(parent), m_cache(qMax<qsizetype>(1, byteLimit / 1024)), m_io(io)
{
}

ClipImageCache::~ClipImageCache()
{
    *m_gone = true;
}

QString ClipImageCache::keyOf(const QString &path, const QSize &box)
{
    return QStringLiteral("%1x%2:%3").arg(box.width()).arg(box.height()).arg(path);
}

std::optional<QImage> ClipImageCache::image(const QString &path, const QSize &box)
{
    const QString key = keyOf(path, box);
    if (const QImage *kept = m_cache.object(key))
        return *kept;
    if (path.isEmpty() || m_pending.contains(key))
        return std::nullopt;
    m_pending.insert(key);
    QFuture<QImage> decoded = m_io.run([path, box, gone = m_gone] {
        if (*gone)
            return QImage(); // nobody is waiting for it any more
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (box.isValid() && !box.isEmpty() && size.isValid()
            && (size.width() > box.width() || size.height() > box.height()))
            reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
        return reader.read();
    });
    // A watcher of the cache's own, which goes with it: the executor outlives the cache, so a
    // decode may end after it is gone. It also reports a cancelled decode (the executor
    // stopping).
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key, path, box] {
        watcher->deleteLater();
        m_pending.remove(key);
        const QFuture<QImage> done = watcher->future();
        if (done.isCanceled() || done.resultCount() == 0)
            return;
        const QImage image = done.result();
        if (image.isNull())
            return;
        m_cache.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
        Q_EMIT imageReady(path, box);
    });
    watcher->setFuture(decoded);
    return std::nullopt;
}
