#include "shelf/export/ShelfExportService.h"

#include "platform/core/PathRules.h"
#include "platform/core/Paths.h"
#include "platform/core/UserFile.h"
#include "platform/core/WorkerPool.h"
#include "preview/BoundedImage.h"
#include "preview/HeifImage.h"
#include "shelf/export/FileCopy.h"
#include "shelf/export/GifEncoder.h"
#include "shelf/export/HeicEncoder.h"
#include "shelf/export/ShelfExportEngine.h"
#include "shelf/model/ShelfExportError.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>
#include <QUuid>

#include <libheif/heif.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace ShelfExportService {

using Kind = ShelfExportError::Kind;

struct Failure
{
    Kind kind = Kind::unreadable;
    QString name;
};

// What the probe and the encoder made of one file, handed from the pool to the GUI thread.
struct Work
{
    enum class Outcome { skipped, failed, nonImage, passthrough, encoded };

    Outcome outcome = Outcome::skipped;
    Failure failure;
    std::optional<qint64> originalBytes; // none for a folder
    QByteArray bytes;                    // encoded images only
    QSize pixelSize;                     // as displayed
    QString extension;                   // of the output
};

namespace {

const QString kJpeg = QStringLiteral("image/jpeg");
const QString kPng = QStringLiteral("image/png");
const QString kHeic = QStringLiteral("image/heic");
const QString kGif = QStringLiteral("image/gif");

// How one image will be converted.
struct ImagePlan
{
    QString type;          // output MIME type
    QString fileExtension; // output extension
    double quality = 1.0;
    int targetMaxPixel = 0;
    QSize sourceSize; // as displayed
    bool passthrough = false;
    bool heif = false;
    QSize rawSize; // as stored, before orientation
};

// Qt's format names for what the probe reads as images: raster formats only (drawings and
// text-based bitmaps are documents here).
QString mimeForFormat(const QByteArray &format)
{
    static const QHash<QByteArray, QString> known{
        {"jpeg", kJpeg},
        {"jpg", kJpeg},
        {"png", kPng},
        {"gif", kGif},
        {"tiff", QStringLiteral("image/tiff")},
        {"tif", QStringLiteral("image/tiff")},
        {"webp", QStringLiteral("image/webp")},
        {"bmp", QStringLiteral("image/bmp")},
        {"ico", QStringLiteral("image/vnd.microsoft.icon")},
        {"cur", QStringLiteral("image/vnd.microsoft.icon")},
        {"icns", QStringLiteral("image/x-icns")},
        {"tga", QStringLiteral("image/x-tga")},
        {"wbmp", QStringLiteral("image/vnd.wap.wbmp")},
        {"jp2", QStringLiteral("image/jp2")},
        {"pbm", QStringLiteral("image/x-portable-bitmap")},
        {"pgm", QStringLiteral("image/x-portable-graymap")},
        {"ppm", QStringLiteral("image/x-portable-pixmap")},
    };
    return known.value(format.toLower());
}

QString extensionForType(const QString &type)
{
    static const QHash<QString, QString> known{
        {kPng, QStringLiteral("png")},
        {kHeic, QStringLiteral("heic")},
        {kGif, QStringLiteral("gif")},
        {QStringLiteral("image/tiff"), QStringLiteral("tiff")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")},
        {QStringLiteral("image/bmp"), QStringLiteral("bmp")},
    };
    if (type == kJpeg)
        return QStringLiteral("jpg");
    if (const auto it = known.constFind(type); it != known.cend())
        return *it;
    const QString suffix = QMimeDatabase().mimeTypeForName(type).preferredSuffix();
    return suffix.isEmpty() ? QStringLiteral("jpg") : suffix;
}

// The types the encoder can write: Qt's writers, GIF and HEIC.
bool isWritable(const QString &type)
{
    if (type == kHeic)
        return HeicEncoder::isAvailable();
    if (type == kGif)
        return true;
    static const QList<QByteArray> writable = QImageWriter::supportedMimeTypes();
    return writable.contains(type.toLatin1());
}

bool isHeif(QIODevice &device)
{
    if (!device.seek(0))
        return false;
    const QByteArray head = device.read(64);
    const heif_filetype_result kind =
        heif_check_filetype(reinterpret_cast<const uint8_t *>(head.constData()), static_cast<int>(head.size()));
    return kind == heif_filetype_yes_supported;
}

// The image probe: a plan, none for a file that isn't an image, or a failure.
std::optional<ImagePlan> imagePlan(const QString &path, const ExportPreset &preset)
{
    const QString name = PathRules::lastComponent(path);
    if (QFileInfo(path).isDir())
        return std::nullopt;
    // Only a regular file is probed: a FIFO or device is unreadable, never waited on.
    const std::unique_ptr<QFile> file = UserFile::open(path);
    if (!file)
        throw ShelfExportError(Kind::unreadable, name);
    ImagePlan plan;
    QString sourceType;
    QSize size;
    bool rotated = false;
    QImageReader reader(file.get());
    reader.setDecideFormatFromContent(true);
    if (reader.canRead() && !mimeForFormat(reader.format()).isEmpty()) {
        sourceType = mimeForFormat(reader.format());
        size = reader.size();
        rotated = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    } else if (isHeif(*file)) {
        plan.heif = true;
        sourceType = kHeic;
        const std::optional<QSize> displayed = HeifImage::declaredSize(*file);
        if (!displayed)
            throw ShelfExportError(Kind::unreadable, name);
        size = *displayed;
    } else {
        return std::nullopt;
    }
    // An image declaring more pixels than any decode may hold is refused before it is read.
    if (!size.isValid() || !BoundedImage::allows(size, true))
        throw ShelfExportError(Kind::unreadable, name);

    const int longest = std::max(size.width(), size.height());
    const int target = targetLongestSide(size.width(), size.height(), preset.maxPixel);
    plan.rawSize = size;
    plan.sourceSize = rotated ? size.transposed() : size;
    switch (preset.format) {
    case ShelfImageFormat::jpeg:
        plan.type = kJpeg;
        break;
    case ShelfImageFormat::png:
        plan.type = kPng;
        break;
    case ShelfImageFormat::heic:
        plan.type = kHeic;
        break;
    case ShelfImageFormat::original:
        plan.type = isWritable(sourceType) ? sourceType : kJpeg;
        break;
    }
    plan.passthrough = preset.format == ShelfImageFormat::original && target == longest;
    plan.fileExtension = extensionForType(plan.type);
    plan.quality = preset.quality;
    plan.targetMaxPixel = target;
    return plan;
}

// The pixels alone: text chunks and other metadata of the source are left behind.
QImage withoutMetadata(const QImage &image)
{
    QImage source = image;
    if (source.format() == QImage::Format_Indexed8 || source.format() == QImage::Format_Mono
        || source.format() == QImage::Format_MonoLSB)
        source = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QImage clean(source.size(), source.format());
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(clean.scanLine(y), source.constScanLine(y), static_cast<size_t>(source.bytesPerLine()));
    clean.setColorSpace(source.colorSpace());
    return clean;
}

// Encodes the image at its target size; the bytes and the made image's size. Once `stopping` is
// set, gives up as cannotWrite before the next stage (an encoder is not cut off mid-write: Qt's
// writers leak what they hold when their library gives up).
std::pair<QByteArray, QSize> encode(const QString &path, const ImagePlan &plan, const std::atomic_bool &stopping)
{
    const QString name = PathRules::lastComponent(path);
    if (stopping.load())
        throw ShelfExportError(Kind::cannotWrite, name);
    QImage image;
    if (plan.heif) {
        const std::optional<QImage> read = HeifImage::read(path, plan.targetMaxPixel);
        if (!read)
            throw ShelfExportError(Kind::unreadable, name);
        image = *read;
    } else {
        const std::unique_ptr<QFile> file = UserFile::open(path);
        if (!file)
            throw ShelfExportError(Kind::unreadable, name);
        // Decoded scaled where the format can, and refused when it would take more memory
        // than one decode may hold.
        const int longest = std::max(plan.rawSize.width(), plan.rawSize.height());
        const QSize box = plan.targetMaxPixel < longest ? QSize(plan.targetMaxPixel, plan.targetMaxPixel) : QSize();
        std::optional<QImage> read = BoundedImage::read(*file, box);
        if (!read || read->isNull())
            throw ShelfExportError(Kind::unreadable, name);
        image = std::move(*read);
    }
    if (stopping.load())
        throw ShelfExportError(Kind::cannotWrite, name);
    image = withoutMetadata(image);

    QByteArray bytes;
    if (plan.type == kHeic) {
        const std::optional<QByteArray> heic = HeicEncoder::encode(image, plan.quality);
        if (!heic)
            throw ShelfExportError(Kind::cannotEncode, name);
        bytes = *heic;
    } else if (plan.type == kGif) {
        const std::optional<QByteArray> gif = GifEncoder::encode(image);
        if (!gif)
            throw ShelfExportError(Kind::cannotEncode, name);
        bytes = *gif;
    } else {
        const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(plan.type.toLatin1());
        if (formats.isEmpty())
            throw ShelfExportError(Kind::cannotEncode, name);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, formats.first());
        if (plan.type != kPng)
            writer.setQuality(int(std::lround(plan.quality * 100)));
        if (plan.type == kJpeg && image.hasAlphaChannel())
            image = image.convertToFormat(QImage::Format_RGB32);
        if (!writer.write(image))
            throw ShelfExportError(Kind::cannotEncode, name);
    }
    if (bytes.isEmpty())
        throw ShelfExportError(Kind::cannotEncode, name);
    return {bytes, image.size()};
}

// Stat, probe and encode, on the pool. Never throws.
Work work(const QString &path, const ExportPreset &preset, const std::shared_ptr<std::atomic_bool> &cancelled,
          const std::atomic_bool &stopping)
{
    Work result;
    if (cancelled && cancelled->load())
        return result;
    const QString name = PathRules::lastComponent(path);
    try {
        const QFileInfo info(path);
        if (info.exists() && !info.isDir())
            result.originalBytes = info.size();
        const std::optional<ImagePlan> plan = imagePlan(path, preset);
        if (!plan) {
            result.outcome = Work::Outcome::nonImage;
            result.extension = PathRules::pathExtension(path);
            return result;
        }
        if (plan->passthrough) {
            result.outcome = Work::Outcome::passthrough;
            result.pixelSize = plan->sourceSize;
            result.extension = PathRules::pathExtension(path);
            return result;
        }
        auto [bytes, size] = encode(path, *plan, stopping);
        result.outcome = Work::Outcome::encoded;
        result.bytes = std::move(bytes);
        result.pixelSize = size;
        result.extension = plan->fileExtension;
    } catch (const ShelfExportError &error) {
        result.outcome = Work::Outcome::failed;
        result.failure = {error.kind(), error.name()};
    } catch (const std::exception &) {
        result.outcome = Work::Outcome::failed;
        result.failure = {Kind::cannotEncode, name};
    }
    return result;
}

} // namespace

