// The compact shelf card at scale. Prints two figures:
// - the time to paint the card of a shelf of 500 items (images, PDFs, links and notes mixed),
//   once the pile's thumbnails have come from the thumbnail service;
// - the longest stretch the GUI thread is kept from its events while the drop overlay comes in
//   and goes again over that shelf, compact and expanded (the overlay's spring in, its ease
//   out, every frame repainted as in the app);
// - the longest stretch the GUI thread is kept from its events while 1,000 files from a file
//   manager are dropped onto the card and taken in (reading the drop, adding, writing the
//   shelf file, starting the size estimates, repainting).
//
// Options: --rounds N (paints timed, 200 by default), --files N (dropped files, 1000),
// --overlays N (overlay entrances measured per face, 20).
#include "platform/core/SystemClock.h"
#include "preview/ThumbnailService.h"
#include "shelf/export/ShelfExportBackend.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/views/FannedStack.h"
#include "shelf/views/InstantActionsOverlay.h"
#include "shelf/views/ShelfCompactView.h"
#include "shelf/views/ShelfRootView.h"
#include "shelf/views/StackCard.h"
#include "shelf/windows/ShelfPanel.h"

#include "support/BenchExecutors.h"
#include "support/BenchFigures.h"
#include "support/BenchHome.h"
#include "support/StallMeter.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

constexpr int kItems = 500;
constexpr double kFrameMs = 16;

QString writeImage(const QString &folder, int i)
{
    const QString path = QStringLiteral("%1/photo-%2.png").arg(folder).arg(i);
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 160, 220));
    QPainter painter(&image);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
    painter.end();
    image.save(path);
    return path;
}

QString writePdf(const QString &folder, int i)
{
    const QString path = QStringLiteral("%1/paper-%2.pdf").arg(folder).arg(i);
    QPdfWriter writer(path);
    QPainter painter(&writer);
    painter.drawText(QRect(0, 0, 4000, 1000), QStringLiteral("Paper %1").arg(i));
    return path;
}

