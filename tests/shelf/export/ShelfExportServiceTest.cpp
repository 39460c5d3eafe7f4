/*
 * Checks the shelf export from source file to finished output, along with the GIF encoder it can
 * use. A typical test writes a source into a temporary folder, asks for an estimate and a prepared
 * file, then reads the result back and compares names, sizes, pixels or bytes. Estimates and
 * prepared files come from coroutines that run on the fixture's engine, and the fixture waits for
 * them, so most tests read as plain sequential code. Failures are compared by their message, and
 * usually followed by a check that the output folder gained nothing.
 */
#include <gtest/gtest.h>

#include "ExportFixtures.h"
#include "platform/core/Executors.h"
#include "platform/core/Paths.h"
#include "preview/HeifImage.h"
#include "shelf/export/GifEncoder.h"
#include "shelf/export/ShelfExportEngine.h"
#include "shelf/export/ShelfExportService.h"
#include "shelf/model/ShelfExportError.h"
#include "support/DeclaredSizeImages.h"
#include "support/Fifo.h"
#include "support/HeicWriter.h"
#include "support/Promptly.h"
#include "support/QtPrinters.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace ExportFixtures;

namespace {

// The message of the export error the call throws, or "no error".
template <typename Call>
QString errorOf(Call call)
{
    // The call's own result is dropped. An exception of another type passes through and fails the
    // test instead of being taken for an export error.
    try {
        call();
    } catch (const ShelfExportError &error) {
        return error.message();
    }
    return QStringLiteral("no error");
}

// Gives each test its own source and output folders and its own engine. Members are destroyed in
// reverse order: first the engine, then the executors it was built on, and last the temporary
// folder that their work may still be using.
class ShelfExportServiceTest : public ::testing::Test
{
protected:
    ExportEstimate estimate(const QString &path, const ExportPreset &preset)
    {
        // Blocks until the task ends and rethrows what it threw, which is what lets errorOf see
        // the error.
        return wait(ShelfExportService::estimate(engine, path, preset));
    }

    QString prepare(const QString &path, const ExportPreset &preset, const QString &folder)
    {
        return wait(ShelfExportService::prepare(engine, path, preset, folder));
    }

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running against folders that don't exist.
        ASSERT_TRUE(dir.isValid());
        sources = dir.path() + QStringLiteral("/sources");
        out = dir.path() + QStringLiteral("/out");
        QDir().mkpath(sources);
        QDir().mkpath(out);
    }

    QString source(const QString &name, const QByteArray &bytes)
    {
        // The name may include a subfolder, such as one/a.png, but that folder must exist already,
        // since opening a file for writing doesn't create it.
        const QString path = sources + QLatin1Char('/') + name;
        EXPECT_TRUE(write(path, bytes));
        return path;
    }

    QTemporaryDir dir;
    QString sources;
    QString out;
    Executors executors; // its work ends before the folders go
    // Has to be declared after the executors, because its initializer uses them.
    ShelfExportEngine engine{executors.io()};
};

} // namespace

TEST(ShelfExportServiceRules, TargetLongestSide)
{
    // The limit applies to the longest side unless that would take the short side below half the
    // limit. 6000 x 1500 under 2048 keeps a short side of 1024, so the long side becomes 4096.
    // 8000 x 1000 would need 8192 for that, but nothing is enlarged, so it stays at 8000. Without
    // a limit the size is kept.
    const struct
    {
        int width, height;
        std::optional<int> maxPixel;
        int expected;
    } cases[] = {
        {4000, 3000, 2048, 2048}, {6000, 1500, 2048, 4096},        {8000, 1000, 2048, 8000}, {1200, 800, 1600, 1200},
        {3000, 4000, 1024, 1024}, {5000, 300, std::nullopt, 5000}, {2048, 2048, 2048, 2048}, {2049, 10, 2048, 2049},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShelfExportService::targetLongestSide(c.width, c.height, c.maxPixel), c.expected)
            << c.width << "x" << c.height;
}