// Runs the image work on Qt's global pool, on at most `limit` of its threads at a time; the
// other jobs wait here, not in the pool's queue.
//
// Qt splits a large scaling, conversion or fill over the global pool and waits for the parts,
// unless it already runs on one of that pool's threads; the GUI thread's painting is split the
// same way. Image work on a pool of its own would queue hundreds of parts ahead of the GUI
// thread's, which would then wait for all of them. Here each job does its own parts, and half of
// the global pool stays free, with nothing queued before the GUI thread's parts.
class ImageQueue
{
public:
    explicit ImageQueue(int limit) : m_state(std::make_shared<State>()) { m_state->limit = std::max(1, limit); }

    // Takes no job from now on and drops those waiting, whose futures are cancelled; the jobs
    // running go on (they end at the engine's `stopping`).
    void close()
    {
        std::deque<std::function<void()>> dropped;
        {
            QMutexLocker lock(&m_state->mutex);
            m_state->closed = true;
            dropped.swap(m_state->waiting);
        }
        // A promise destroyed unfinished cancels its future.
    }

    template <typename Job>
    auto run(Job job) -> QFuture<std::invoke_result_t<Job &>>
    {
        using Result = std::invoke_result_t<Job &>;
        auto promise = std::make_shared<QPromise<Result>>();
        promise->start();
        QFuture<Result> future = promise->future();
        enqueue([promise, job = std::move(job)]() mutable {
            promise->addResult(job());
            promise->finish();
        });
        return future;
    }

private:
    // Shared with the threads that run the jobs, which may outlast the queue at exit.
    struct State
    {
        QMutex mutex;
        std::deque<std::function<void()>> waiting;
        int running = 0;
        int limit = 1;
        bool closed = false;
    };

