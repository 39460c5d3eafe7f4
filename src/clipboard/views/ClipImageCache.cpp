#include "clipboard/views/ClipImageCache.h"

#include <QImageReader>
#include <QPointer>

ClipImageCache::ClipImageCache(qsizetype byteLimit, QObject *parent)
    : QObject(parent), m_cache(qMax<qsizetype>(1, byteLimit / 1024)), m_pool(2)
{
}

ClipImageCache::~ClipImageCache() = default;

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
    QFuture<QImage> decoded = m_pool.run([path, box] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (box.isValid() && !box.isEmpty() && size.isValid()
            && (size.width() > box.width() || size.height() > box.height()))
            reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
        return reader.read();
    });
    // The continuation takes the future itself, so a cancelled decode (the pool stopping) ends
    // here too; chaining anything with a context after it would run once this cache is gone.
    const QPointer<ClipImageCache> self(this);
    decoded.then(this, [self, key, path, box](const QFuture<QImage> &done) {
        if (!self)
            return;
        self->m_pending.remove(key);
        if (done.isCanceled() || done.resultCount() == 0)
            return;
        const QImage image = done.result();
        if (image.isNull())
            return;
        self->m_cache.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
        Q_EMIT self->imageReady(path, box);
    });
    return std::nullopt;
}