TEST(ShelfExportServiceRules, ImagesAreEncodedOnHalfTheCoresAndNeverOnAll)
{
    // Half the cores, rounded down, but at least one thread: 5 cores give 2, and both 0 and 1 give
    // 1.
    const struct
    {
        int cores, expected;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {8, 4}, {16, 8}, {64, 32}};
    for (const auto &c : cases) {
        const int threads = ShelfExportService::imageThreads(c.cores);
        EXPECT_EQ(threads, c.expected) << c.cores << " cores";
        // A single core is left out because the minimum of one thread already takes all of it.
        if (c.cores > 1) {
            EXPECT_LT(threads, c.cores) << c.cores << " cores";
        }
    }
}

TEST_F(ShelfExportServiceTest, UniqueNames)
{
    write(out + QStringLiteral("/a.jpg"), "x");
    write(out + QStringLiteral("/a 2.jpg"), "x");
    // Both "a.jpg" and "a 2.jpg" are taken, so the count goes on to 3.
    EXPECT_EQ(ShelfExportService::uniqueURL(QStringLiteral("a"), QStringLiteral("jpg"), out), out + "/a 3.jpg");
    write(out + QStringLiteral("/a"), "x");
    // The whole file name has to clash, extension included: "a 2.jpg" doesn't stand in the way of
    // "a 2". An empty extension adds no dot either.
    EXPECT_EQ(ShelfExportService::uniqueURL(QStringLiteral("a"), QString(), out), out + "/a 2");
}

TEST_F(ShelfExportServiceTest, RotatedPhotoUnderEmail)
{
    // Orientation 6 means that the stored 4000 x 3000 pixels are shown as 3000 x 4000. Scaling the
    // long side to 2048 makes the short one 3000 * 2048 / 4000 = 1536.
    const QByteArray original = jpegWithOrientation(halves(4000, 3000), 6);
    const QString photo = source(QStringLiteral("photo.JPG"), original);

    const ExportEstimate predicted = estimate(photo, ExportPreset::email());
    EXPECT_EQ(predicted.outputPixelSize, QSizeF(1536, 2048));
    EXPECT_EQ(predicted.outputExtension, QStringLiteral("jpg"));
    EXPECT_EQ(predicted.originalBytes, original.size());
    EXPECT_TRUE(predicted.isImage);

    const QString made = prepare(photo, ExportPreset::email(), out);
    EXPECT_EQ(made, out + QStringLiteral("/photo.jpg"));
    // The estimate has to match to the byte, so estimating and preparing must encode with the same
    // size and settings.
    EXPECT_EQ(QFileInfo(made).size(), predicted.outputBytes);
    QImageReader reader(made);
    // With automatic rotation on, the reader would hide an output that still had unrotated pixels
    // and an orientation tag.
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    ASSERT_EQ(image.size(), QSize(1536, 2048)) << "upright pixels, no orientation left to apply";
    // Turned a quarter clockwise: the top (red) half is now on the right.
    EXPECT_GT(qRed(image.pixel(1400, 1024)), 200);
    // The halves meet at x = 768, so both samples lie far from the edge, and the threshold leaves
    // room for JPEG loss.
    EXPECT_GT(qBlue(image.pixel(100, 1024)), 200);
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone) << "no EXIF copied";
    EXPECT_EQ(read(photo), original) << "the source is never changed";
}