    void enqueue(std::function<void()> job)
    {
        {
            QMutexLocker lock(&m_state->mutex);
            if (m_state->closed)
                return; // dropped: its future is cancelled
            m_state->waiting.push_back(std::move(job));
            if (m_state->running >= m_state->limit)
                return;
            ++m_state->running;
        }
        QThreadPool::globalInstance()->start([state = m_state] { drain(*state); });
    }

    // Runs waiting jobs on the calling thread until none is left.
    static void drain(State &state)
    {
        for (;;) {
            std::function<void()> job;
            {
                QMutexLocker lock(&state.mutex);
                if (state.waiting.empty() || state.closed) {
                    --state.running;
                    return;
                }
                job = std::move(state.waiting.front());
                state.waiting.pop_front();
            }
            job();
        }
    }

    std::shared_ptr<State> m_state;
};

// Hands `value` to the pool to be destroyed there. An encoded image is megabytes, and giving
// back many of them (an estimate settled, encodings over the budget, the engine ending) would
// hold the GUI thread; the last reference taken off the GUI thread frees them on a worker.
namespace {

template <typename T>
void releaseOn(WorkerPool &pool, T value)
{
    pool.run([value = std::move(value)] { });
}

} // namespace

// Encodings shared between estimates and exports of the same file under the same preset, so
// that an export after its estimates writes bytes already made. Touched on the GUI thread only,
// but for the keys, which are read off it. The bytes it lets go of are freed on `files`.
class Encodings
{
public:
    explicit Encodings(WorkerPool &files) : m_files(files) { }

