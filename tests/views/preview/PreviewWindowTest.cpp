/*
 * Drives the preview window with real files in a temporary home: images, text, PDFs and files it
 * can only show as an icon. The kind of view is chosen from the file at once, while its contents
 * are read on a thread pool and arrive later through the event loop, so tests wait for isLoading()
 * to turn false before they look at contents. Some tests pass the window a loader of their own,
 * which holds a read back at a semaphore; that is how late answers and stuck reads are brought
 * about without relying on timing. The coordinator test shares one window between two owners.
 */
#include <gtest/gtest.h>

#include "platform/core/ContentTypes.h"
#include "platform/core/Executors.h"
#include "preview/PreviewCoordinator.h"
#include "support/DeclaredSizeImages.h"
#include "support/QtPrinters.h"
#include "support/TempHome.h"
#include "views/preview/PreviewImageView.h"
#include "views/preview/PreviewPdfView.h"
#include "views/preview/PreviewWindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

class PreviewWindowTest : public ::testing::Test
{
protected:
    // The file is closed as the function returns, so its bytes are on disk before a test hands the
    // URL to a window.
    QUrl file(const QString &name, const QByteArray &bytes)
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return QUrl::fromLocalFile(path);
    }

    QUrl image(const QString &name, QSize size)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString path = home.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(picture.save(path, "PNG"));
        return QUrl::fromLocalFile(path);
    }

    // A new writer already has its first page, so newPage() comes before every page but that one:
    // for 2 pages it is called once. The painter is declared after the writer and so is destroyed
    // first, which ends the drawing before the writer goes.
    QUrl pdf(const QString &name, int pages)
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        QPdfWriter writer(path);
        QPainter painter(&writer);
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.drawText(QPointF(200, 200), QStringLiteral("Page %1").arg(i + 1));
        }
        return QUrl::fromLocalFile(path);
    }

    // An ASSERT leaves only the function it stands in, so after a timeout the test goes on and its
    // next checks fail as well. It returns void because ASSERT macros need that.
    static void waitForLoad(const PreviewWindow &window)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isLoading(); }));
    }

    // Declared before the executors, so it is destroyed after them, and the files are still there
    // while the pool is being taken down.
    TempHome home;
    Executors executors;
};

TEST_F(PreviewWindowTest, ShowsEachKindOfFileAndPagesWithTheArrowKeys)
{
    // The length 10 is given because the data starts with a zero byte, at which a plain C string
    // would end: three control bytes and the seven characters of " binary".
    const QList<QUrl> items{
        image(QStringLiteral("photo.png"), {640, 480}), file(QStringLiteral("notes.txt"), "first line\nsecond line\n"),
        pdf(QStringLiteral("letter.pdf"), 2), file(QStringLiteral("data.kvx"), QByteArray("\x00\x01\x02 binary", 10))};
    PreviewWindow window(executors.io());
    window.reloadItems(items, 0);
    window.present();

    // Checked before waiting: the window has settled on the image view although the picture may
    // not have been read yet.
    EXPECT_EQ(window.content(), PreviewWindow::Content::image);
    waitForLoad(window);
    EXPECT_EQ(window.imageView()->image().size(), QSize(640, 480));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("photo.png"));

    QTest::keyClick(&window, Qt::Key_Right);
    waitForLoad(window);
    EXPECT_EQ(window.content(), PreviewWindow::Content::text);
    EXPECT_EQ(window.textView()->toPlainText(), QStringLiteral("first line\nsecond line\n"));

    QTest::keyClick(&window, Qt::Key_Right);
    waitForLoad(window);
    EXPECT_EQ(window.content(), PreviewWindow::Content::pdf);
    EXPECT_EQ(window.pdfView()->pageCount(), 2);
    // grab() paints the window straight away, and pages are rendered for painting; without it the
    // count could still be 0.
    window.grab();
    EXPECT_GE(window.pdfView()->renderedPages(), 1);

    // No wait here, since an icon needs nothing read from the file. Its 10 bytes are shown as "1
    // KB", so small sizes are rounded up.
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(window.content(), PreviewWindow::Content::icon);
    EXPECT_EQ(window.nameLabel()->text(), QStringLiteral("data.kvx"));
    EXPECT_EQ(window.kindLabel()->text(), ContentTypes::description(QStringLiteral("application/octet-stream")));
    EXPECT_EQ(window.sizeLabel()->text(), QStringLiteral("1 KB"));

    // The ends of the list hold.
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(window.currentIndex(), 3);
    // From index 3, three presses reach 0 and the other two must change nothing.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&window, Qt::Key_Left);
    EXPECT_EQ(window.currentIndex(), 0);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(PreviewWindowTest, SpaceAndEscapeCloseTheWindow)
{
    PreviewWindow window(executors.io());
    window.reloadItems({file(QStringLiteral("a.txt"), "a")}, 0);
    // The second round presents the same window again, so this also checks that closing it with
    // Space leaves it usable.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Escape}) {
        window.present();
        ASSERT_TRUE(window.isPanelVisible());
        QTest::keyClick(&window, key);
        EXPECT_FALSE(window.isPanelVisible());
    }
    // The list stays for the next time.
    EXPECT_EQ(window.items().size(), 1);
}