TEST_F(ShelfExportServiceTest, PresetsAndFormats)
{
    const QByteArray pngBytes = encoded(halves(1200, 800), "PNG");
    const QString png = source(QStringLiteral("chart.png"), pngBytes);

    // Web re-encodes even an image that is small enough.
    const ExportEstimate web = estimate(png, ExportPreset::web());
    // The image is within the preset's limit and isn't enlarged; just the format changes.
    EXPECT_EQ(web.outputPixelSize, QSizeF(1200, 800));
    EXPECT_EQ(web.outputExtension, QStringLiteral("jpg"));
    EXPECT_EQ(QFileInfo(prepare(png, ExportPreset::web(), out)).fileName(), QStringLiteral("chart.jpg"));

    // Original copies byte for byte, under the source's own name.
    const ExportEstimate original = estimate(png, ExportPreset::original());
    EXPECT_EQ(original.outputBytes, pngBytes.size());
    EXPECT_EQ(original.outputPixelSize, QSizeF(1200, 800));
    const QString copy = prepare(png, ExportPreset::original(), out);
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("chart.png"));
    EXPECT_EQ(read(copy), pngBytes);

    // PNG keeps the full size; a second output of the same name gets " 2".
    const QString again = prepare(png, ExportPreset::png(), out);
    // The clash is with the copy made under Original just above. The chart.jpg from the Web preset
    // has another extension and doesn't count.
    EXPECT_EQ(QFileInfo(again).fileName(), QStringLiteral("chart 2.png"));
    EXPECT_EQ(QImage(again).size(), QSize(1200, 800));

    // A recipe's preset that keeps the format but shrinks: PNG stays PNG.
    const ExportPreset shrink{
        QStringLiteral("r"), QStringLiteral("R"), QString(), 600, ShelfImageFormat::original, 0.5};
    const ExportEstimate shrunk = estimate(png, shrink);
    EXPECT_EQ(shrunk.outputExtension, QStringLiteral("png"));
    // The limit of 600 halves the long side of 1200, and 800 becomes 400 with it.
    EXPECT_EQ(shrunk.outputPixelSize, QSizeF(600, 400));
}

TEST_F(ShelfExportServiceTest, Heic)
{
    const QString heic = sources + QStringLiteral("/IMG_1.HEIC");
    // The writer creates the file itself, so the fixture's source() isn't used. Without an encoder
    // there is no input to test with, which is a skip and not a failure.
    if (!HeicWriter::write(halves(800, 600), heic))
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    const QByteArray original = read(heic);

    EXPECT_EQ(QFileInfo(prepare(heic, ExportPreset::email(), out)).fileName(), QStringLiteral("IMG_1.jpg"));
    const QString kept = prepare(heic, ExportPreset::original(), out);
    // A copy keeps the extension's upper case, while a re-encoded file gets a lower-case one.
    EXPECT_EQ(QFileInfo(kept).fileName(), QStringLiteral("IMG_1.HEIC"));
    EXPECT_EQ(read(kept), original);

    const QString png = source(QStringLiteral("shot.png"), encoded(halves(640, 480), "PNG"));
    const ExportEstimate asHeic = estimate(png, ExportPreset::heic());
    EXPECT_EQ(asHeic.outputExtension, QStringLiteral("heic"));
    const QString made = prepare(png, ExportPreset::heic(), out);
    // Decoding the output shows that it really holds HEIC data and not just the extension.
    const std::optional<QImage> decoded = HeifImage::read(made);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(640, 480));
}

TEST_F(ShelfExportServiceTest, NonImagesAndBadInput)
{
    const QString text = source(QStringLiteral("notes.txt"), "hello");
    // A preset's size and format don't apply to a file that isn't an image: the estimate is the
    // file's own 5 bytes and its own extension, with no pixel size.
    const ExportEstimate plain = estimate(text, ExportPreset::email());
    EXPECT_FALSE(plain.isImage);
    EXPECT_EQ(plain.outputBytes, 5);
    EXPECT_EQ(plain.outputExtension, QStringLiteral("txt"));
    EXPECT_FALSE(plain.outputPixelSize);
    EXPECT_EQ(read(prepare(text, ExportPreset::email(), out)), QByteArray("hello"));

    // A file that doesn't read as an image is copied unchanged, whatever its name says.
    const QString corrupt = source(QStringLiteral("broken.jpg"), "this is not a picture");
    EXPECT_FALSE(estimate(corrupt, ExportPreset::email()).isImage);
    EXPECT_EQ(QFileInfo(prepare(corrupt, ExportPreset::email(), out)).fileName(), QStringLiteral("broken.jpg"));
    const QString empty = source(QStringLiteral("empty.png"), QByteArray());
    // An empty file is no image either, in spite of its name, and gives an estimate of 0 bytes
    // instead of an error.
    EXPECT_EQ(estimate(empty, ExportPreset::email()).outputBytes, 0);

    // An image that claims far more pixels than it holds.
    const QString huge = source(QStringLiteral("huge \"60k\".jpg"), jpegClaiming(60000, 60000));
    // Unlike broken.jpg, this has a valid JPEG header, so it counts as an image and fails instead
    // of being copied. The claimed 60000 x 60000 is 3.6 billion pixels, or 14.4 GB at four bytes
    // each. The quotes in the name go into the message as they are.
    EXPECT_EQ(errorOf([&] { estimate(huge, ExportPreset::email()); }),
              QStringLiteral("Couldn't read \"huge \"60k\".jpg\"."));
    // Earlier steps have left files in the folder, so the count is compared rather than expecting
    // it to be empty.
    const int before = static_cast<int>(QDir(out).entryList(QDir::Files).size());
    EXPECT_EQ(errorOf([&] { prepare(huge, ExportPreset::email(), out); }),
              QStringLiteral("Couldn't read \"huge \"60k\".jpg\"."));
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), before) << "a failed prepare writes nothing";

    // A folder has no size to estimate, but is copied whole.
    const QString folder = sources + QStringLiteral("/album");
    QDir().mkpath(folder + QStringLiteral("/inner"));
    write(folder + QStringLiteral("/inner/a.txt"), "a");
    EXPECT_EQ(errorOf([&] { estimate(folder, ExportPreset::email()); }), QStringLiteral("Couldn't read \"album\"."));
    const QString copied = prepare(folder, ExportPreset::email(), out);
    // The returned path is that of the copied folder, and its nested files are found below it.
    EXPECT_EQ(read(copied + QStringLiteral("/inner/a.txt")), QByteArray("a"));
}

