// The settings window over full stores: 1,000 applications never recorded, 50 recipes of four
// steps, five watched folders. Times Settings… (making the window as the app does, showing it)
// to its first painted frame, opening on the Folders tab as the menu does, and on the Shelf and
// Actions tabs, which hold the long lists (goal: 100 ms at most). Everything the window reads
// while it opens is in memory; the Scripts folder is listed on a thread of the Actions tab's own.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise. Options: --rounds N (20).
#include "app/LibraryViewModel.h"
#include "clipboard/engine/ClipboardHistory.h"
#include "platform/core/Defaults.h"
#include "platform/core/Executors.h"
#include "platform/core/Settings.h"
#include "platform/desktop/SystemClipboard.h"
#include "platform/x11/SourceApps.h"
#include "shelf/feeds/WatchedFolderStore.h"
#include "shelf/recipes/ShelfRecipeStore.h"
#include "support/BenchFigures.h"
#include "support/BenchHome.h"
#include "support/NullClipboard.h"
#include "views/design/Symbol.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SettingsWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kIgnored = 1000;
constexpr int kRecipes = 50;

// Names every application from memory, as a desktop that knows them all.
class NamedApps : public SourceApps
{
public:
    std::optional<SourceApp> activeApp() const override { return std::nullopt; }
    QList<SourceApp> runningApps() const override { return {}; }
    std::optional<QString> name(const QString &id) const override { return id.section(QLatin1Char('.'), -1); }
};

// Notes when the window's first frame has been painted (by the window or any of its children).
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *watched) : m_watched(watched) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    bool painted = false;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(object);
            if (widget == m_watched || m_watched->isAncestorOf(widget))
                painted = true;
        }
        return false;
    }

private:
    QWidget *m_watched;
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useBenchHome(home);
    QApplication application(argc, argv);
    const int rounds = BenchFigures::option(argc, argv, "--rounds", 20);

    Defaults defaults(home.path() + QStringLiteral("/Kavvo/Kavvo.conf"));
    Settings settings(defaults);
    NullClipboard board;
    Executors executors;
    ClipboardHistory history(std::nullopt, board, executors);
    QSet<QString> ignored;
    for (int i = 0; i < kIgnored; ++i)
        ignored.insert(QStringLiteral("org.example.App%1").arg(i, 4, 10, QLatin1Char('0')));
    history.setIgnoredBundleIDs(ignored);
    ShelfRecipeStore recipes(settings);
    QList<ShelfRecipe> list;
    for (int i = 0; i < kRecipes; ++i) {
        ShelfRecipe recipe;
        recipe.name = QStringLiteral("Action %1").arg(i + 1);
        recipe.symbol = QStringLiteral("bolt");
        recipe.steps = {ShelfRecipeStep::resize(QStringLiteral("email")), ShelfRecipeStep::rename(QStringLiteral("{name} {n}")),
                        ShelfRecipeStep::zip(QStringLiteral("Shelf {date}")), ShelfRecipeStep::copyToClipboard()};
        list.append(recipe);
    }
    recipes.setRecipes(list);
    WatchedFolderStore watched(settings);
    QList<WatchedFolder> folders;
    for (int i = 0; i < 5; ++i)
        folders.append({QUuid::createUuid(), QByteArray("bookmark"), QStringLiteral("Folder %1").arg(i),
                        home.path() + QStringLiteral("/Folder %1").arg(i)});
    watched.setFolders(folders);
    NamedApps apps;
    LibraryViewModel library;

    SettingsServices services;
    services.settings = &settings;
    services.recipes = &recipes;
    services.watchedFolders = &watched;
    services.clipboardHistory = [&history] { return &history; };
    services.sourceApps = &apps;

    // The app has painted its library window before Settings… can be chosen: the fonts and the
    // icon theme are loaded by then. A window with a symbol, painted once, stands in for it.
    {
        QLabel label(QStringLiteral("Kavvo"));
        label.setPixmap(Symbol::pixmap(QStringLiteral("gearshape"), 16, Qt::black));
        PaintWatch watch(&label);
        label.show();
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    struct Opening
    {
        const char *name;
        std::optional<SettingsTab> tab;
    };
    std::printf("%d applications never recorded, %d recipes of 4 steps, 5 watched folders\n", kIgnored, kRecipes);
    for (const Opening &opening : {Opening{"Settings… (Folders tab)", std::nullopt},
                                   Opening{"on the Shelf tab", SettingsTab::shelf},
                                   Opening{"on the Actions tab (Edit Actions…)", SettingsTab::actions}}) {
        std::vector<double> times;
        std::optional<double> first;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            auto *window = new SettingsWindow(library, library, services);
            PaintWatch watch(window);
            if (opening.tab)
                window->view()->showTab(*opening.tab);
            window->show();
            while (!watch.painted)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            times.push_back(BenchFigures::millisecondsOf(timer));
            if (!first)
                first = times.back();
            // Closing is not timed.
            delete window;
            QCoreApplication::processEvents();
        }
        const double p95 = BenchFigures::percentile(times, 0.95);
        std::printf("%s to the first painted frame: median %.2f ms, 95th percentile %.2f ms, worst %.2f ms "
                    "(goal: 100 ms at most: %s); first opening of the process %.2f ms\n",
                    opening.name, BenchFigures::percentile(times, 0.5), p95, *std::max_element(times.begin(), times.end()),
                    qPrintable(BenchFigures::verdict(p95 <= 100)), *first);
    }
    return 0;
}