TEST_F(PreviewWindowTest, TextFilesShowTheirBeginningOnly)
{
    // The two bytes of "é" straddle the limit.
    QByteArray text(PreviewWindow::textLimit - 1, 'a');
    text += "\xC3\xA9 and more after the limit";
    PreviewWindow window(executors.io());
    window.reloadItems({file(QStringLiteral("long.log"), text)}, 0);
    waitForLoad(window);

    ASSERT_EQ(window.content(), PreviewWindow::Content::text);
    EXPECT_EQ(window.textView()->toPlainText(), QString(PreviewWindow::textLimit - 1, u'a'));
}

TEST_F(PreviewWindowTest, UnreadableImagesAndMissingFilesGetTheirIcon)
{
    PreviewWindow window(executors.io());
    // The first file has a PNG signature but no image behind it, so it fails only once it is read.
    // The last declares 40000 x 40000 pixels, 1.6 billion, which would take 6.4 GB at four bytes
    // each. For both, the icon can only be checked after the wait.
    window.reloadItems({file(QStringLiteral("broken.png"), "\x89PNG\r\n\x1a\n but nothing else"),
                        QUrl::fromLocalFile(home.path() + QStringLiteral("/gone.pdf")),
                        file(QStringLiteral("bomb.png"), DeclaredSizeImages::png({40000, 40000}))},
                       0);
    waitForLoad(window);
    EXPECT_EQ(window.content(), PreviewWindow::Content::icon);
    EXPECT_EQ(window.nameLabel()->text(), QStringLiteral("broken.png"));

    // A missing file gets its icon without a wait, and its size is left empty instead of being
    // shown as zero.
    window.showNext();
    EXPECT_EQ(window.content(), PreviewWindow::Content::icon);
    EXPECT_EQ(window.nameLabel()->text(), QStringLiteral("gone.pdf"));
    EXPECT_TRUE(window.sizeLabel()->text().isEmpty());

    // An image that declares more pixels than may be decoded.
    window.showNext();
    waitForLoad(window);
    EXPECT_EQ(window.content(), PreviewWindow::Content::icon);
    EXPECT_EQ(window.nameLabel()->text(), QStringLiteral("bomb.png"));
}

TEST_F(PreviewWindowTest, CoordinatorsShareTheOneWindow)
{
    std::unique_ptr<PreviewWindow> made;
    // Called with false, the provider only reports the window there is, which may be null; with
    // true it makes one the first time and hands out the same one after that. The test owns the
    // window, and the coordinators just get a pointer to it.
    const PreviewPanel::Provider provider = [this, &made](bool make) -> PreviewPanel * {
        if (make && !made)
            made = std::make_unique<PreviewWindow>(executors.io());
        return made.get();
    };
    const QList<QUrl> three{file(QStringLiteral("a.txt"), "a"), file(QStringLiteral("b.txt"), "b"),
                            file(QStringLiteral("c.txt"), "c")};
    PreviewCoordinator library(provider);
    PreviewCoordinator shelf(provider);

    // Indexes outside the list are brought to its nearest end: 7 becomes 2 with three files, and
    // -2 below becomes 0.
    library.preview(three, 7);
    PreviewWindow *window = made.get();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->currentIndex(), 2);
    waitForLoad(*window);
    EXPECT_EQ(window->textView()->toPlainText(), QStringLiteral("c"));

    shelf.preview({three[1]}, -2);
    EXPECT_EQ(made.get(), window);
    EXPECT_EQ(window->items(), QList<QUrl>{three[1]});
    waitForLoad(*window);
    EXPECT_EQ(window->textView()->toPlainText(), QStringLiteral("b"));

    // An empty list clears what the window shows; closing it is a separate step.
    library.preview({}, 0);
    EXPECT_EQ(window->content(), PreviewWindow::Content::nothing);

    library.close();
    EXPECT_FALSE(window->isVisible());
}