// Small files declaring huge pictures are refused before they are decoded, whichever reader
// would decode them, and nothing is written for them.
TEST_F(ShelfExportServiceTest, ImagesDeclaringHugeSizesAreUnreadable)
{
    // Even the smaller one, 9000 x 9000, is 81 million pixels, or 324 MB at four bytes each.
    QList<std::pair<QString, QByteArray>> bombs{{QStringLiteral("bomb.png"), DeclaredSizeImages::png({40000, 40000})},
                                                {QStringLiteral("tall.png"), DeclaredSizeImages::png({9000, 9000})}};
    // A HEIC case is added when the helper returns one; without it the PNG cases still run.
    for (const QSize size : {QSize(16384, 16384), QSize(31744, 31744)})
        if (const std::optional<QByteArray> heic = DeclaredSizeImages::heic(size))
            bombs.append({QStringLiteral("grid %1.heic").arg(size.width()), *heic});
    for (const auto &[name, bytes] : bombs) {
        SCOPED_TRACE(qPrintable(name));
        const QString path = source(name, bytes);
        const QString expected = QStringLiteral("Couldn't read \"%1\".").arg(name);
        // One preset shrinks the image and the other keeps its full size, so the refusal must not
        // depend on the size asked for.
        for (const ExportPreset &preset : {ExportPreset::email(), ExportPreset::png()})
            EXPECT_EQ(errorOf([&] { prepare(path, preset, out); }), expected);
    }
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
}

