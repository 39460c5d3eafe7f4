// The expanded shelf (340 × 460, offscreen): a shelf of 500 files scrolled a step per frame
// with every thumbnail already made; the first frame of each new screenful when jumping a page
// at a time with no thumbnail made yet (they arrive afterwards, off the GUI thread); what the
// grid keeps and drops of thumbnails; and the longest GUI-thread stretch while the estimates
// of 50 photos of 4000 × 3000 refresh after a change of preset; and the longest GUI-thread
// stretch while the 500 tiles move on the real clock: a tile coming in at the end, the first
// tile removed (the 499 others slide up) and put back (they slide down again).
//
// Options: --rounds N (preset changes, 4 by default).
#include "preview/ThumbnailService.h"
#include "shelf/export/ShelfExportBackend.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/views/ShelfGrid.h"
#include "shelf/views/ShelfView.h"
#include "shelf/views/ShelfViewState.h"

#include "support/BenchExecutors.h"
#include "support/BenchFigures.h"
#include "support/BenchHome.h"
#include "support/BenchPhotos.h"
#include "support/StallMeter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kItems = 500;
constexpr double kFrameMs = 16.0;

QStringList writePictures(const QString &folder, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
        QPainter painter(&image);
        painter.fillRect(40, 40, 200 + i % 300, 160, Qt::white);
        painter.end();
        const QString path = QDir(folder).filePath(QStringLiteral("picture-%1.png").arg(i, 3, 10, QLatin1Char('0')));
        image.save(path);
        paths.append(path);
    }
    return paths;
}

struct Expanded
{
    ShelfStore shelf{QUuid::createUuid(), QStringLiteral("Bench"), ShelfColor::graphite, ShelfKind::regular(), false,
                     std::nullopt};
    ShelfViewState state;
    std::unique_ptr<ShelfView> view;

    Expanded(const QList<ShelfItem> &items, ThumbnailService *thumbnails)
    {
        shelf.add(items);
        ShelfViewServices services;
        services.thumbnails = thumbnails;
        view = std::make_unique<ShelfView>(shelf, state, services, [] {});
        view->resize(340, 460);
        view->show();
        QApplication::processEvents();
    }
    ShelfGrid &grid() { return *view->grid(); }
};

// Paints the grid at each scroll position; the milliseconds of each frame.
std::vector<double> scrollFrames(ShelfGrid &grid, int step)
{
    std::vector<double> frames;
    QScrollBar *bar = grid.verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += step) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(value);
        grid.viewport()->repaint();
        frames.push_back(BenchFigures::millisecondsOf(timer));
    }
    return frames;
}