    // The key of the file under the preset. It holds the file's size and date, so that an edited
    // file is encoded again; they are read on the files pool, since a file on a slow or hung
    // mount could hold the GUI thread, and a busy encoding pool the request.
    static QFuture<QString> key(WorkerPool &files, const QString &path, const ExportPreset &preset)
    {
        return files.run([path, preset] { return keyFor(path, preset); });
    }

    QFuture<Work> get(const QString &key, const QString &path, const ExportPreset &preset,
                      const std::shared_ptr<std::atomic_bool> &cancelled)
    {
        if (const auto it = m_futures.constFind(key); it != m_futures.cend())
            return *it;
        QFuture<Work> future = m_images.run(
            [path, preset, cancelled, stopping = m_stopping] { return work(path, preset, cancelled, *stopping); });
        m_futures.insert(key, future);
        m_order.append(key);
        return future;
    }

    // Ends the image work: nothing waiting runs, what runs gives up before its next stage, and
    // the kept bytes go.
    bool stopped() const { return m_stopping->load(); }

    void shutDown()
    {
        m_stopping->store(true);
        m_images.close();
        releaseOn(m_files, std::exchange(m_futures, {}));
        m_order.clear();
        m_sizes.clear();
        m_total = 0;
    }

    // Called with a finished result: keeps encoded bytes within the budget, forgets the rest.
    void settle(const QString &key, const Work &result)
    {
        if (result.outcome != Work::Outcome::encoded) {
            forget(key);
            return;
        }
        if (!m_sizes.contains(key)) {
            m_sizes.insert(key, result.bytes.size());
            m_total += result.bytes.size();
        }
        while (m_total > kBudget && !m_order.isEmpty() && m_order.first() != key)
            forget(m_order.first());
    }

private:
    static constexpr qint64 kBudget = 256 * 1024 * 1024;