TEST_F(ShelfExportServiceTest, OutputFoldersAndZip)
{
    const QString first = ShelfExportService::makeOutputDirectory();
    const QString second = ShelfExportService::makeOutputDirectory();
    // A folder of its own for each call keeps outputs with equal names from meeting.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(Paths::cacheDir() + QStringLiteral("/Shelf/")));
    EXPECT_TRUE(QDir(first).isEmpty());

    QDir().mkpath(sources + QStringLiteral("/one"));
    QDir().mkpath(sources + QStringLiteral("/two"));
    // Two sources with the same file name, to see that both survive side by side in one archive.
    const QString a1 = source(QStringLiteral("one/a.png"), "first");
    const QString a2 = source(QStringLiteral("two/a.png"), "second");
    // Staging goes in a temporary folder of this test's own, which no test running beside it
    // stages in.
    const QString ownTemp = dir.path() + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(ownTemp));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", ownTemp.toLocal8Bit());
    // The environment belongs to the whole process, so it is put back even when an assertion
    // leaves the test early. An empty old value is treated as unset. The guard holds a reference
    // to oldTemp, which is declared before it and so outlives it.
    const auto restoreTemp = qScopeGuard([&oldTemp] {
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    });
    // If the changed variable weren't picked up, the counts below would look at the wrong folder
    // and prove nothing.
    ASSERT_EQ(Paths::tempDir(), ownTemp);
    const auto staging = [] {
        return QDir(Paths::tempDir()).entryList({QStringLiteral("ShelfZip-*")}, QDir::Dirs).size();
    };
    const auto stagedBefore = staging();
    const QString archive = ShelfExportService::zip({a1, a2}, QStringLiteral("Shelf"), out);
    EXPECT_EQ(archive, out + QStringLiteral("/Shelf.zip"));
    // The names are compared in archive order, unsorted. "a 2.png" comes before "a.png" because a
    // space sorts before a dot.
    EXPECT_EQ(zipEntries(archive),
              (QStringList{QStringLiteral("Shelf/"), QStringLiteral("Shelf/a 2.png"), QStringLiteral("Shelf/a.png")}));
    // An existing archive is not overwritten; the new one is numbered like any other output.
    EXPECT_EQ(ShelfExportService::zip({a1}, QStringLiteral("Shelf"), out), out + QStringLiteral("/Shelf 2.zip"));
    EXPECT_EQ(staging(), stagedBefore) << "staging folders are removed";

    // A missing source is reported as a failure to save the archive, so the message names the
    // archive and not the missing file.
    EXPECT_EQ(errorOf([&] { ShelfExportService::zip({sources + "/missing.png"}, QStringLiteral("Shelf"), out); }),
              QStringLiteral("Couldn't save \"Shelf\"."));
    // The staging folder has to go on the failing path as well.
    EXPECT_EQ(staging(), stagedBefore);
}

// At quit the pool takes no more work: what would run there fails at once as unsaved, and
// nothing is written.
TEST_F(ShelfExportServiceTest, WorkThePoolNoLongerTakesFailsAtOnce)
{
    const QString png = source(QStringLiteral("late.png"), encoded(halves(800, 600), "PNG"));
    // The source is written first, so the pool's refusal is the one thing that can go wrong. Even
    // the estimate, which writes no output, then reports "save" and not "read".
    executors.shutDown();
    const QString expected = QStringLiteral("Couldn't save \"late.png\".");
    EXPECT_EQ(errorOf([&] { estimate(png, ExportPreset::web()); }), expected);
    EXPECT_EQ(errorOf([&] { prepare(png, ExportPreset::web(), out); }), expected);
    EXPECT_TRUE(QDir(out).isEmpty());
}

