// The library at scale through the running app's own road, beside the system's file finders on
// the same tree, in one run:
//  - makes the home-like tree of the library benchmarks (100,000 files by default, `--files N`
//    for another count) or takes `--tree DIR` (kept between runs; made when missing);
//  - times the peers over it: `find -printf`, `updatedb` into a new database plus one `plocate`
//    search, and `updatedb` again over its own database (when they are installed);
//  - opens an empty library as the app does (store, full-text index, view model), adds the
//    folder with LibraryViewModel::addFolder and times it until it is searchable (the scan ends
//    and every file is in the store and in the index), with the longest GUI-thread stretch;
//  - lets the app sit, then reads its resident memory (settled, `--settle S` seconds, 30 by
//    default);
//  - closes the library and opens it anew as at start (restoreFolders, which rescans the folder
//    and watches it): times the first search typed right after opening, and the rescan until
//    it ends; then the settled memory of the idle app;
//  - types searches key by key (a key every 40 ms) and times the debounced search up to its new
//    result list, p50 / p95;
//  - makes a file deep in the watched folder and times it until the library counts it, telling
//    whether the whole folder was rescanned for it; then removes it the same way, with the
//    longest GUI-thread stretch over both.
//
// Options: --files N, --tree DIR, --settle S, --phrases N (rounds of typed searches, 5),
// --only-changes (adds the folder, waits `--settle` seconds for the watch, then times the new
// file and its removal alone: no peers, no reopening, no typed searches, no memory figures).
#include "app/LibraryViewModel.h"
#include "library/catalog/LibraryContainer.h"
#include "library/scan/ResolvedFolder.h"
#include "library/search/SearchIndexService.h"
#include "platform/fs/Bookmark.h"
#include "support/BenchExecutors.h"
#include "support/BenchFigures.h"
#include "support/HomeTree.h"
#include "support/SqliteCount.h"
#include "support/StallMeter.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace BenchFigures;

namespace {

// Runs the event loop until `done` holds (checked every 5 ms) or `timeoutMs` passes; whether it held.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

// The library as the application opens it at start: the store, the shared index, the model.
struct Session
{
    explicit Session(const QString &dataFolder)
        : opened(LibraryContainer::open(dataFolder)), index(benchIndexQueue(), dataFolder + QStringLiteral("/search.sqlite"))
    {
        LibraryEnvironment environment;
        environment.searchIndex = &index;
        model.emplace(environment);
        model->attach(*opened.container);
    }
    ~Session() { model.reset(); }