void waitForThumbnails(ShelfGrid &grid)
{
    // The grid asks for the pictures of a frame just after it.
    QApplication::processEvents();
    QElapsedTimer waited;
    waited.start();
    while (grid.pendingThumbnails() > 0 && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void report(const char *what, const std::vector<double> &frames)
{
    const double worst = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    std::printf("%-52s frames %4zu  p50 %6.2f ms  p95 %6.2f ms  max %6.2f ms  (goal <= %.0f ms: %s)\n", what,
                frames.size(), BenchFigures::percentile(frames, 0.5), BenchFigures::percentile(frames, 0.95), worst,
                kFrameMs, qPrintable(BenchFigures::verdict(worst <= kFrameMs)));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home);
    QApplication application(argc, argv);
    const int rounds = BenchFigures::option(argc, argv, "--rounds", 4);

    QTemporaryDir pictures;
    const QStringList paths = writePictures(pictures.path(), kItems);
    QList<ShelfItem> items;
    for (const QString &path : paths)
        items.append(ShelfItem::file(path));

    // 1. Scrolling with every thumbnail made.
    {
        ThumbnailService thumbnails(benchExecutors().io());
        Expanded expanded(items, &thumbnails);
        ShelfGrid &grid = expanded.grid();
        const int page = grid.viewport()->height();
        for (int value = 0; value <= grid.verticalScrollBar()->maximum() + page; value += page / 2) {
            grid.verticalScrollBar()->setValue(value);
            grid.viewport()->repaint();
            waitForThumbnails(grid);
            grid.viewport()->repaint();
            waitForThumbnails(grid);
        }
        std::printf("thumbnails kept after a full pass: %d of %d\n", grid.thumbnailCount(), kItems);
        scrollFrames(grid, 24); // the tiles' pictures are made on this first pass
        report("scroll 500 items, 24 px a frame, thumbnails cached", scrollFrames(grid, 24));
    }

    // 2. A new screenful at a time, no thumbnail made yet; they come later.
    {
        ThumbnailService thumbnails(benchExecutors().io());
        Expanded expanded(items, &thumbnails);
        ShelfGrid &grid = expanded.grid();
        std::vector<double> firstFrames;
        const int page = grid.viewport()->height();
        for (int value = 0; value <= grid.verticalScrollBar()->maximum(); value += page) {
            QElapsedTimer timer;
            timer.start();
            grid.verticalScrollBar()->setValue(value);
            grid.viewport()->repaint();
            firstFrames.push_back(BenchFigures::millisecondsOf(timer));
            waitForThumbnails(grid);
            grid.viewport()->repaint();
        }
        report("first frame of a new screenful, thumbnails later", firstFrames);

        // Items that leave while their thumbnails are made: the late pictures are dropped.
        grid.verticalScrollBar()->setValue(0);
        thumbnails.clear();
        QList<ShelfItem> fresh;
        for (const QString &path : paths.mid(0, 40))
            fresh.append(ShelfItem::file(path));
        expanded.shelf.clear();
        expanded.shelf.add(fresh);
        grid.viewport()->repaint();
        QApplication::processEvents(); // the frame's pictures are asked for just after it
        const int asked = grid.pendingThumbnails();
        expanded.shelf.clear();
        waitForThumbnails(grid);
        std::printf("late thumbnails for items gone: %d asked, %d dropped, %d kept\n", asked, grid.droppedThumbnails(),
                    grid.thumbnailCount());
        std::printf("thumbnail budget: %d KB in the grid, %d pictures in the service\n", ShelfGrid::thumbnailKilobytes,
                    ThumbnailService::cacheLimit);
    }

    // 3. Changing the preset on 50 large photos, first on a shelf with no view (the estimates'
    // own cost on the GUI thread), then with the shelf expanded.
    {
        QTemporaryDir photos;
        const QStringList photoPaths = BenchPhotos::write(photos.path(), 50);
        QList<ShelfItem> photoItems;
        for (const QString &path : photoPaths)
            photoItems.append(ShelfItem::file(path));
        ShelfExportBackend backend{benchExecutors().io()};
        ThumbnailService thumbnails(benchExecutors().io());
        for (const bool withView : {false, true}) {
            Expanded expanded({}, &thumbnails);
            if (!withView)
                expanded.view.reset();
            expanded.shelf.setServices(&backend);
            expanded.shelf.add(photoItems);
            while (!expanded.shelf.estimatesSettled())
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (withView)
                waitForThumbnails(expanded.grid());
            const QList<ExportPreset> presets{ExportPreset::web(), ExportPreset::small(), ExportPreset::email(),
                                              ExportPreset::original()};
            std::vector<double> stretches;
            std::vector<double> seconds;
            QString causes;
            for (int round = 0; round < rounds; ++round) {
                // Each round's files are new to the encoder, as after an edit.
                BenchPhotos::touch(photoPaths, round + (withView ? 100 : 1));
                StallMeter meter;
                meter.start();
                QElapsedTimer timer;
                timer.start();
                expanded.shelf.setPreset(presets.at(round % presets.size()));
                while (!expanded.shelf.estimatesSettled())
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                QApplication::processEvents();
                seconds.push_back(BenchFigures::secondsOf(timer));
                stretches.push_back(meter.stopMs());
                if (stretches.back() > kFrameMs)
                    causes += meter.causes(2);
            }
            const double worst = *std::max_element(stretches.begin(), stretches.end());
            std::printf("preset change on 50 photos 4000x3000, %s: estimates in %.2f s (median), longest GUI "
                        "stretch p50 %.2f ms max %.2f ms (goal <= %.0f ms: %s)\n",
                        withView ? "shelf expanded" : "no view (baseline)", BenchFigures::percentile(seconds, 0.5),
                        BenchFigures::percentile(stretches, 0.5), worst, kFrameMs,
                        qPrintable(BenchFigures::verdict(worst <= kFrameMs)));
            if (!causes.isEmpty())
                std::printf("%s\n", qPrintable(causes));
        }
    }
    // 4. The motion of the items on a shelf of 500, thumbnails made, on the real clock.
    {
        ThumbnailService thumbnails(benchExecutors().io());
        Expanded expanded(items, &thumbnails);
        ShelfGrid &grid = expanded.grid();
        QScrollBar *bar = grid.verticalScrollBar();
        const auto untilAtRest = [&grid] {
            QElapsedTimer waited;
            waited.start();
            while (grid.isMoving() && waited.elapsed() < 5000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            QApplication::processEvents();
        };
        const auto measure = [&](const char *what, const std::function<void()> &change) {
            std::vector<double> stretches;
            std::vector<double> seconds;
            QString causes;
            for (int round = 0; round < std::max(rounds, 3); ++round) {
                StallMeter meter;
                meter.start();
                QElapsedTimer timer;
                timer.start();
                change();
                untilAtRest();
                seconds.push_back(BenchFigures::secondsOf(timer));
                stretches.push_back(meter.stopMs());
                if (stretches.back() > kFrameMs)
                    causes += meter.causes(2);
            }
            const double worst = *std::max_element(stretches.begin(), stretches.end());
            std::printf("%-52s motion %.2f s, longest GUI stretch p50 %.2f ms max %.2f ms (goal <= %.0f ms: %s)\n",
                        what, BenchFigures::percentile(seconds, 0.5), BenchFigures::percentile(stretches, 0.5), worst,
                        kFrameMs, qPrintable(BenchFigures::verdict(worst <= kFrameMs)));
            if (!causes.isEmpty())
                std::printf("%s\n", qPrintable(causes));
        };
        const auto warm = [&] {
            grid.viewport()->repaint();
            waitForThumbnails(grid);
            grid.viewport()->repaint();
        };

        bar->setValue(bar->maximum());
        warm();
        int added = 0;
        measure("500 items: a tile comes in at the end", [&] {
            expanded.shelf.add({ShelfItem::text(QStringLiteral("note %1").arg(++added))});
            bar->setValue(bar->maximum());
        });
        bar->setValue(0);
        warm();
        measure("500 items: the first removed, the others slide up", [&] {
            expanded.shelf.remove(expanded.shelf.items().first());
        });
        measure("500 items: the removal undone, the others slide back", [&] {
            expanded.shelf.remove(expanded.shelf.items().first());
            untilAtRest();
            grid.withMotion(ShelfGrid::removalMotion(), [&] { expanded.shelf.undoRemove(); });
        });
    }
    return 0;
}