// Files are read on worker threads: a file that takes long to read leaves the window free to
// page on, and its late answer never replaces the file shown since.
TEST_F(PreviewWindowTest, FilesAreReadOffTheGuiThreadAndTheNewestRequestWins)
{
    const QList<QUrl> items{file(QStringLiteral("slow.txt"), "slow"), pdf(QStringLiteral("quick.pdf"), 3)};
    QSemaphore gate;
    std::atomic<int> readOnGuiThread{0};
    std::atomic<bool> slowStarted{false};
    std::atomic<bool> slowDone{false};
    QThread *const gui = QThread::currentThread();
    // Stands in front of the real loader. The semaphore starts at 0, so the slow file's read
    // blocks until the test releases it, while the PDF's read goes straight through. Each read
    // also notes whether it ran on the GUI thread.
    PreviewWindow window(executors.io(), nullptr, [&](const QString &path, const QString &mime, const QSize &box) {
        readOnGuiThread += QThread::currentThread() == gui;
        const bool slow = path.endsWith(QLatin1String("slow.txt"));
        if (slow) {
            slowStarted = true;
            gate.acquire();
        }
        std::shared_ptr<PreviewWindow::Loaded> loaded = PreviewWindow::load(path, mime, box);
        slowDone = slowDone || slow;
        return loaded;
    });
    // Releases the gate if an ASSERT leaves the test early; otherwise the worker would wait for
    // ever. It is declared after the window and so runs before the window is destroyed. The second
    // release on the normal path just adds a permit nobody takes.
    const auto open = qScopeGuard([&] { gate.release(); });

    window.reloadItems(items, 0);
    window.present();
    EXPECT_TRUE(window.isLoading());
    EXPECT_EQ(window.content(), PreviewWindow::Content::text);
    // Paging on before the slow read has begun would prove little; from here on it is certain to
    // be under way and stuck.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slowStarted.load(); }));
    QTest::keyClick(&window, Qt::Key_Right);
    waitForLoad(window);
    EXPECT_EQ(window.content(), PreviewWindow::Content::pdf);
    EXPECT_EQ(window.pdfView()->pageCount(), 3);

    gate.release();
    // The flag is set before the loader returns, so it only says that the read is over. The window
    // gets the answer later, through the event loop, which is why a second wait follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slowDone.load(); }));
    // The late answer has arrived once its watcher, deleted after the answer, is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChildren<QFutureWatcherBase *>().isEmpty(); }));
    EXPECT_EQ(window.currentIndex(), 1);
    EXPECT_EQ(window.content(), PreviewWindow::Content::pdf);
    EXPECT_TRUE(window.textView()->toPlainText().isEmpty());
    EXPECT_EQ(readOnGuiThread, 0);
}

// A window closed at quit while a file is stuck being read (a stalled mount) goes at once: the
// read ends on the readers' pool when it does, and what it read goes nowhere.
TEST_F(PreviewWindowTest, AWindowGoesAtOnceWhileAReadIsStuck)
{
    const QUrl stuck = file(QStringLiteral("stuck.txt"), "never shown");
    // Shared and captured by value, because the read outlasts the window and may outlast this
    // function if a check fails. References to locals would dangle then.
    auto gate = std::make_shared<QSemaphore>();
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const auto open = qScopeGuard([&] { gate->release(); });
    auto window = std::make_unique<PreviewWindow>(
        executors.io(), nullptr, [gate, started, ended](const QString &path, const QString &mime, const QSize &box) {
            *started = true;
            gate->acquire();
            std::shared_ptr<PreviewWindow::Loaded> loaded = PreviewWindow::load(path, mime, box);
            *ended = true;
            return loaded;
        });
    window->reloadItems({stuck}, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started->load(); }));

    QElapsedTimer clock;
    clock.start();
    // The gate is still closed, so a destructor that waited for the read would never return. The
    // second allowed is generous, to spare slow machines.
    window.reset();
    EXPECT_LT(clock.elapsed(), 1000);

    gate->release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended->load(); }));
    // The loader sets its flag just before it returns, so the pool is waited for too. Whatever was
    // posted to this thread is then delivered within this test, so an event reaching for the
    // destroyed window fails here and not in a later one.
    EXPECT_TRUE(executors.io().waitForDone(5000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A PDF read for showing and then let go of unshown (the window went while its read was under
// way): the document closes its stream before the file it reads goes.
TEST_F(PreviewWindowTest, APdfReadButNeverShownIsLetGoOfSafely)
{
    const QUrl url = pdf(QStringLiteral("unshown.pdf"), 1);
    // load() is called directly, without a window or a pool, so this test holds the only reference
    // to the result and decides when it goes.
    std::shared_ptr<PreviewWindow::Loaded> loaded =
        PreviewWindow::load(url.toLocalFile(), QStringLiteral("application/pdf"), QSize(200, 200));
    ASSERT_TRUE(loaded);
    loaded.reset(); // under AddressSanitizer, a file freed before its document fails here
}

} // namespace
