#include <gtest/gtest.h>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <filesystem>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "platform/core/Executors.h"
#include "platform/core/WorkerPool.h"
#include "preview/HeifImage.h"
#include "preview/OCRService.h"
#include "support/DeclaredSizeImages.h"
#include "support/Fifo.h"
#include "support/HeicWriter.h"

// Found by gtest through the outcome's own namespace.
static void PrintTo(const OCRService::Outcome &outcome, std::ostream *os)
{
    static const char *const names[] = {"text", "failed", "empty", "unsupported"};
    *os << names[static_cast<int>(outcome.kind)] << "(" << outcome.value.toStdString() << ")";
}

namespace {

using Outcome = OCRService::Outcome;

const QString kLines = QStringLiteral("Quarterly report\nRevenue grew\nPaid in full");
const QString kCannotOpen = QStringLiteral("Couldn\u2019t open this image.");
const QString kRecognitionFailed = QStringLiteral("Text recognition failed for this image.");

// Text in a large font, `ink` on `background`, one line per line of `lines`.
QImage drawText(const QString &lines, QColor background = Qt::white, QColor ink = QColor(20, 20, 20))
{
    QImage image(1400, 520, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(72);
    painter.setFont(font);
    painter.setPen(ink);
    int y = 120;
    for (const QString &line : lines.split(QLatin1Char('\n'))) {
        painter.drawText(60, y, line);
        y += 140;
    }
    painter.end();
    return image;
}

// A white page of `lines` numbered lines of `text` ("%1" is the line's number) in dark type of
// `pixelSize`, one every `step` pixels down from `origin`.
QImage linesPage(QSize size, QImage::Format format, int pixelSize, int lines, QPoint origin, int step,
                 const QString &text)
{
    QImage page(size, format);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    for (int line = 0; line < lines; ++line)
        painter.drawText(origin.x(), origin.y() + line * step, text.arg(line));
    painter.end();
    return page;
}

// A page of many lines, which takes seconds to recognise however fast the machine.
QImage longPage()
{
    return linesPage({2400, 6000}, QImage::Format_ARGB32, 48, 90, {60, 80}, 64,
                     QStringLiteral("Line %1 of the quarterly report, paid in full"));
}

int darkPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 100 && qAlpha(image.pixel(x, y)) > 200;
    return count;
}

// Writes `image` as HEIC; nothing when libheif cannot encode HEVC here.
std::optional<QString> writeHeic(const QImage &image, const QString &path)
{
    return HeicWriter::write(image, path) ? std::optional(path) : std::nullopt;
}

class OCRServiceTest : public ::testing::Test
{
protected:
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    QString save(const QImage &image, const QString &name, const char *format)
    {
        QImageWriter writer(filePath(name), format);
        EXPECT_TRUE(writer.write(image)) << name.toStdString() << ": " << writer.errorString().toStdString();
        return filePath(name);
    }

    QString saveBytes(const QString &name, const QByteArray &bytes)
    {
        QFile file(filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    Outcome recognize(const QString &path) { return QCoro::waitFor(m_ocr.recognize(path)); }

    QTemporaryDir m_dir;
    Executors m_executors;
    WorkerPool &m_queue = m_executors.serialQueue(QStringLiteral("text recognition"));
    OCRService m_ocr{m_queue};
};

} // namespace

TEST_F(OCRServiceTest, TestImagesCarryRenderedText)
{
    ASSERT_GT(darkPixels(drawText(kLines)), 5000) << "no font renders text under this platform";
}

// All files go to one service at once, so the calls also queue behind each other.
TEST_F(OCRServiceTest, RecognisesTheLinesOfTextInEveryImageFormat)
{
    const QImage page = drawText(kLines);
    // Black on clear: without its transparency the page would be black on black.
    const QImage clear = drawText(kLines, Qt::transparent, Qt::black);
    struct Case
    {
        QString name;
        QString path;
    };
    std::vector<Case> cases{
        {QStringLiteral("PNG, upper-case extension"), save(page, QStringLiteral("scan.PNG"), "png")},
        {QStringLiteral("JPEG"), save(page, QStringLiteral("photo.jpeg"), "jpeg")},
        {QStringLiteral("TIFF"), save(page, QStringLiteral("page.tif"), "tiff")},
        {QStringLiteral("PNG named .jpg"), save(page, QStringLiteral("misnamed.jpg"), "png")},
        {QStringLiteral("PNG with a clear background"), save(clear, QStringLiteral("clear.png"), "png")},
    };
    const std::optional<QString> heic = writeHeic(page, filePath(QStringLiteral("shot.heic")));
    if (heic)
        cases.push_back({QStringLiteral("HEIC"), *heic});

    std::vector<QCoro::Task<Outcome>> running;
    for (const Case &c : cases)
        running.push_back(m_ocr.recognize(c.path));
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(QCoro::waitFor(std::move(running[i])), Outcome::text(kLines)) << cases[i].name.toStdString();

    if (!heic)
        GTEST_SKIP() << "libheif has no HEVC encoder here; HEIC was not tried";
}

TEST_F(OCRServiceTest, HeifImagesDecodeUprightAndScaleDown)
{
    const std::optional<QString> heic = writeHeic(drawText(kLines), filePath(QStringLiteral("shot.heic")));
    if (!heic)
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    const std::optional<QImage> full = HeifImage::read(*heic);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), QSize(1400, 520));
    const std::optional<QImage> small = HeifImage::read(*heic, 700);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(700, 260));

    EXPECT_FALSE(HeifImage::read(save(drawText(kLines), QStringLiteral("plain.png"), "png")));
    EXPECT_FALSE(HeifImage::read(filePath(QStringLiteral("missing.heic"))));
}

