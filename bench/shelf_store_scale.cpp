// One change of a very large shelf and one change among very many shelves, made as the app makes
// them (the shelf library with the shelves' writer queue): the longest stretch the GUI thread
// stays away from its events (a 1 ms timer), beside the goal of one frame, 16 ms, and how long
// the change takes to be on disk.
//
//   kavvo_bench_shelf_store_scale [--items 100000] [--shelves 50000] [--rounds 5]
#include "domain/UuidText.h"
#include "shelf/model/ShelfLibrary.h"
#include "support/BenchExecutors.h"
#include "support/BenchFigures.h"
#include "support/StallMeter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr double kGoalMs = 16;

// The shelves' writer queue, as the app gives the shelf library one.
WorkerPool &shelfQueue()
{
    static WorkerPool &queue = benchExecutors().serialQueue(QStringLiteral("shelves"));
    return queue;
}

ShelfEnvironment environment()
{
    ShelfEnvironment environment;
    environment.writer = &shelfQueue();
    return environment;
}

// Lets the event loop turn until what was queued for the disk so far has been written (a job
// queued after it on the same serial queue has run).
void waitForDisk()
{
    const QFuture<void> marker = shelfQueue().run([] { });
    while (!marker.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
}

struct Figures
{
    double longestMs = 0;
    double onDiskMs = 0;
    QString causes;
};

// Runs `change` from the event loop and measures it until it is on disk.
Figures measure(const std::function<void()> &change)
{
    Figures figures;
    StallMeter stalls;
    stalls.start();
    QElapsedTimer timer;
    QTimer::singleShot(0, [&] {
        timer.start();
        change();
    });
    while (!timer.isValid())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    waitForDisk();
    figures.onDiskMs = BenchFigures::millisecondsOf(timer);
    // A few more beats, so that what the change left for the loop is counted too.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    figures.longestMs = stalls.stopMs();
    if (figures.longestMs > StallMeter::sampleAfterMs)
        figures.causes = stalls.causes(1);
    return figures;
}

void report(const char *what, const QList<Figures> &rounds)
{
    double longest = 0;
    double onDisk = 0;
    QString causes;
    for (const Figures &round : rounds) {
        if (round.longestMs >= longest) {
            longest = round.longestMs;
            causes = round.causes;
        }
        onDisk = std::max(onDisk, round.onDiskMs);
    }
    std::printf("%s: longest GUI-thread stretch %.1f ms (goal: at most %.0f ms), on disk after %.0f ms at most\n",
                what, longest, kGoalMs, onDisk);
    if (!causes.isEmpty())
        std::printf("%s\n", qPrintable(causes));
    std::fflush(stdout);
}

void addToLargeShelf(const QString &folder, int itemCount, int rounds)
{
    ShelfLibrary library(folder, std::nullopt, environment());
    auto shelf = library.newShelf();
    {
        // Only the shelf keeps the list, as after a restore.
        QList<ShelfItem> items;
        items.reserve(itemCount);
        for (int i = 0; i < itemCount; ++i) {
            if (i % 10 == 9)
                items.append(ShelfItem::text(QStringLiteral("Note %1 about the photos taken that day").arg(i)));
            else
                items.append(ShelfItem::file(
                    QStringLiteral("/home/someone/Pictures/2026/IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0'))));
        }
        shelf->setItems(items);
    }
    waitForDisk();

    QList<Figures> figures;
    for (int round = 0; round < rounds; ++round) {
        figures.append(measure([&] {
            shelf->add({ShelfItem::file(QStringLiteral("/home/someone/Downloads/new %1.pdf").arg(round))});
        }));
    }
    report(qPrintable(QStringLiteral("one add to a %1-item shelf").arg(shelf->items().size() - rounds)), figures);
    if (QFile(*library.fileURL(shelf->id())).size() < itemCount * 20)
        std::printf("the shelf file is missing items\n");
}

void addToShelfWithLargeText(const QString &folder, int rounds)
{
    ShelfLibrary library(folder, std::nullopt, environment());
    auto shelf = library.newShelf();
    shelf->add({ShelfItem::text(QString(50'000'000, QLatin1Char('x')))});
    waitForDisk();

    QList<Figures> figures;
    for (int round = 0; round < rounds; ++round)
        figures.append(measure([&] { shelf->add({ShelfItem::text(QStringLiteral("note %1").arg(round))}); }));
    report("one add to a shelf holding a 50 MB text", figures);
}

void renameAmongManyShelves(const QString &folder, int shelfCount, int rounds)
{
    // The index of that many shelves, written as the library writes it.
    QByteArray index = "[";
    for (int i = 0; i < shelfCount; ++i) {
        if (i > 0)
            index += ',';
        index += R"({"id":")" + UuidText::toString(QUuid::createUuid()).toUtf8() + R"(","name":"Shelf )"
            + QByteArray::number(i + 1) + R"(","color":"blue","kind":{"regular":{}},"isPinned":false,"isOpen":true,)"
            + R"("isVisible":false})";
    }
    index += "]";
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/index.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(index) != index.size())
        return;
    file.close();

    ShelfLibrary library(folder, std::nullopt, environment());
    if (library.open().size() != shelfCount) {
        std::printf("the index of %d shelves did not load (%lld shelves)\n", shelfCount,
                    static_cast<long long>(library.open().size()));
        return;
    }
    QList<Figures> figures;
    for (int round = 0; round < rounds; ++round) {
        figures.append(measure([&] {
            library.open().at(shelfCount / 2)->setName(QStringLiteral("Renamed %1").arg(round));
        }));
    }
    report(qPrintable(QStringLiteral("one rename among %1 shelves").arg(shelfCount)), figures);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int itemCount = BenchFigures::option(argc, argv, "--items", 100'000);
    const int shelfCount = BenchFigures::option(argc, argv, "--shelves", 50'000);
    const int rounds = BenchFigures::option(argc, argv, "--rounds", 5);
    QTemporaryDir home;
    addToLargeShelf(home.filePath(QStringLiteral("large")), itemCount, rounds);
    addToShelfWithLargeText(home.filePath(QStringLiteral("text")), rounds);
    renameAmongManyShelves(home.filePath(QStringLiteral("many")), shelfCount, rounds);
    benchExecutors().shutDown();
    return 0;
}
