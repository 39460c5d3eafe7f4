#include "preview/ThumbnailService.h"

#include "platform/core/FileTimes.h"
#include "platform/desktop/FileIcons.h"

#include <QCoro/QCoroFuture>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPromise>
#include <QScreen>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Whole points of a finite size within range; anything else counts as 0.
qint64 truncated(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
        return 0;
    return qint64(value);
}

QString shortestDecimal(double value)
{
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = error == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString::number(value, 'f', 6);
    if (!text.contains(u'.') && std::isfinite(value))
        text += QStringLiteral(".0");
    return text;
}

qreal screenScale()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 2.0;
}

} // namespace

ThumbnailService::ThumbnailService(WorkerPool &pool, QObject *parent)
    : ThumbnailService(pool, ThumbnailGenerator::generate, parent)
{ }

ThumbnailService::ThumbnailService(WorkerPool &pool, Generator generator, QObject *parent)
    : QObject(parent), m_generator(std::move(generator)), m_pool(pool)
{ }

ThumbnailService::~ThumbnailService()
{
    // The generations' watchers, children of the service, go with it and take their requesters'
    // promises with them, unfulfilled: the requesters get none. A generation still running (a
    // file that never reads) ends on the pool when it does; it uses nothing of the service.
    m_waiters.clear();
}

QString ThumbnailService::cacheKey(const QUuid &fileId, qint64 byteSize, double modifiedAt, const QSizeF &size)
{
    const double since1970 = modifiedAt + double(FileTimes::kReferenceOffsetSeconds);
    return fileId.toString(QUuid::WithoutBraces).toUpper() + u'-' + QString::number(byteSize) + u'-'
        + shortestDecimal(since1970) + u'-' + QString::number(truncated(size.width())) + u'x'
        + QString::number(truncated(size.height()));
}

QCoro::Task<std::optional<QImage>> ThumbnailService::image(QString path, QSizeF size, QUuid fileId, qint64 byteSize,
                                                           double modifiedAt)
{
    const QString key = cacheKey(fileId, byteSize, modifiedAt, size);
    if (const auto cached = m_cache.constFind(key); cached != m_cache.cend())
        co_return *cached;

    QFuture<std::optional<QImage>> pending;
    if (const auto running = m_inflight.constFind(key); running != m_inflight.cend()) {
        pending = *running;
    } else {
        const qreal scale = screenScale();
        const QSize box(std::max<qint64>(1, qint64(std::ceil(std::max(0.0, size.width()) * scale))),
                        std::max<qint64>(1, qint64(std::ceil(std::max(0.0, size.height()) * scale))));
        pending = startGeneration(key, path, box, scale);
    }
    // Only the future is touched after this point: the service may be gone by then.
    co_await QFuture<void>(pending);
    if (pending.isCanceled() || pending.resultCount() == 0)
        co_return std::nullopt;
    co_return pending.result();
}

QFuture<std::optional<QImage>> ThumbnailService::startGeneration(const QString &key, const QString &path,
                                                                 const QSize &box, qreal scale)
{
    auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
    promise->start();
    QFuture<std::optional<QImage>> future = promise->future();
    m_inflight.insert(key, future);

    withSlot([this, key, path, box, scale, promise] {
        // The watcher is the service's: a generation that ends after the service went finds it
        // gone and delivers nothing.
        auto *generation = new QFutureWatcher<ThumbnailGenerator::Result>(this);
        connect(generation, &QFutureWatcherBase::finished, this, [this, generation, key, box, scale, promise] {
            generation->deleteLater();
            // Nothing when the pool shut down before the generation ended.
            const QFuture<ThumbnailGenerator::Result> made = generation->future();
            const ThumbnailGenerator::Result result =
                made.isCanceled() || made.resultCount() == 0 ? ThumbnailGenerator::Result{} : made.result();
            std::optional<QImage> image;
            if (!result.image.isNull()) {
                image = result.image;
            } else if (!result.iconType.isEmpty()) {
                // Icons are drawn here, on the GUI thread.
                const QImage icon = FileIcons::icon(result.iconType).pixmap(box).toImage();
                if (!icon.isNull())
                    image = icon;
            }
            if (image)
                image->setDevicePixelRatio(scale);

            releaseSlot();
            m_inflight.remove(key);
            if (image) {
                if (const auto kept = m_cache.constFind(key); kept != m_cache.cend())
                    m_cacheBytes -= kept->sizeInBytes();
                m_cache.insert(key, *image);
                m_cacheBytes += image->sizeInBytes();
                if (m_cache.size() > cacheLimit || m_cacheBytes > cacheByteLimit)
                    clear();
            }
            promise->addResult(image);
            promise->finish();
        });
        generation->setFuture(m_pool.run([generator = m_generator, path, box, scale] {
            try {
                ThumbnailGenerator::Result result = generator(path, box);
                // Set here, where the picture has no other owner: later it would be copied.
                result.image.setDevicePixelRatio(scale);
                return result;
            } catch (...) {
                return ThumbnailGenerator::Result{};
            }
        }));
    });
    return future;
}

void ThumbnailService::withSlot(std::function<void()> operation)
{
    if (m_running >= maxConcurrent) {
        m_waiters.push_back(std::move(operation));
        return;
    }
    ++m_running;
    operation();
}

void ThumbnailService::releaseSlot()
{
    --m_running;
    if (m_waiters.empty())
        return;
    // The oldest waiter tries again on the next turn of the event loop; a request that
    // arrives meanwhile may take the slot first, and the waiter then queues again.
    std::function<void()> next = std::move(m_waiters.front());
    m_waiters.pop_front();
    QMetaObject::invokeMethod(
        this, [this, next = std::move(next)]() mutable { withSlot(std::move(next)); }, Qt::QueuedConnection);
}

void ThumbnailService::invalidate(const QUuid &fileId)
{
    const QString prefix = fileId.toString(QUuid::WithoutBraces).toUpper();
    m_cache.removeIf([&](const QHash<QString, QImage>::iterator &entry) {
        if (!entry.key().startsWith(prefix))
            return false;
        m_cacheBytes -= entry.value().sizeInBytes();
        return true;
    });
}

void ThumbnailService::clear()
{
    m_cache.clear();
    m_cacheBytes = 0;
    Q_EMIT cleared();
}