    static QString keyFor(const QString &path, const ExportPreset &preset)
    {
        const QFileInfo info(path);
        return QStringLiteral("%1\n%2\n%3\n%4\n%5\n%6")
            .arg(path)
            .arg(info.size())
            .arg(info.lastModified().toMSecsSinceEpoch())
            .arg(preset.maxPixel.value_or(0))
            .arg(caseName(preset.format))
            .arg(preset.quality, 0, 'g', 17);
    }

    void forget(const QString &key)
    {
        if (const auto it = m_futures.constFind(key); it != m_futures.cend())
            releaseOn(m_files, m_futures.take(key));
        m_order.removeOne(key);
        m_total -= m_sizes.take(key);
    }

    WorkerPool &m_files;
    QHash<QString, QFuture<Work>> m_futures;
    QStringList m_order;
    QHash<QString, qint64> m_sizes;
    qint64 m_total = 0;
    // Shared with the jobs, which may outlast the engine at exit.
    std::shared_ptr<std::atomic_bool> m_stopping = std::make_shared<std::atomic_bool>(false);
    ImageQueue m_images{imageThreads(QThread::idealThreadCount())};
};

namespace {

// The finished work for the file, run again when a cancelled estimate had left it undone.
// The work on a file that a pool dropped (it shuts down).
Work dropped(const QString &path)
{
    Work result;
    result.outcome = Work::Outcome::failed;
    result.failure = {Kind::cannotWrite, PathRules::lastComponent(path)};
    return result;
}

// The work of the future once it has finished, or dropped.
QCoro::Task<Work> settled(QFuture<Work> future, QString path)
{
    co_await QFuture<void>(future);
    if (future.isCanceled() || future.resultCount() == 0)
        co_return dropped(path);
    co_return future.result();
}

// The work on the file. The engine may go while the work waits: its encodings stay with the
// coroutine, and a run that wakes after the engine shut down ends as dropped, touching nothing
// else of it.
QCoro::Task<Work> finishedWork(ShelfExportEngine &engine, QString path, ExportPreset preset,
                               std::shared_ptr<std::atomic_bool> cancelled)
{
    const std::shared_ptr<Encodings> encodings = engine.encodings();
    QFuture<QString> keying = Encodings::key(engine.files(), path, preset);
    co_await QFuture<void>(keying);
    if (encodings->stopped() || keying.isCanceled() || keying.resultCount() == 0)
        co_return dropped(path);
    const QString key = keying.result();
    Work result = co_await settled(encodings->get(key, path, preset, cancelled), path);
    if (encodings->stopped())
        co_return dropped(path);
    encodings->settle(key, result);
    if (result.outcome == Work::Outcome::skipped && !(cancelled && cancelled->load())) {
        result = co_await settled(encodings->get(key, path, preset, nullptr), path);
        if (encodings->stopped())
            co_return dropped(path);
        encodings->settle(key, result);
    }
    co_return result;
}

ExportEstimate estimateFrom(const Work &result, const QString &path)
{
    if (result.outcome == Work::Outcome::failed)
        throw ShelfExportError(result.failure.kind, result.failure.name);
    if (!result.originalBytes)
        throw ShelfExportError(Kind::unreadable, PathRules::lastComponent(path));
    ExportEstimate estimate;
    estimate.originalBytes = *result.originalBytes;
    estimate.outputExtension = result.extension;
    switch (result.outcome) {
    case Work::Outcome::nonImage:
        estimate.outputBytes = *result.originalBytes;
        break;
    case Work::Outcome::passthrough:
        estimate.outputBytes = *result.originalBytes;
        estimate.outputPixelSize = QSizeF(result.pixelSize);
        estimate.isImage = true;
        break;
    default:
        estimate.outputBytes = result.bytes.size();
        estimate.outputPixelSize = QSizeF(result.pixelSize);
        estimate.isImage = true;
        break;
    }
    return estimate;
}

// Writes the work's output into the folder; the new file's path, or the failure.
std::pair<QString, std::optional<Failure>> writeOutput(const QString &path, const Work &result, const QString &folder)
{
    const QString name = PathRules::lastComponent(path);
    const QString ext = PathRules::pathExtension(name);
    const QString base = ext.isEmpty() ? name : name.chopped(ext.size() + 1);
    if (result.outcome == Work::Outcome::encoded) {
        const QString target = uniqueURL(base, result.extension, folder);
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(result.bytes) != result.bytes.size()
            || !file.flush()) {
            file.remove();
            return {QString(), Failure{Kind::cannotWrite, name}};
        }
        return {target, std::nullopt};
    }
    const QString target = uniqueURL(base, ext, folder);
    if (const std::optional<ShelfExportError> error = FileCopy::copyItem(path, target))
        return {QString(), Failure{error->kind(), error->kind() == Kind::unreadable ? error->name() : name}};
    return {target, std::nullopt};
}