// Runs the event loop until `done` holds or `limitMs` passed; whether it held.
bool waitFor(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home);
    QApplication application(argc, argv);
    const int rounds = BenchFigures::option(argc, argv, "--rounds", 200);
    const int dropped = BenchFigures::option(argc, argv, "--files", 1000);
    const int overlays = BenchFigures::option(argc, argv, "--overlays", 20);
    const QString folder = home.path();

    // A shelf of 500 mixed items; the three newest, which the pile shows, are a note, a PDF
    // and an image.
    QList<ShelfItem> items;
    for (int i = 0; i < kItems - 2; ++i) {
        switch (i % 4) {
        case 0:
            items.append(ShelfItem::file(writeImage(folder, i)));
            break;
        case 1:
            items.append(ShelfItem::file(writePdf(folder, i)));
            break;
        case 2:
            items.append(ShelfItem::link(QUrl(QStringLiteral("https://www.example.com/page/%1").arg(i))));
            break;
        default:
            items.append(ShelfItem::text(QStringLiteral("Note %1: call about the launch plan").arg(i)));
        }
    }
    items.append(ShelfItem::file(writePdf(folder, kItems)));
    items.append(ShelfItem::file(writeImage(folder, kItems)));

    ThumbnailService thumbnails(benchExecutors().io());
    SystemClock clock;
    ShelfViewServices services;
    services.thumbnails = &thumbnails;
    // The views' motion runs on the app's clock, as in the app.
    services.clock = &clock;
    ShelfStore shelf(QUuid::createUuid(), QStringLiteral("Bench"), ShelfColor::blue, ShelfKind::regular(), false,
                     std::nullopt);
    shelf.add(items);
    // Hosted in a shelf panel, as in the app.
    ShelfPanel panel(clock);
    auto *root = new ShelfRootView(
        shelf, services, [] {},
        [&panel](bool expanded) { panel.resize(expanded ? ShelfPanel::expandedSize : ShelfPanel::compactSize); });
    panel.setContent(root);
    ShelfRootView &card = *root;
    panel.orderFront();
    FannedStack *stack = card.compactView()->stack();
    const bool cached = waitFor(
        [&] {
            for (const ShelfItem &item : stack->items()) {
                const StackCard *shown = stack->card(item.id);
                if (item.content.kind == ShelfItem::Content::Kind::file && (!shown || !shown->thumbnail()))
                    return false;
            }
            return true;
        },
        20000);
    if (!cached) {
        std::fprintf(stderr, "the pile's thumbnails did not arrive\n");
        return 1;
    }
    panel.repaint(); // the cards' pictures are drawn once; what follows reuses them
    std::vector<double> paints;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        panel.repaint();
        paints.push_back(BenchFigures::millisecondsOf(timer));
    }

    // The drop overlay coming in and going over the shelf of 500 items, compact and expanded:
    // the longest GUI-thread stretch of each entrance and exit.
    struct OverlayFigures
    {
        const char *face;
        std::vector<double> stretches;
        std::vector<double> frames;
        std::vector<double> firstFrames;
    };
    std::vector<OverlayFigures> overlayFigures;
    QString overlayCauses;
    {
        QMimeData words;
        words.setText(QStringLiteral("some words"));
        const InstantActionsOverlay &overlay = *card.overlay();
        for (const bool expanded : {false, true}) {
            card.toggle(expanded);
            // The faces' cross-fade and the grid's first pictures are over before measuring.
            waitFor([] { return false; }, 1000);
            OverlayFigures figures{expanded ? "expanded" : "compact", {}, {}, {}};
            for (int round = 0; round < overlays; ++round) {
                const QPoint at(card.width() / 2, 30);
                StallMeter meter;
                meter.start();
                QDragEnterEvent enter(at, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&card, &enter);
                const bool entered = waitFor(
                    [&] { return overlay.entranceOpacity() >= 1 && overlay.graphicsEffect() == nullptr; }, 5000);
                QDragLeaveEvent leave;
                QApplication::sendEvent(&card, &leave);
                const bool left = waitFor([&] { return !overlay.isVisible(); }, 5000);
                figures.stretches.push_back(meter.stopMs());
                if (!entered || !left) {
                    std::fprintf(stderr, "the overlay did not come and go\n");
                    return 1;
                }
                if (figures.stretches.back() > kFrameMs)
                    overlayCauses += meter.causes(2);
            }
            // The drag's entry taken and the entrance's first frame painted, on their own.
            for (int round = 0; round < overlays; ++round) {
                QElapsedTimer timer;
                timer.start();
                QDragEnterEvent entry(QPoint(card.width() / 2, 30), Qt::CopyAction, &words, Qt::LeftButton,
                                      Qt::NoModifier);
                QApplication::sendEvent(&card, &entry);
                panel.repaint();
                figures.firstFrames.push_back(BenchFigures::millisecondsOf(timer));
                QDragLeaveEvent leave;
                QApplication::sendEvent(&card, &leave);
                waitFor([&] { return !overlay.isVisible(); }, 5000);
            }
            // One frame of the entrance, painted on its own: the panel under a half-faded,
            // shrunk overlay (the overlay's picture taken once, as during the motion).
            QDragEnterEvent enter(QPoint(card.width() / 2, 30), Qt::CopyAction, &words, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(&card, &enter);
            waitFor([&] { return overlay.entranceOpacity() >= 1 && overlay.graphicsEffect() == nullptr; }, 5000);
            card.overlay()->setEntrance(0.5, 0.98);
            panel.repaint();
            for (int round = 0; round < rounds / 4; ++round) {
                QElapsedTimer timer;
                timer.start();
                card.overlay()->setEntrance(0.5 + 0.001 * (round % 2), 0.98);
                panel.repaint();
                figures.frames.push_back(BenchFigures::millisecondsOf(timer));
            }
            card.overlay()->setEntrance(1, 1);
            QDragLeaveEvent leave;
            QApplication::sendEvent(&card, &leave);
            waitFor([&] { return !overlay.isVisible(); }, 5000);
            overlayFigures.push_back(std::move(figures));
        }
        card.toggle(false);
        waitFor([] { return false; }, 500);
    }

    // 1,000 files dropped from a file manager onto an empty card over a shelf with its file
    // and its estimates, as in the app.
    QList<QUrl> urls;
    const QString dropFolder = folder + QStringLiteral("/drop");
    QDir().mkpath(dropFolder);
    for (int i = 0; i < dropped; ++i) {
        const QString path = QStringLiteral("%1/file-%2.txt").arg(dropFolder).arg(i);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("some text\n");
        urls.append(QUrl::fromLocalFile(path));
    }
    ShelfExportBackend exporting{benchExecutors().io()};
    ShelfStore target(QUuid::createUuid(), QStringLiteral("Drop"), ShelfColor::graphite, ShelfKind::regular(), false,
                      folder + QStringLiteral("/Drop.json"));
    target.setServices(&exporting);
    ShelfRootView dropCard(
        target, services, [] {}, [](bool) {});
    dropCard.resize(200, 232);
    dropCard.show();
    QApplication::processEvents();
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(100, 30); // the add area
    StallMeter meter;
    meter.start();
    QTimer::singleShot(0, &dropCard, [&] {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dropCard, &enter);
    });
    QTimer::singleShot(5, &dropCard, [&] {
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dropCard, &move);
    });
    double dropEventMs = 0;
    QTimer::singleShot(10, &dropCard, [&] {
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QElapsedTimer handling;
        handling.start();
        QApplication::sendEvent(&dropCard, &drop);
        dropEventMs = BenchFigures::millisecondsOf(handling);
    });
    QElapsedTimer intake;
    intake.start();
    const bool settled = waitFor([&] { return target.items().size() == dropped && target.estimatesSettled(); }, 60000);
    const double intakeMs = BenchFigures::millisecondsOf(intake);
    // A moment more for the repaints and the last estimates' results.
    waitFor([] { return false; }, 300);
    const double longest = meter.stopMs();
    if (!settled) {
        std::fprintf(stderr, "the drop was not taken in: %lld items\n", static_cast<long long>(target.items().size()));
        return 1;
    }

    std::printf("compact card over %d items at %.0fx: paint median %.2f ms, 95th percentile %.2f ms, worst %.2f ms "
                "(goal: under 8 ms once thumbnails are cached)\n",
                kItems, card.devicePixelRatioF(), BenchFigures::percentile(paints, 0.5),
                BenchFigures::percentile(paints, 0.95), *std::max_element(paints.begin(), paints.end()));
    for (const OverlayFigures &figures : overlayFigures) {
        const double worst = *std::max_element(figures.stretches.begin(), figures.stretches.end());
        std::printf("drop overlay coming in and going over %d items, %s (%d times): longest GUI-thread stretch p50 "
                    "%.2f ms, max %.2f ms (goal: every stretch at most %.0f ms: %s)\n",
                    kItems, figures.face, int(figures.stretches.size()), BenchFigures::percentile(figures.stretches, 0.5),
                    worst, kFrameMs, qPrintable(BenchFigures::verdict(worst <= kFrameMs)));
        std::printf("  the drag's entry and the first frame, %s: median %.2f ms, 95th percentile %.2f ms; a later "
                    "frame: median %.2f ms, 95th percentile %.2f ms\n",
                    figures.face, BenchFigures::percentile(figures.firstFrames, 0.5),
                    BenchFigures::percentile(figures.firstFrames, 0.95), BenchFigures::percentile(figures.frames, 0.5),
                    BenchFigures::percentile(figures.frames, 0.95));
    }
    if (!overlayCauses.isEmpty())
        std::printf("%s\n", qPrintable(overlayCauses));
    std::printf("drop of %d files: the drop event took %.1f ms, all taken in and estimated after %.0f ms; longest "
                "GUI-thread stretch %.1f ms (goal: every stretch at most 50 ms)\n",
                dropped, dropEventMs, intakeMs, longest);
    const QString causes = meter.causes(5);
    if (!causes.isEmpty())
        std::printf("%s\n", qPrintable(causes));
    return 0;
}