// A FIFO named like an image or a document would keep a worker waiting for a writer for good;
// it is unreadable at once, and nothing is written for it.
TEST_F(ShelfExportServiceTest, AFifoIsUnreadableAtOnce)
{
    // Two image formats and a plain document, since they may be opened in different ways and each
    // of them must avoid waiting on the pipe.
    for (const char *name : {"pipe.png", "pipe.heic", "pipe.txt"}) {
        SCOPED_TRACE(name);
        Fifo fifo(sources + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(fifo.isValid());
        const QString expected = QStringLiteral("Couldn't read \"%1\".").arg(QString::fromLatin1(name));
        QString estimated;
        QString prepared;
        // Each error is caught inside the coroutine, so the second call runs even though the first
        // one threw. A call that never ends leaves its string empty, which differs from both the
        // expected message and "no error".
        EXPECT_TRUE((Promptly::finishes(fifo, [&]() -> QCoro::Task<> {
            try {
                co_await ShelfExportService::estimate(engine, fifo.path(), ExportPreset::email());
                estimated = QStringLiteral("no error");
            } catch (const ShelfExportError &error) {
                estimated = error.message();
            }
            try {
                // Original copies the bytes instead of encoding them, so this covers a different
                // way of reading than the estimate above.
                co_await ShelfExportService::prepare(engine, fifo.path(), ExportPreset::original(), out);
                prepared = QStringLiteral("no error");
            } catch (const ShelfExportError &error) {
                prepared = error.message();
            }
        })));
        EXPECT_EQ(estimated, expected);
        EXPECT_EQ(prepared, expected);
        EXPECT_TRUE(QDir(out).isEmpty());
    }

    // Inside a folder, whether copied for an export or staged for a zip.
    const QString album = sources + QStringLiteral("/Album");
    QDir().mkpath(album);
    // A readable file beside the pipe gives the copy something to leave behind when it fails.
    write(album + QStringLiteral("/a.txt"), "a");
    Fifo fifo(album + QStringLiteral("/b pipe.txt"));
    ASSERT_TRUE(fifo.isValid());
    QString prepared;
    EXPECT_TRUE((Promptly::finishes(fifo, [&]() -> QCoro::Task<> {
        try {
            co_await ShelfExportService::prepare(engine, album, ExportPreset::original(), out);
        } catch (const ShelfExportError &error) {
            prepared = error.message();
        }
    })));
    // The message names the pipe inside the folder and not the folder that was exported.
    EXPECT_EQ(prepared, QStringLiteral("Couldn't read \"b pipe.txt\"."));
    EXPECT_TRUE(QDir(out).isEmpty()) << "the partial copy is removed";
    QString zipped;
    // Zipping is a plain call that returns a path and not a task, so the helper for ordinary calls
    // is used here.
    EXPECT_TRUE((Promptly::returns(
        fifo, [&] { zipped = errorOf([&] { ShelfExportService::zip({album}, QStringLiteral("Shelf"), out); }); })));
    EXPECT_EQ(zipped, QStringLiteral("Couldn't read \"b pipe.txt\"."));
    EXPECT_TRUE(QDir(out).isEmpty());
}

// A zip holds what its links point to; a link that leads nowhere readable is reported.
TEST_F(ShelfExportServiceTest, ZipArchivesWhatLinksPointTo)
{
    const QString target = source(QStringLiteral("target.txt"), "pointed at");
    QDir().mkpath(sources + QStringLiteral("/folder/inner"));
    write(sources + QStringLiteral("/folder/inner/deep.txt"), "deep");
    const QString fileLink = sources + QStringLiteral("/file link.txt");
    const QString folderLink = sources + QStringLiteral("/folder link");
    ASSERT_TRUE(QFile::link(target, fileLink));
    // A relative target is resolved from the link's own folder, so this points to sources/folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("folder"), folderLink)); // relative
    // A folder with a link inside that points back at the folder itself.
    QDir().mkpath(sources + QStringLiteral("/looped"));
    // Following this link without a check would go on for ever: looped/here/here and so on.
    ASSERT_TRUE(QFile::link(QStringLiteral("."), sources + QStringLiteral("/looped/here")));

    const QString archive = ShelfExportService::zip({fileLink, folderLink}, QStringLiteral("Shelf"), out);
    // Entries carry the links' names, while their contents come from the targets. No entry is
    // called target.txt or folder.
    EXPECT_EQ(zipEntries(archive),
              (QStringList{QStringLiteral("Shelf/"), QStringLiteral("Shelf/file link.txt"),
                           QStringLiteral("Shelf/folder link/"), QStringLiteral("Shelf/folder link/inner/"),
                           QStringLiteral("Shelf/folder link/inner/deep.txt")}));
    EXPECT_EQ(zipEntry(archive, QStringLiteral("Shelf/file link.txt")), QByteArray("pointed at"));
    EXPECT_EQ(zipEntry(archive, QStringLiteral("Shelf/folder link/inner/deep.txt")), QByteArray("deep"));

    const QString dangling = sources + QStringLiteral("/dangling.txt");
    ASSERT_TRUE(QFile::link(sources + QStringLiteral("/gone.txt"), dangling));
    const QString selfLoop = sources + QStringLiteral("/self");
    // A link to itself can't be resolved to any file.
    ASSERT_TRUE(QFile::link(selfLoop, selfLoop));
    Fifo fifo(sources + QStringLiteral("/pipe"));
    ASSERT_TRUE(fifo.isValid());
    const QString toFifo = sources + QStringLiteral("/to pipe.txt");
    ASSERT_TRUE(QFile::link(fifo.path(), toFifo));
    // Each message names the link that couldn't be followed. For the looped folder that is the
    // link inside it, "here", and not the folder passed in.
    const struct
    {
        QString path;
        QString message;
    } unreadable[] = {
        {dangling, QStringLiteral("Couldn't read \"dangling.txt\".")},
        {selfLoop, QStringLiteral("Couldn't read \"self\".")},
        {sources + QStringLiteral("/looped"), QStringLiteral("Couldn't read \"here\".")},
        {toFifo, QStringLiteral("Couldn't read \"to pipe.txt\".")},
    };
    // The archive made above is still in the folder, so the checks below compare counts.
    const int archives = static_cast<int>(QDir(out).entryList(QDir::Files).size());
    for (const auto &c : unreadable) {
        SCOPED_TRACE(c.path.toStdString());
        QString message;
        EXPECT_TRUE((Promptly::returns(fifo, [&] {
            // A readable file goes in first, to show that one bad item fails the whole zip instead
            // of being left out of it.
            message = errorOf([&] { ShelfExportService::zip({target, c.path}, QStringLiteral("Shelf"), out); });
        })));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), archives);
    }
}