TEST_F(OCRServiceTest, AnImageWithoutTextIsEmpty)
{
    EXPECT_EQ(recognize(save(drawText(QString()), QStringLiteral("blank.png"), "png")), Outcome::empty());
    EXPECT_EQ(recognize(save(drawText(QStringLiteral("   "), Qt::black), QStringLiteral("night.jpg"), "jpeg")),
              Outcome::empty());
}

TEST_F(OCRServiceTest, OtherExtensionsAreUnsupportedWithoutOpeningTheFile)
{
    const QString page = save(drawText(kLines), QStringLiteral("page.png"), "png");
    const QString notes = saveBytes(QStringLiteral("notes.txt"), "Quarterly report");
    QFile::copy(page, filePath(QStringLiteral("page.webp")));
    QFile::copy(page, filePath(QStringLiteral("page.png.pdf")));
    QFile::copy(page, filePath(QStringLiteral("page")));
    QFile::copy(page, filePath(QStringLiteral(".png")));
    QFile::copy(page, filePath(QStringLiteral("page.png.")));
    const QString paths[] = {
        notes,
        filePath(QStringLiteral("page.webp")),
        filePath(QStringLiteral("page.png.pdf")),
        filePath(QStringLiteral("page")),
        filePath(QStringLiteral(".png")),        // a hidden file's only dot starts its name
        filePath(QStringLiteral("page.png.")),   // a trailing dot leaves no extension
        filePath(QStringLiteral("missing.txt")), // opening it would fail
    };
    for (const QString &path : paths)
        EXPECT_EQ(recognize(path), Outcome::unsupported()) << path.toStdString();
}