// A file name as an archive entry: control characters, which zip writers refuse, and
// backslashes, which Windows extractors read as folder separators ("..\x"), are dropped; a
// name left empty or made a dot or two dots is replaced, and a name taken by an earlier
// entry of the folder gets the next free " 2", " 3", ... before its extension.
QString entryName(const QString &fileName, QSet<QString> &taken)
{
    QString name;
    name.reserve(fileName.size());
    for (const QChar c : fileName) {
        if (c.category() != QChar::Other_Control && c != QLatin1Char('\\'))
            name.append(c);
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("Untitled");
    const QString ext = PathRules::pathExtension(name);
    const QString base = ext.isEmpty() ? name : name.chopped(ext.size() + 1);
    QString candidate = name;
    for (int i = 2; taken.contains(candidate); ++i) {
        candidate = base + QLatin1Char(' ') + QString::number(i);
        if (!ext.isEmpty())
            candidate += QLatin1Char('.') + ext;
    }
    taken.insert(candidate);
    return candidate;
}

bool addTree(zip_t *archive, const QString &folder, const QString &prefix)
{
    if (zip_dir_add(archive, prefix.toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
        return false;
    // The staging copy followed every link, so the folder holds files and folders only.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    QSet<QString> taken;
    for (const QFileInfo &entry : entries) {
        const QString inside = prefix + QLatin1Char('/') + entryName(entry.fileName(), taken);
        if (entry.isDir()) {
            if (!addTree(archive, entry.filePath(), inside))
                return false;
            continue;
        }
        zip_source_t *source = zip_source_file(archive, QFile::encodeName(entry.filePath()).constData(), 0, -1);
        if (!source)
            return false;
        if (zip_file_add(archive, inside.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return false;
        }
    }
    return true;
}

} // namespace

int imageThreads(int cores)
{
    return std::max(1, std::min(cores / 2, cores - 1));
}

int targetLongestSide(int width, int height, std::optional<int> maxPixel)
{
    const int longest = std::max(width, height);
    const int shortest = std::min(width, height);
    if (!maxPixel || longest <= *maxPixel || shortest <= 0)
        return longest;
    const int floorSide = std::min(*maxPixel / 2, shortest);
    const double scale = std::max(double(*maxPixel) / longest, double(floorSide) / shortest);
    return int(std::min<qint64>(longest, std::llround(longest * scale)));
}

QString uniqueURL(const QString &base, const QString &ext, const QString &folder)
{
    for (int i = 1;; ++i) {
        QString candidate = folder + QLatin1Char('/') + base;
        if (i > 1)
            candidate += QLatin1Char(' ') + QString::number(i);
        if (!ext.isEmpty())
            candidate += QLatin1Char('.') + ext;
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink())
            return candidate;
    }
}

QCoro::Task<ExportEstimate> estimate(ShelfExportEngine &engine, QString path, ExportPreset preset)
{
    QCoro::Task<Work> working = finishedWork(engine, path, preset, nullptr);
    Work result = co_await std::move(working);
    ExportEstimate estimate = estimateFrom(result, path);
    // A failed run holds no bytes, and may have failed because the engine went: only a finished
    // one is handed to the engine's pool to be freed.
    if (result.outcome != Work::Outcome::failed)
        releaseOn(engine.files(), std::move(result));
    co_return estimate;
}

QCoro::Task<std::optional<ExportEstimate>> estimate(ShelfExportEngine &engine, QString path, ExportPreset preset,
                                                    std::shared_ptr<std::atomic_bool> cancelled)
{
    QCoro::Task<Work> working = finishedWork(engine, path, preset, cancelled);
    Work result = co_await std::move(working);
    if (result.outcome == Work::Outcome::skipped)
        co_return std::nullopt;
    ExportEstimate estimate = estimateFrom(result, path);
    // A failed run holds no bytes, and may have failed because the engine went: only a finished
    // one is handed to the engine's pool to be freed.
    if (result.outcome != Work::Outcome::failed)
        releaseOn(engine.files(), std::move(result));
    co_return estimate;
}

QCoro::Task<QString> prepare(ShelfExportEngine &engine, QString path, ExportPreset preset, QString folder)
{
    QCoro::Task<Work> working = finishedWork(engine, path, preset, nullptr);
    Work result = co_await std::move(working);
    // A dropped run (the engine shut down, or went) fails here.
    if (result.outcome == Work::Outcome::failed)
        throw ShelfExportError(result.failure.kind, result.failure.name);
    QFuture<std::pair<QString, std::optional<Failure>>> writing =
        engine.files().run([path, result = std::move(result), folder] { return writeOutput(path, result, folder); });
    co_await QFuture<void>(writing);
    if (writing.isCanceled() || writing.resultCount() == 0)
        throw ShelfExportError(Kind::cannotWrite, PathRules::lastComponent(path));
    const std::pair<QString, std::optional<Failure>> written = writing.result();
    if (written.second)
        throw ShelfExportError(written.second->kind, written.second->name);
    co_return written.first;
}

QString makeOutputDirectory()
{
    const QString folder =
        Paths::cacheDir() + QStringLiteral("/Shelf/") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!Paths::ensureDir(folder))
        throw ShelfExportError(Kind::cannotWrite, QStringLiteral("export folder"));
    return folder;
}

QString zip(const QStringList &paths, const QString &name, const QString &folder)
{
    const QString staging =
        Paths::tempDir() + QStringLiteral("/ShelfZip-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The staging folder goes away however this ends.
    const std::unique_ptr<void, std::function<void(void *)>> cleanup(
        reinterpret_cast<void *>(1), [staging](void *) { QDir(staging).removeRecursively(); });
    const QString content = staging + QLatin1Char('/') + name;
    if (!QDir().mkpath(content))
        throw ShelfExportError(Kind::cannotWrite, name);
    for (const QString &path : paths) {
        const QString file = PathRules::lastComponent(path);
        const QString ext = PathRules::pathExtension(file);
        const QString base = ext.isEmpty() ? file : file.chopped(ext.size() + 1);
        // The archive holds what links point to: a link can't be followed from inside a zip.
        const std::optional<ShelfExportError> error =
            FileCopy::copyItem(path, uniqueURL(base, ext, content), FileCopy::Links::followed);
        if (error && error->kind() == Kind::unreadable)
            throw *error;
        if (error)
            throw ShelfExportError(Kind::cannotWrite, name);
    }

    const QString archivePath = staging + QLatin1Char('/') + name + QStringLiteral(".zip");
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive)
        throw ShelfExportError(Kind::cannotWrite, name + QStringLiteral(".zip"));
    if (!addTree(archive, content, name)) {
        zip_discard(archive);
        throw ShelfExportError(Kind::cannotWrite, name + QStringLiteral(".zip"));
    }
    if (zip_close(archive) < 0) {
        zip_discard(archive);
        throw ShelfExportError(Kind::cannotWrite, name + QStringLiteral(".zip"));
    }
    const QString target = uniqueURL(name, QStringLiteral("zip"), folder);
    if (!QFile::copy(archivePath, target))
        throw ShelfExportError(Kind::cannotWrite, name + QStringLiteral(".zip"));
    return target;
}

} // namespace ShelfExportService

ShelfExportEngine::ShelfExportEngine(WorkerPool &files)
    : m_files(files), m_encodings(std::make_shared<ShelfExportService::Encodings>(files))
{ }

ShelfExportEngine::~ShelfExportEngine()
{
    m_encodings->shutDown();
}

void ShelfExportEngine::shutDown()
{
    m_encodings->shutDown();
}
