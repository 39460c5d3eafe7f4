// The library's main road through the real view model, beside `find` on the same tree, in one
// run:
//  - makes the home-like tree of the library benchmarks (100,000 files in 5,000 folders by
//    default, `--files N` for another count) and times `find -printf` over it;
//  - adds the folder to an empty library with LibraryViewModel::addFolder and times it until
//    isIndexing turns false, then checks that every file is in the store and in the index;
//  - rescans the unchanged tree the way a change in it does;
//  - measures the longest stretch the GUI thread spends away from its event loop during both,
//    with what ran in the longest ones, and the CPU time of the GUI thread and of the busiest
//    other threads (the index's, the walk's);
//  - times reloadResults for All Files, a category, a one-word and a two-word search, p50/p95,
//    and All Files reloaded again with nothing changed;
//  - then the folder goes away (renamed while the library runs) and a rescan finds it gone, which
//    marks all its files unavailable, and the folder is removed from the library: the total time
//    of each and the longest GUI-thread stretch, with what ran in the longest ones, and the
//    resident memory before adding, after adding and after the removal.
//
// Options: --files N, --tree DIR (kept between runs when given; made when missing),
// --repeat N (runs of each reload, 40 by default), --all-files (the scans run with All Files
// shown, whose list is queried at each reload, instead of the home page), --phases (prints when
// each timed job starts and ends, in CLOCK_MONOTONIC seconds, to stderr: the clock of
// `perf record -k CLOCK_MONOTONIC`, to cut a profile down to one job).
//
// The tree is renamed while its files are marked unavailable: two runs over one tree at once
// spoil each other. Give each concurrent run a tree of its own (`cp -al` makes one at once).
#include "app/LibraryViewModel.h"
#include "domain/Calendar.h"
#include "library/catalog/LibraryContainer.h"
#include "library/scan/ResolvedFolder.h"
#include "library/search/QueryParser.h"
#include "library/search/SearchIndexService.h"
#include "platform/fs/Bookmark.h"
#include "support/BenchExecutors.h"
#include "support/BenchFigures.h"
#include "support/HomeTree.h"
#include "support/SqliteCount.h"
#include "support/StallMeter.h"
#include "library/search/ParsedQuery.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <unistd.h>
#include <vector>

using namespace BenchFigures;

namespace {

bool printPhases = false;

// With --phases, the start or end of a timed job on the monotonic clock.
void notePhase(const char *job, const char *edge)
{
    if (!printPhases)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "phase %s %s %ld.%09ld\n", job, edge, long(now.tv_sec), long(now.tv_nsec));
}

// The view model with the operations the benchmark drives opened up.
class BenchViewModel : public LibraryViewModel
{
public:
    using LibraryViewModel::LibraryViewModel;
    using LibraryViewModel::reloadResults;
    using LibraryViewModel::setParsedQuery;
    using LibraryViewModel::setSearchText;
    using LibraryViewModel::setSelectedCategory;
    using LibraryViewModel::startAccessAndScan;
};

// The total time of one operation on the model and the longest GUI-thread stretch while it ran.
struct OperationFigures
{
    double seconds = 0;
    double stallMs = 0;
    QString stallCauses;
};

// Starts the operation from the event loop, as a click would, and runs the loop until it ends:
// what it does before its first wait counts as a stretch of the loop too.
template <typename Start>
OperationFigures timeOperation(const char *job, Start start)
{
    OperationFigures figures;
    StallMeter stalls;
    QElapsedTimer timer;
    QEventLoop loop;
    std::optional<QCoro::Task<>> task;
    QTimer ended;
    ended.setInterval(1);
    QObject::connect(&ended, &QTimer::timeout, &loop, [&] {
        if (task && task->isReady())
            loop.quit();
    });
    QTimer::singleShot(0, &loop, [&] {
        ended.start();
        task.emplace(start());
    });
    stalls.start();
    timer.start();
    notePhase(job, "start");
    loop.exec();
    notePhase(job, "end");
    figures.seconds = double(timer.nsecsElapsed()) / 1e9;
    figures.stallMs = stalls.stopMs();
    figures.stallCauses = stalls.causes();
    return figures;
}

// Runs the event loop for `ms` milliseconds.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the model stops scanning.
void waitForScanEnd(BenchViewModel &model)
{
    if (!model.isIndexing())
        return;
    QEventLoop loop;
    QObject::connect(&model, &LibraryViewModel::isIndexingChanged, &loop, [&] {
        if (!model.isIndexing())
            loop.quit();
    });
    loop.exec();
}