// Names that zip writers refuse (control characters) or that Windows extractors read as paths
// (backslashes) are cleaned in the archive, without two entries ending up with one name.
TEST_F(ShelfExportServiceTest, ZipEntryNamesAreCleaned)
{
    const QString folder = sources + QStringLiteral("/odd names");
    QDir().mkpath(folder);
    // A backslash is an ordinary character in a Linux file name, so this is one file and not a
    // path. Dropping the backslashes turns it into "....x.txt", the name of the next file, which
    // is why one of the two ends up with " 2".
    write(folder + QStringLiteral("/..\\..\\x.txt"), "escape");
    write(folder + QStringLiteral("/....x.txt"), "plain");
    write(folder + QStringLiteral("/bell\x07.txt"), "bell");
    // Nothing is left of this name once the control character is gone, so the entry is called
    // "Untitled".
    write(folder + QStringLiteral("/\x01"), "only a control");
    const QString archive = ShelfExportService::zip({folder}, QStringLiteral("Shelf"), out);
    QStringList entries = zipEntries(archive);
    // Sorting keeps the check independent of the order in which the entries were added.
    entries.sort();
    EXPECT_EQ(entries,
              (QStringList{QStringLiteral("Shelf/"), QStringLiteral("Shelf/odd names/"),
                           QStringLiteral("Shelf/odd names/....x 2.txt"), QStringLiteral("Shelf/odd names/....x.txt"),
                           QStringLiteral("Shelf/odd names/Untitled"), QStringLiteral("Shelf/odd names/bell.txt")}));
    EXPECT_EQ(zipEntry(archive, QStringLiteral("Shelf/odd names/bell.txt")), QByteArray("bell"));
}

TEST_F(ShelfExportServiceTest, ShrunkGifStaysGif)
{
    // Two colours with a transparent corner: the palette stays exact and the corner stays clear.
    QImage image = halves(400, 300).convertToFormat(QImage::Format_ARGB32);
    // The image was converted to a format with alpha first, because the one halves() uses has no
    // transparency.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, 0));
    const std::optional<QByteArray> gifBytes = GifEncoder::encode(image);
    ASSERT_TRUE(gifBytes);
    const QString gif = source(QStringLiteral("anim.gif"), *gifBytes);

    // A limit of 200 on 400 x 300 gives 200 x 150. The format setting keeps the source's own
    // format, so the output has to be encoded as GIF again.
    const ExportPreset shrink{
        QStringLiteral("r"), QStringLiteral("R"), QString(), 200, ShelfImageFormat::original, 0.5};
    EXPECT_EQ(estimate(gif, shrink).outputExtension, QStringLiteral("gif"));
    const QString made = prepare(gif, shrink, out);
    EXPECT_EQ(QFileInfo(made).fileName(), QStringLiteral("anim.gif"));
    QImageReader reader(made);
    EXPECT_EQ(reader.format(), QByteArray("gif"));
    const QImage back = reader.read().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), QSize(200, 150));
    // The clear 40 x 40 corner shrinks to 20 x 20, so this pixel is well inside it.
    EXPECT_EQ(qAlpha(back.pixel(2, 2)), 0);
    // At half size, (60, 100) corresponds to (120, 200) in the source. Both samples lie in the
    // blue half, away from the edges, so exact equality can be asked for.
    EXPECT_EQ(back.pixel(60, 100), image.pixel(120, 200));
    EXPECT_EQ(back.pixel(190, 100), image.pixel(380, 200));

    // Under Original the GIF is copied byte for byte.
    EXPECT_EQ(read(prepare(gif, ExportPreset::original(), out)), *gifBytes);
}