    LibraryContainer opened;
    SearchIndexService index;
    std::optional<LibraryViewModel> model;
};

// Types `text` key by key, a key every 40 ms, and times the debounced search from its parse to
// its new result list; -1 when no list came within 10 s.
double typeSearch(LibraryViewModel &model, const QString &text, qsizetype *results = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    qint64 parsedAt = -1;
    qint64 filesAt = -1;
    const auto parsed = QObject::connect(&model, &LibraryViewModel::parsedQueryChanged,
                                         [&] { parsedAt = clock.nsecsElapsed(); });
    const auto files = QObject::connect(&model, &LibraryViewModel::filesChanged, [&] {
        if (parsedAt >= 0)
            filesAt = clock.nsecsElapsed();
    });
    for (qsizetype n = 1; n <= text.size(); ++n) {
        if (n > 1)
            runFor(40);
        parsedAt = filesAt = -1;
        model.updateSearch(text.left(n));
    }
    const bool shown = runUntil([&] { return parsedAt >= 0 && filesAt > parsedAt; }, 10'000);
    QObject::disconnect(parsed);
    QObject::disconnect(files);
    if (results)
        *results = model.files().size();
    return shown ? double(filesAt - parsedAt) / 1e6 : -1;
}

void line(const char *job, const QString &value, const QString &goal)
{
    std::printf("%-50s %-40s %s\n", job, qPrintable(value), qPrintable(goal));
}

QString seconds(double s)
{
    return QStringLiteral("%1 s").arg(s, 0, 'f', 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int fileCount = option(argc, argv, "--files", 100'000);
    const int settleSeconds = option(argc, argv, "--settle", 30);
    const int phraseRounds = option(argc, argv, "--phrases", 5);
    QString treePath;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--tree"))
            treePath = args[++i];
    }
    const bool onlyChanges = args.contains(QLatin1String("--only-changes"));

    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/kavvo-app-scale-XXXXXX"));
    if (treePath.isEmpty())
        treePath = scratch.path() + QStringLiteral("/home");
    if (!QDir(treePath).exists()) {
        std::fprintf(stderr, "Making %d files under %s...\n", fileCount, qPrintable(treePath));
        HomeTree::make(treePath, fileCount);
    }
    const QString dataFolder = scratch.path() + QStringLiteral("/data");
    QDir().mkpath(dataFolder);
    const auto settle = [&] {
        runFor(settleSeconds * 1000);
        return residentMB();
    };

    // The peers, over the same tree with warm caches.
    double findSeconds = -1;
    double locateSeconds = -1;
    double updateAgainSeconds = -1;
    const bool havePeers = !onlyChanges && !QStandardPaths::findExecutable(QStringLiteral("updatedb")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("plocate")).isEmpty();
    if (!onlyChanges) {
        std::fprintf(stderr, "Timing the peers...\n");
        const QStringList findArgs = {treePath, QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\n")};
        timeProgram(QStringLiteral("find"), findArgs);
        findSeconds = timeProgram(QStringLiteral("find"), findArgs);
    }
    if (havePeers) {
        const QString db = scratch.path() + QStringLiteral("/plocate.db");
        const QStringList updateArgs = {QStringLiteral("-l"), QStringLiteral("0"), QStringLiteral("-U"), treePath,
                                        QStringLiteral("-o"), db};
        const double update = timeProgram(QStringLiteral("updatedb"), updateArgs);
        const double lookup =
            timeProgram(QStringLiteral("plocate"), {QStringLiteral("-d"), db, QStringLiteral("invoice")});
        if (update >= 0 && lookup >= 0)
            locateSeconds = update + lookup;
        updateAgainSeconds = timeProgram(QStringLiteral("updatedb"), updateArgs);
    }

    const ResolvedFolder folder{QUrl::fromLocalFile(treePath), Bookmark::create(treePath).value_or(QByteArray()),
                                QFileInfo(treePath).fileName()};
    const QString indexPath = dataFolder + QStringLiteral("/search.sqlite");
    const QString storePath = dataFolder + u'/' + LibraryContainer::fileName();

    // Adding to an empty library until every file is searchable.
    std::fprintf(stderr, "Adding the folder...\n");
    std::optional<Session> session(std::in_place, dataFolder);
    QCoro::waitFor(session->model->restoreFolders());
    const double emptyMB = onlyChanges ? 0 : settle();
    StallMeter addStalls;
    QElapsedTimer timer;
    addStalls.start();
    timer.start();
    QCoro::waitFor(session->model->addFolder(folder));
    runUntil([&] { return !session->model->isIndexing(); }, 3'600'000);
    const double addSeconds = secondsOf(timer);
    runFor(1500); // the final reload
    const double addStallMs = addStalls.stopMs();
    const QString addStallCauses = addStalls.causes();
    const qint64 stored = countIn(storePath, "SELECT count(*) FROM FileRecord");
    const qint64 indexed = countIn(indexPath, "SELECT count(*) FROM docs");
    const double rightAfterAddMB = residentMB();
    std::fprintf(stderr, "Added in %.1f s; settling...\n", addSeconds);
    const double addedMB = settle();

    // The app closes and starts again: the folder is restored, rescanned and watched.
    double rescanSeconds = -1;
    double startStallMs = 0;
    QString startStallCauses;
    double startedMB = 0;
    qsizetype firstResults = 0;
    double firstSearchMs = -1;
    double firstSearchAfterMs = -1;
    double scanStartedAfterMs = -1;
    std::vector<double> typed;
    if (!onlyChanges) {
        session.reset();
        std::fprintf(stderr, "Reopening...\n");
        timer.start();
        session.emplace(dataFolder);
        LibraryViewModel &model = *session->model;
        // The rescan has started once its walk hands over the first files it counted.
        const auto counted = QObject::connect(&model, &LibraryViewModel::indexingCountChanged, [&] {
            if (scanStartedAfterMs < 0 && model.indexingCount() > 0)
                scanStartedAfterMs = millisecondsOf(timer);
        });
        StallMeter startStalls;
        startStalls.start();
        std::optional<QCoro::Task<>> restoring(model.restoreFolders());
        firstSearchMs = typeSearch(model, QStringLiteral("invoice"), &firstResults);
        firstSearchAfterMs = millisecondsOf(timer);
        runUntil([&] { return restoring->isReady() && !model.isIndexing(); }, 3'600'000);
        rescanSeconds = secondsOf(timer);
        QObject::disconnect(counted);
        runFor(1500);
        startStallMs = startStalls.stopMs();
        startStallCauses = startStalls.causes();
        std::fprintf(stderr, "Rescanned in %.1f s; settling...\n", rescanSeconds);
        startedMB = settle();

        // Searches as typed.
        const char *phrases[] = {"invoice", "tax receipt", "beach 2023", "holiday photo", "report pdf"};
        for (int round = 0; round < phraseRounds; ++round) {
            for (const char *phrase : phrases) {
                model.updateSearch(QString());
                runFor(300);
                const double ms = typeSearch(model, QString::fromUtf8(phrase));
                if (ms >= 0)
                    typed.push_back(ms);
            }
        }
        model.updateSearch(QString());
        runFor(500);
    }
    LibraryViewModel &model = *session->model;

    // A new file deep in the watched folder, then its removal.
    QString deepFolder = treePath;
    for (;;) {
        const QStringList below = QDir(deepFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (below.isEmpty())
            break;
        deepFolder += u'/' + below.first();
    }
    const QString newFile = deepFolder + QStringLiteral("/kavvo bench new file %1.txt").arg(QCoreApplication::applicationPid());
    const qint64 before = model.count(FileCategory::all);
    bool wholeRescan = false;
    const auto scanning = QObject::connect(&model, &LibraryViewModel::isIndexingChanged, [&] {
        if (model.isIndexing())
            wholeRescan = true;
    });
    const auto timeChange = [&](const std::function<void()> &change, qint64 expected) {
        QElapsedTimer clock;
        clock.start();
        change();
        const bool seen = runUntil([&] { return model.count(FileCategory::all) == expected; }, 120'000);
        return seen ? secondsOf(clock) : -1;
    };
    StallMeter changeStalls;
    changeStalls.start();
    const double addOneSeconds = timeChange(
        [&] {
            QFile file(newFile);
            if (file.open(QIODevice::WriteOnly))
                file.write("a new file\n");
        },
        before + 1);
    const bool addOneRescanned = std::exchange(wholeRescan, false);
    runFor(1000);
    const double removeOneSeconds = timeChange([&] { QFile::remove(newFile); }, before);
    const bool removeOneRescanned = wholeRescan;
    runFor(1500); // the passes that follow the last reload
    const double changeStallMs = changeStalls.stopMs();
    const QString changeStallCauses = changeStalls.causes();
    QObject::disconnect(scanning);
    QFile::remove(newFile);
    session.reset();

    std::printf("\n%d files in the tree; in the store / index after adding: %lld / %lld\n\n", fileCount,
                qlonglong(stored), qlonglong(indexed));
    std::printf("%-50s %-40s %s\n", "job", "Kavvo", "goal");
    line("find -printf over the tree", seconds(findSeconds), QString());
    if (havePeers) {
        line("updatedb (new database) + plocate", seconds(locateSeconds), QString());
        line("updatedb again over its database", seconds(updateAgainSeconds), QString());
    }
    const bool complete = stored == fileCount && indexed == fileCount;
    const double addFactor = fileCount >= 1'000'000 ? 3 : 2;
    line("add the folder until searchable",
         QStringLiteral("%1 (%2 files/s, %3× updatedb+plocate)")
             .arg(seconds(addSeconds))
             .arg(double(fileCount) / addSeconds, 0, 'f', 0)
             .arg(addSeconds / locateSeconds, 0, 'f', 2),
         QStringLiteral("<= %1× updatedb+plocate, all searchable: %2")
             .arg(addFactor)
             .arg(verdict(complete && havePeers && addSeconds <= addFactor * locateSeconds)));
    line("  longest GUI-thread stretch while adding", QStringLiteral("%1 ms").arg(addStallMs, 0, 'f', 0),
         QStringLiteral("<= 50 ms: ") + verdict(addStallMs <= 50));
    const bool large = fileCount >= 1'000'000;
    const double rescanPeer = large ? updateAgainSeconds : findSeconds;
    // A rescan of an unchanged library: at a million files beside updatedb over its own
    // database, below that beside find.
    const double rescanFactor = large ? 2 : 1.5;
    line("reopen and rescan at start, until it ends",
         QStringLiteral("%1 (%2× %3)")
             .arg(seconds(rescanSeconds))
             .arg(rescanSeconds / rescanPeer, 0, 'f', 2)
             .arg(large ? QStringLiteral("updatedb again") : QStringLiteral("find")),
         QStringLiteral("<= %1× %2: %3")
             .arg(rescanFactor)
             .arg(large ? QStringLiteral("updatedb again") : QStringLiteral("find"))
             .arg(verdict(rescanPeer > 0 && rescanSeconds <= rescanFactor * rescanPeer)));
    line("  the rescan's first files counted after opening",
         scanStartedAfterMs < 0 ? QStringLiteral("none counted") : QStringLiteral("%1 ms").arg(scanStartedAfterMs, 0, 'f', 0),
         QStringLiteral("<= 1000 ms: ") + verdict(scanStartedAfterMs >= 0 && scanStartedAfterMs <= 1000));
    line("  longest GUI-thread stretch from opening", QStringLiteral("%1 ms").arg(startStallMs, 0, 'f', 0),
         QStringLiteral("<= 50 ms: ") + verdict(startStallMs <= 50));
    line("first search typed right after opening",
         QStringLiteral("%1 ms (%2 results, shown %3 ms after opening)")
             .arg(firstSearchMs, 0, 'f', 1)
             .arg(firstResults)
             .arg(firstSearchAfterMs, 0, 'f', 0),
         QStringLiteral("<= 150 ms: ") + verdict(firstSearchMs >= 0 && firstSearchMs <= 150));
    line("searches as typed, debounced parse to list, p50 / p95",
         QStringLiteral("%1 / %2 ms").arg(percentile(typed, 0.5), 0, 'f', 1).arg(percentile(typed, 0.95), 0, 'f', 1),
         QString());
    line("a new file in the watched folder until counted",
         QStringLiteral("%1 (%2)").arg(seconds(addOneSeconds), addOneRescanned ? QStringLiteral("whole folder rescanned")
                                                                               : QStringLiteral("no whole rescan")),
         QStringLiteral("<= 1.5 s without a whole rescan: ")
             + verdict(addOneSeconds >= 0 && addOneSeconds <= 1.5 && !addOneRescanned));
    line("  the same file removed until gone",
         QStringLiteral("%1 (%2)").arg(seconds(removeOneSeconds), removeOneRescanned
                                                                      ? QStringLiteral("whole folder rescanned")
                                                                      : QStringLiteral("no whole rescan")),
         QString());
    line("  longest GUI-thread stretch over both changes", QStringLiteral("%1 ms").arg(changeStallMs, 0, 'f', 0),
         QStringLiteral("<= 50 ms: ") + verdict(changeStallMs <= 50));
    const double memoryGoal = large ? 400 : 100;
    line(qPrintable(QStringLiteral("resident memory settled %1 s after adding").arg(settleSeconds)),
         QStringLiteral("%1 MB (%2 MB right after; %3 MB empty)")
             .arg(addedMB, 0, 'f', 0)
             .arg(rightAfterAddMB, 0, 'f', 0)
             .arg(emptyMB, 0, 'f', 0),
         QStringLiteral("<= %1 MB: %2").arg(memoryGoal).arg(verdict(addedMB <= memoryGoal)));
    line(qPrintable(QStringLiteral("resident memory settled %1 s after the start's rescan").arg(settleSeconds)),
         QStringLiteral("%1 MB").arg(startedMB, 0, 'f', 0),
         QStringLiteral("<= %1 MB: %2").arg(large ? 400 : 120).arg(verdict(startedMB <= (large ? 400 : 120))));
    std::printf("\nthe longest GUI-thread stretches while adding:\n%s", qPrintable(addStallCauses));
    std::printf("the longest GUI-thread stretches from opening:\n%s\n", qPrintable(startStallCauses));
    std::printf("the longest GUI-thread stretches over the single changes:\n%s\n", qPrintable(changeStallCauses));
    return 0;
}