// The rows of the full-text index, read beside the service.
qint64 indexRows(const QString &path)
{
    sqlite3 *db = nullptr;
    qint64 rows = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM docs", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            rows = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

// The CPU seconds each thread of the process has used, by thread id, read from /proc.
std::map<qint64, double> threadCpuSeconds()
{
    std::map<qint64, double> seconds;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    for (const QString &tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            seconds[tid.toLongLong()] = double(fields[11].toLongLong() + fields[12].toLongLong()) / ticks;
    }
    return seconds;
}

// The CPU time of the GUI thread, then of the three busiest other threads, between two readings.
QString cpuSplit(const std::map<qint64, double> &before, const std::map<qint64, double> &after)
{
    const qint64 gui = getpid();
    double guiSeconds = 0;
    std::vector<double> others;
    for (const auto &[tid, seconds] : after) {
        const auto earlier = before.find(tid);
        const double used = seconds - (earlier == before.end() ? 0 : earlier->second);
        if (tid == gui)
            guiSeconds = used;
        else
            others.push_back(used);
    }
    std::sort(others.begin(), others.end(), std::greater<>());
    QString text = QString::number(guiSeconds, 'f', 2);
    for (size_t i = 0; i < std::min<size_t>(others.size(), 3); ++i)
        text += QStringLiteral(" / ") + QString::number(others[i], 'f', 2);
    return text + QStringLiteral(" s");
}

struct ScanFigures
{
    double seconds = 0;  // until isIndexing turned false
    double stallMs = 0;  // the longest GUI-thread stretch, the final reload included
    QString stallCauses; // what ran in the longest stretches
    QString cpu;         // CPU time of the GUI thread and of the busiest other threads
    qint64 stored = 0;   // files in the store after the final reload
    qint64 indexed = 0;  // rows in the full-text index
};

// Times one scan until isIndexing turns false, then lets the final reload run out.
template <typename Start>
ScanFigures timeScan(const char *job, BenchViewModel &model, const QString &indexPath, Start start)
{
    ScanFigures figures;
    StallMeter stalls;
    QElapsedTimer timer;
    const std::map<qint64, double> cpuBefore = threadCpuSeconds();
    stalls.start();
    timer.start();
    notePhase(job, "start");
    start();
    waitForScanEnd(model);
    notePhase(job, "end");
    figures.seconds = secondsOf(timer);
    figures.cpu = cpuSplit(cpuBefore, threadCpuSeconds());
    runFor(1500);
    figures.stallMs = stalls.stopMs();
    figures.stallCauses = stalls.causes();
    figures.stored = model.count(FileCategory::all);
    figures.indexed = indexRows(indexPath);
    return figures;
}

void line(const char *job, const QString &value, const QString &goal)
{
    std::printf("%-52s %-34s %s\n", job, qPrintable(value), qPrintable(goal));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int fileCount = 100'000;
    int repeat = 40;
    QString treePath;
    bool showAllFiles = false;
    const QStringList args = app.arguments();
    showAllFiles = args.contains(QLatin1String("--all-files"));
    printPhases = args.contains(QLatin1String("--phases"));
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--files"))
            fileCount = args[++i].toInt();
        else if (args[i] == QLatin1String("--tree"))
            treePath = args[++i];
        else if (args[i] == QLatin1String("--repeat"))
            repeat = args[++i].toInt();
    }

    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/kavvo-model-XXXXXX"));
    if (treePath.isEmpty())
        treePath = scratch.path() + QStringLiteral("/home");
    if (!QDir(treePath).exists()) {
        std::fprintf(stderr, "Making %d files in %d folders under %s...\n", fileCount,
                     (fileCount + HomeTree::filesPerFolder - 1) / HomeTree::filesPerFolder, qPrintable(treePath));
        HomeTree::make(treePath, fileCount);
    }
    const QString dataFolder = scratch.path() + QStringLiteral("/data");
    QDir().mkpath(dataFolder);

    const QStringList findArgs = {treePath, QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\n")};
    timeProgram(QStringLiteral("find"), findArgs); // warms the caches
    double findSeconds = 1e9;
    for (int i = 0; i < 3; ++i)
        findSeconds = std::min(findSeconds, timeProgram(QStringLiteral("find"), findArgs));

    // The library as the application opens it: the store, the shared index and the model.
    LibraryContainer opened = LibraryContainer::open(dataFolder);
    const QString indexPath = dataFolder + QStringLiteral("/search.sqlite");
    SearchIndexService index(benchIndexQueue(), indexPath);
    std::optional<BenchViewModel> model;
    LibraryEnvironment environment;
    environment.searchIndex = &index;
    model.emplace(environment);
    model->attach(*opened.container);
    if (showAllFiles)
        model->setSelectedCategory(FileCategory::all);

    const ResolvedFolder folder{QUrl::fromLocalFile(treePath), Bookmark::create(treePath).value_or(QByteArray()),
                                QFileInfo(treePath).fileName()};
    const double baseMB = residentMB();
    const ScanFigures add = timeScan("add", *model, indexPath, [&] { QCoro::waitFor(model->addFolder(folder)); });
    const double addMB = residentMB();
    // The rescan a change in the folder starts, over the unchanged tree.
    const ScanFigures rescan = timeScan("rescan", *model, indexPath, [&] {
        QCoro::waitFor(model->startAccessAndScan(model->roots().constFirst(), true));
    });

    // Reloads as navigation and searching run them.
    struct Reload
    {
        const char *name;
        FileCategory category;
        const char *text;
    };
    const Reload reloads[] = {{"All Files", FileCategory::all, ""},
                              {"a category (Documents)", FileCategory::documents, ""},
                              {"one word (\"invoice\")", FileCategory::all, "invoice"},
                              {"two words (\"tax receipt\")", FileCategory::all, "tax receipt"}};
    // Besides each reload as navigation runs it, the same without the slow sections (download
    // groups and clean-up cards) in a round of its own, to show where the time goes.
    std::vector<std::vector<double>> times(std::size(reloads));
    std::vector<std::vector<double>> quickTimes(std::size(reloads));
    std::vector<qsizetype> results(std::size(reloads));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Calendar calendar = Calendar::current();
    // The reloads take turns, as the user moves from one page to the next.
    for (int round = 0; round < repeat; ++round) {
        for (size_t r = 0; r < std::size(reloads); ++r) {
            const QString text = QString::fromUtf8(reloads[r].text);
            model->setSelectedCategory(reloads[r].category);
            model->setSearchText(text);
            model->setParsedQuery(QueryParser::parse(text, now, calendar));
            QElapsedTimer timer;
            timer.start();
            QCoro::waitFor(model->reloadResults(true));
            times[r].push_back(double(timer.nsecsElapsed()) / 1e6);
            results[r] = model->files().size();
        }
    }
    for (int round = 0; round < repeat; ++round) {
        for (size_t r = 0; r < std::size(reloads); ++r) {
            const QString text = QString::fromUtf8(reloads[r].text);
            model->setSelectedCategory(reloads[r].category);
            model->setSearchText(text);
            model->setParsedQuery(QueryParser::parse(text, now, calendar));
            QElapsedTimer timer;
            timer.start();
            QCoro::waitFor(model->reloadResults(false));
            quickTimes[r].push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    // The same page reloaded again with nothing changed, as repeated navigation and timers do.
    std::vector<double> unchangedTimes;
    model->setSelectedCategory(FileCategory::all);
    model->setSearchText(QString());
    model->setParsedQuery(ParsedQuery{});
    QCoro::waitFor(model->reloadResults(true));
    for (int round = 0; round < repeat; ++round) {
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(model->reloadResults(true));
        unchangedTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    // The folder's disk goes away: the next scan finds it gone and marks every file unavailable.
    // Then the folder is removed from the library, files and index rows with it.
    const QString gonePath = treePath + QStringLiteral(".gone");
    const bool moved = QDir().rename(treePath, gonePath);
    if (!moved)
        std::fprintf(stderr, "Could not move %s away (is %s left over?): nothing is marked unavailable.\n",
                     qPrintable(treePath), qPrintable(gonePath));
    const OperationFigures unavailable =
        timeOperation("mark", [&] { return model->startAccessAndScan(model->roots().constFirst(), true); });
    const QString storePath = dataFolder + u'/' + LibraryContainer::fileName();
    const bool allUnavailable = moved && model->roots().constFirst()->accessState() == AccessState::needsReconnect
        && countIn(storePath, "SELECT count(*) FROM FileRecord WHERE availabilityRaw = 'unavailable'") == fileCount;
    if (moved)
        QDir().rename(gonePath, treePath);
    const OperationFigures removal =
        timeOperation("remove", [&] { return model->remove(model->roots().constFirst()); });
    const double removedMB = residentMB();
    const qint64 indexedAfterRemoval = indexRows(indexPath);
    const bool allRemoved = model->roots().isEmpty() && indexedAfterRemoval == 0
        && countIn(storePath, "SELECT count(*) FROM FileRecord") == 0
        && countIn(storePath, "SELECT count(*) FROM RootMembership") == 0;

    std::printf("\n%d files in the tree; in the store / index after adding: %lld / %lld; after the rescan: "
                "%lld / %lld\n\n",
                fileCount, qlonglong(add.stored), qlonglong(add.indexed), qlonglong(rescan.stored),
                qlonglong(rescan.indexed));
    std::printf("%-52s %-34s %s\n", "job", "Kavvo", "goal");
    line("find -printf over the tree", QStringLiteral("%1 s").arg(findSeconds, 0, 'f', 2), QString());
    const double addRate = double(fileCount) / add.seconds;
    const bool complete = add.stored == fileCount && add.indexed == fileCount;
    line("add the folder until searchable",
         QStringLiteral("%1 s (%2 files/s, %3× find)")
             .arg(add.seconds, 0, 'f', 2)
             .arg(addRate, 0, 'f', 0)
             .arg(add.seconds / findSeconds, 0, 'f', 1),
         QStringLiteral(">= 20,000 files/s, all stored and indexed: ") + verdict(addRate >= 20'000 && complete));
    line("rescan of the unchanged tree",
         QStringLiteral("%1 s (%2× find)").arg(rescan.seconds, 0, 'f', 2).arg(rescan.seconds / findSeconds, 0, 'f', 1),
         QStringLiteral("<= 3× find: ") + verdict(rescan.seconds <= 3 * findSeconds));
    line("CPU, GUI thread / 3 busiest others, add", add.cpu, QString());
    line("CPU, GUI thread / 3 busiest others, rescan", rescan.cpu, QString());
    line("longest GUI-thread stretch (add / rescan)",
         QStringLiteral("%1 / %2 ms").arg(add.stallMs, 0, 'f', 0).arg(rescan.stallMs, 0, 'f', 0),
         QStringLiteral("<= 50 ms: ") + verdict(std::max(add.stallMs, rescan.stallMs) <= 50));
    std::printf("\nthe longest GUI-thread stretches while adding:\n%s", qPrintable(add.stallCauses));
    std::printf("the longest GUI-thread stretches while rescanning:\n%s\n", qPrintable(rescan.stallCauses));
    for (size_t r = 0; r < std::size(reloads); ++r) {
        const double p95 = percentile(times[r], 0.95);
        line(qPrintable(QStringLiteral("reload %1, p50 / p95").arg(QString::fromUtf8(reloads[r].name))),
             QStringLiteral("%1 / %2 ms (%3 results)")
                 .arg(percentile(times[r], 0.5), 0, 'f', 1)
                 .arg(p95, 0, 'f', 1)
                 .arg(results[r]),
             QStringLiteral("p95 <= 30 ms: ") + verdict(p95 <= 30));
        line("  without the slow sections, p50 / p95",
             QStringLiteral("%1 / %2 ms")
                 .arg(percentile(quickTimes[r], 0.5), 0, 'f', 1)
                 .arg(percentile(quickTimes[r], 0.95), 0, 'f', 1),
             QString());
    }
    line("reload All Files again, nothing changed, p50 / p95",
         QStringLiteral("%1 / %2 ms")
             .arg(percentile(unchangedTimes, 0.5), 0, 'f', 1)
             .arg(percentile(unchangedTimes, 0.95), 0, 'f', 1),
         QString());
    line("mark the gone folder's files unavailable, total", QStringLiteral("%1 s").arg(unavailable.seconds, 0, 'f', 2),
         QStringLiteral("every file unavailable: ") + verdict(allUnavailable));
    line("  longest GUI-thread stretch", QStringLiteral("%1 ms").arg(unavailable.stallMs, 0, 'f', 0),
         QStringLiteral("<= 50 ms: ") + verdict(unavailable.stallMs <= 50));
    line("remove the folder from the library, total", QStringLiteral("%1 s").arg(removal.seconds, 0, 'f', 2),
         QStringLiteral("no root or index row left: ") + verdict(allRemoved));
    line("  longest GUI-thread stretch", QStringLiteral("%1 ms").arg(removal.stallMs, 0, 'f', 0),
         QStringLiteral("<= 50 ms: ") + verdict(removal.stallMs <= 50));
    line("resident memory before adding / after / after removing",
         QStringLiteral("%1 / %2 / %3 MB").arg(baseMB, 0, 'f', 0).arg(addMB, 0, 'f', 0).arg(removedMB, 0, 'f', 0),
         QString());
    std::printf("\nthe longest GUI-thread stretches while marking files unavailable:\n%s",
                qPrintable(unavailable.stallCauses));
    std::printf("the longest GUI-thread stretches while removing the folder:\n%s", qPrintable(removal.stallCauses));
    model.reset();
    return 0;
}