TEST_F(OCRServiceTest, FilesThatDoNotDecodeCannotBeOpened)
{
    QFile png(save(drawText(kLines), QStringLiteral("whole.png"), "png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray bytes = png.readAll();
    QStringList paths{
        saveBytes(QStringLiteral("truncated.png"), bytes.left(bytes.size() / 2)),
        saveBytes(QStringLiteral("text.png"), "Quarterly report, not an image"),
        saveBytes(QStringLiteral("empty.gif"), QByteArray()),
        filePath(QStringLiteral("missing.tiff")),
        // Declares 1.6 gigapixels in a few hundred bytes.
        saveBytes(QStringLiteral("bomb.png"), DeclaredSizeImages::png({40000, 40000})),
    };
    if (const std::optional<QByteArray> heic = DeclaredSizeImages::heic({31744, 31744}))
        paths.append(saveBytes(QStringLiteral("grid.heic"), *heic));
    QDir().mkpath(filePath(QStringLiteral("folder.jpg")));
    paths.append(filePath(QStringLiteral("folder.jpg")));
    if (const std::optional<QString> heic = writeHeic(drawText(kLines), filePath(QStringLiteral("whole.heic")))) {
        QFile file(*heic);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray heicBytes = file.readAll();
        paths.append(saveBytes(QStringLiteral("truncated.heic"), heicBytes.left(heicBytes.size() / 2)));
    }
    for (const QString &path : paths)
        EXPECT_EQ(recognize(path), Outcome::failed(kCannotOpen)) << path.toStdString();
}

// Tesseract would split each recognition over OpenMP threads of its own, which on a busy
// machine fight the service's other recognitions for the cores; a recognition keeps to the
// service's one thread, so recognising starts no threads beyond it.
TEST_F(OCRServiceTest, RecognitionStartsNoThreadsOfItsOwn)
{
    const auto threads = [] {
        const std::filesystem::directory_iterator tasks("/proc/self/task");
        return std::distance(begin(tasks), end(tasks));
    };
    // Qt converts large images in slices on its shared pool, whose threads stay a while once
    // started; start them all first, so that only threads of the recognition itself count.
    QThreadPool *shared = QThreadPool::globalInstance();
    // (Waiting for the pool to be done would end its threads.)
    QSemaphore started;
    QSemaphore go;
    QSemaphore finished;
    const int sharedThreads = shared->maxThreadCount();
    for (int i = 0; i < sharedThreads; ++i)
        shared->start([&] {
            started.release();
            go.acquire();
            finished.release();
        });
    started.acquire(sharedThreads);
    go.release(sharedThreads);
    finished.acquire(sharedThreads);
    const QString page = save(drawText(kLines), QStringLiteral("page.png"), "png");
    const auto before = threads();
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(recognize(page), Outcome::text(kLines));
    // The service's own thread, started for the first call, and nothing else.
    EXPECT_LE(threads() - before, 1);
}

// Opening a FIFO by path waits for a writer, and the service's only thread would be stuck for
// good; one named like an image is refused at once, as any file that is not a regular file.
TEST_F(OCRServiceTest, AFifoNamedLikeAnImageIsRefusedAtOnce)
{
    for (const char *name : {"scan.png", "shot.heic"}) {
        SCOPED_TRACE(name);
        Fifo fifo(filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(fifo.isValid());
        std::optional<Outcome> outcome;
        auto run = [&]() -> QCoro::Task<> { outcome = co_await m_ocr.recognize(fifo.path()); };
        QCoro::Task<> running = run();
        const bool prompt = QTest::qWaitFor([&] { return outcome.has_value(); }, 5000);
        if (!prompt) {
            fifo.release();
            ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
        }
        EXPECT_TRUE(prompt);
        EXPECT_EQ(outcome, Outcome::failed(kCannotOpen));

        auto heif = std::async(std::launch::async, [&] { return HeifImage::read(fifo.path()); });
        const bool heifPrompt = heif.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!heifPrompt)
            fifo.release();
        EXPECT_TRUE(heifPrompt);
        EXPECT_FALSE(heif.get());
    }
}

// Quitting never waits for recognitions: those queued are dropped, the one under way is told to
// stop, and every caller gets a failure rather than a partial text.
TEST_F(OCRServiceTest, DestroyingTheServiceStopsItsRecognitions)
{
    const QString path = save(longPage(), QStringLiteral("long.png"), "png");
    auto service = std::make_unique<OCRService>(m_queue);
    // A real recognition says nothing when it starts. The queue runs its jobs one at a time in
    // the order they came, so a job queued ahead of the recognitions shows when the first of
    // them gets under way: once that job has ended, the first recognition is what the queue
    // takes next.
    QSemaphore recognitionsQueued;
    QFuture<void> ahead = m_queue.run([&recognitionsQueued] { recognitionsQueued.acquire(); });
    std::vector<QCoro::Task<Outcome>> recognitions;
    for (int n = 0; n < 3; ++n)
        recognitions.push_back(service->recognize(path));
    recognitionsQueued.release();
    ahead.waitForFinished();
    QElapsedTimer clock;
    clock.start();
    service.reset();
    EXPECT_LT(clock.elapsed(), 2 * WorkerPool::shutdownGrace.count());
    for (QCoro::Task<Outcome> &recognition : recognitions)
        EXPECT_EQ(QCoro::waitFor(std::move(recognition)), Outcome::failed(kRecognitionFailed));
}

// The executors shut down at quit before the library's service goes: the recognition under way
// sees its queue close and stops at its next word, so the shutdown ends within the quit's bound
// (the whole page takes several times that), and every caller gets a failure. The service,
// destroyed after its queue has shut down, and the engine, kept by the job, go without fault.
TEST_F(OCRServiceTest, ShuttingTheExecutorsDownStopsTheRecognitionUnderWay)
{
    // A page dense with words: its layout is found quickly, its words take long.
    const QImage dense =
        linesPage({1600, 3000}, QImage::Format_RGB32, 20, 110, {40, 40}, 26,
                  QStringLiteral("Line %1 of the quarterly report, paid in full by the first of the month"));
    const QString path = save(dense, QStringLiteral("dense.png"), "png");
    Executors executors;
    WorkerPool &queue = executors.serialQueue(QStringLiteral("text recognition"));
    auto service = std::make_unique<OCRService>(queue);
    // The engine is set up by a first recognition, so that what the shutdown waits for is the page.
    ASSERT_EQ(QCoro::waitFor(service->recognize(save(drawText(kLines), QStringLiteral("page.png"), "png"))),
              Outcome::text(kLines));
    // The queue's first job says when it runs; the first recognition begins right after it, and a
    // second waits behind that.
    auto reached = std::make_shared<std::atomic<bool>>(false);
    queue.run([reached] { *reached = true; });
    std::vector<QCoro::Task<Outcome>> recognitions;
    recognitions.push_back(service->recognize(path));
    recognitions.push_back(service->recognize(path));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached->load(); }, 5000));

    // The shutdown returns by its deadline. On a machine that is not busy the recognition has
    // stopped by then; on a loaded one its layout analysis, which can't be cut short, may still
    // run, and is left behind.
    QElapsedTimer clock;
    clock.start();
    const QStringList left = executors.shutDown(QDeadlineTimer(Executors::quitBound));
    EXPECT_LE(clock.elapsed(), Executors::quitBound.count() + 1000);
    EXPECT_TRUE(left.isEmpty() || left == QStringList{QStringLiteral("text recognition")})
        << left.join(u',').toStdString();
    for (QCoro::Task<Outcome> &recognition : recognitions)
        EXPECT_EQ(QCoro::waitFor(std::move(recognition)), Outcome::failed(kRecognitionFailed));
    service.reset();
    // Asking after the shutdown fails at once: the queue takes no more work.
    OCRService late(queue);
    EXPECT_EQ(QCoro::waitFor(late.recognize(path)), Outcome::failed(kRecognitionFailed));
}
