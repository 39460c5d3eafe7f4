// The shelves' panels at launch and on the hot key: 10 open shelves of 200 items each, shown
// offscreen. Prints the time from toggle() (what Meta+Alt+S runs) to the front shelf's panel
// having painted, over repeated show-and-hide rounds, and the time that restoring the 10 shelves
// left on screen takes at launch (reading the library and its shelf files, making, placing and
// painting the panels), which comes before the library window's first paint.
//
// Options: --rounds N (toggle rounds, 40 by default), --launches N (5 by default).
#include "shelf/model/ShelfItem.h"
#include "shelf/model/ShelfLibrary.h"
#include "shelf/windows/ShelfController.h"
#include "shelf/windows/ShelfPanel.h"

#include "support/BenchFigures.h"
#include "support/BenchHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kShelves = 10;
constexpr int kItems = 200;

// Delays run at once when asked to: the fades' ends are not what is measured.
class ImmediateClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    double uptime() const override { return 0; }
    void callAfter(std::chrono::milliseconds, QObject *context, std::function<void()> action) override
    {
        m_pending.push_back({QPointer<QObject>(context), context != nullptr, std::move(action)});
    }
    void runPending()
    {
        std::vector<Pending> pending;
        pending.swap(m_pending);
        for (Pending &call : pending) {
            if (!call.hasContext || call.context)
                call.action();
        }
    }

private:
    struct Pending
    {
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> action;
    };
    std::vector<Pending> m_pending;
};

void paintVisible(ShelfController &controller)
{
    for (const ShelfController::Shelf &shelf : controller.visibleShelves())
        controller.panel(shelf->id())->repaint();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home);
    QApplication application(argc, argv);
    const int rounds = BenchFigures::option(argc, argv, "--rounds", 40);
    const int launches = BenchFigures::option(argc, argv, "--launches", 5);
    const QString folder = home.path() + QStringLiteral("/Shelves");

    ImmediateClock clock;
    ShelfEnvironment environment;
    environment.clock = &clock;
    auto controller = std::make_unique<ShelfController>(folder, std::nullopt, environment, clock);
    for (int s = 0; s < kShelves; ++s) {
        const ShelfController::Shelf shelf = controller->library().newShelf();
        QList<ShelfItem> items;
        for (int i = 0; i < kItems; ++i)
            items.append(ShelfItem::text(QStringLiteral("Note %1 of shelf %2").arg(i).arg(s)));
        shelf->add(items);
    }

    std::vector<double> toggles;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        controller->toggle();
        controller->panel(*controller->frontID())->repaint();
        toggles.push_back(BenchFigures::millisecondsOf(timer));
        if (controller->visibleShelves().size() != kShelves) {
            std::fprintf(stderr, "toggle showed %lld shelves\n", static_cast<long long>(controller->visibleShelves().size()));
            return 1;
        }
        // The rest of the round (the other panels' paints, the hide) is not timed.
        paintVisible(*controller);
        QApplication::processEvents();
        controller->toggle();
        clock.runPending();
        QApplication::processEvents();
    }

    // Leave all ten on screen, as at a quit, then launch again and again.
    controller->toggle();
    paintVisible(*controller);
    std::vector<double> restores;
    for (int launch = 0; launch < launches; ++launch) {
        controller.reset();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        controller = std::make_unique<ShelfController>(folder, std::nullopt, environment, clock);
        controller->installSystemEntryPoints();
        paintVisible(*controller);
        restores.push_back(BenchFigures::millisecondsOf(timer));
        if (controller->visibleShelves().size() != kShelves) {
            std::fprintf(stderr, "launch restored %lld shelves\n",
                         static_cast<long long>(controller->visibleShelves().size()));
            return 1;
        }
    }

    std::printf("%d shelves of %d items\n", kShelves, kItems);
    std::printf("toggle to the front panel painted: median %.2f ms, 95th percentile %.2f ms, worst %.2f ms "
                "(goal: 95th percentile under 50 ms)\n",
                BenchFigures::percentile(toggles, 0.5), BenchFigures::percentile(toggles, 0.95),
                *std::max_element(toggles.begin(), toggles.end()));
    std::printf("launch restoring them, painted: median %.1f ms, worst %.1f ms (goal: under 150 ms)\n",
                BenchFigures::percentile(restores, 0.5), *std::max_element(restores.begin(), restores.end()));
    return 0;
}