TEST(GifEncoder, ManyColoursAreReducedToAReadablePalette)
{
    // Red differs in each column and green in each row, which makes 16384 different colours, far
    // more than the 256 a GIF palette can hold.
    QImage gradient(256, 64, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x, y * 4, 255 - x));
    const std::optional<QByteArray> bytes = GifEncoder::encode(gradient);
    ASSERT_TRUE(bytes);
    const QImage back = QImage::fromData(*bytes, "GIF").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), gradient.size());
    // Two opposite corners and the middle. The differences in red, green and blue are added up, so
    // the limit of 48 allows 16 for each channel on average.
    for (const QPoint point : {QPoint(0, 0), QPoint(128, 32), QPoint(255, 63)}) {
        const QRgb want = gradient.pixel(point);
        const QRgb got = back.pixel(point);
        EXPECT_LE(std::abs(qRed(want) - qRed(got)) + std::abs(qGreen(want) - qGreen(got))
                      + std::abs(qBlue(want) - qBlue(got)),
                  48)
            << point.x() << "," << point.y();
    }
    // A null image gives no bytes rather than an empty GIF.
    EXPECT_FALSE(GifEncoder::encode(QImage()));
}

TEST_F(ShelfExportServiceTest, ShuttingDownEndsTheWaitingAndRunningEncodingsAndTakesNoMore)
{
    // Noise, slow to encode as PNG, in more files than the engine encodes at once.
    QImage noise(2000, 2000, QImage::Format_RGB32);
    // The unsigned products wrap around, so neighbouring pixels get very different values and PNG
    // finds little to compress.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, quint32(x * 2654435761u ^ y * 40503u));
    QStringList files;
    for (int n = 0; n < 12; ++n) {
        // BMP is stored uncompressed here, so the time goes into the PNG encoding and not into
        // preparing the sources.
        files.append(sources + QStringLiteral("/noise%1.bmp").arg(n));
        ASSERT_TRUE(noise.save(files.back(), "BMP"));
    }
    // Original by itself would just copy the file; setting a format makes the engine encode it.
    ExportPreset png = ExportPreset::original();
    png.format = ShelfImageFormat::png;
    int ended = 0;
    int failed = 0;
    // The path is taken by value because the coroutine outlives the statement that starts it. The
    // engine, the counters and this lambda are used by reference, so the tasks have to end before
    // the test returns.
    auto run = [&](ShelfExportEngine &on, QString path) -> QCoro::Task<> {
        try {
            co_await ShelfExportService::estimate(on, path, png);
        } catch (const ShelfExportError &) {
            ++failed;
        }
        ++ended;
    };
    // The returned task is dropped on purpose: a QCoro task starts at once and goes on without its
    // handle, so all 12 are under way together.
    for (const QString &file : std::as_const(files))
        run(engine, file);
    // Waits until a worker is busy, so that the shutdown meets running work as well as waiting
    // work. These waits also process events, which a plain sleep wouldn't do.
    ASSERT_TRUE(QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() > 0; }, 10000));
    engine.shutDown();
    // Both those waiting and those running must come to an end; a task left hanging would make
    // this time out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == files.size(); }, 20000));
    EXPECT_EQ(failed, files.size()) << "none went on to its end";
    // A later estimate fails at once; another engine still works.
    run(engine, files.front());
    // The count goes from 12 to 13, and the new one has to be a failure too: a shut-down engine
    // stays shut.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == files.size() + 1; }, 5000));
    EXPECT_EQ(failed, files.size() + 1);
    // Built on the same executors as the stopped engine, which shows that the shutdown stops that
    // one engine and not the pool they share.
    ShelfExportEngine other(executors.io());
    EXPECT_TRUE(wait(ShelfExportService::estimate(other, files.front(), ExportPreset::web())).isImage);
}
