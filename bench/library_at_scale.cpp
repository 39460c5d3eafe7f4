// The library engine at scale, beside peers on the same tree, in one run:
//  - makes a home-like tree (camera, screenshot, document, music and download names, log-normal
//    sizes as sparse files, three years of dates): 100,000 files in 5,000 folders by default,
//    `--files N` for another count (20 files a folder);
//  - times `find -printf` over it (and `updatedb` + `plocate` when they are installed);
//  - adds the folder through the engine as the library window wires it (scan batches → store
//    upsertSearchable → full-text index batch, a progress reload at most every 2 s, reconcile and a full
//    reload after the complete batch, each reload in turns of the event loop as the view runs it)
//    until every file is searchable, then rescans it unchanged, with what ran in the longest
//    GUI-thread stretches;
//  - runs typical searches as the user types them (parse, full-text, query, sort, up to 10,000
//    results), alone and with the dashboard's slower sections;
//  - closes the library (which writes the catalogue's copy), opens it anew and searches at once,
//    then once its catalogue is ready, and reads the catalogue alone (from the store's rows and
//    from its copy) for its time and heap;
//  - prints every figure with its goal and the resident memory.
//
// Options: --files N, --tree DIR (kept between runs when given; made when missing),
// --repeat N (runs of each search phrase, 50 by default), --data DIR (a new or empty folder for the
// library, kept after the run), --catalogue-only (with --data naming a library an earlier run made:
// only reads its catalogue, a few times, for profiling that read), --searches-only (the same: only
// runs the searches), --open-only (the same: only opens the library and searches at once, a few
// times), --rescan-only (the same, with --tree: only rescans the tree, a few times).
#include "domain/Calendar.h"
#include "domain/IndexBatch.h"
#include "library/catalog/FileCatalog.h"
#include "library/catalog/FileCatalogCopy.h"
#include "library/catalog/FileRepository.h"
#include "library/catalog/LibraryContainer.h"
#include "library/scan/FileIndexer.h"
#include "library/search/QueryParser.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/BackgroundRelease.h"
#include "platform/core/HeapMemory.h"
#include "store/SqliteDatabase.h"
#include "support/BenchExecutors.h"
#include "support/BenchFigures.h"
#include "support/HomeTree.h"
#include "support/StallMeter.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace BenchFigures;

namespace {

// The engine as the library window drives it.
class Engine
{
public:
    Engine(const QString &dataFolder)
        : m_opened(LibraryContainer::open(dataFolder)), m_repository(*m_opened.container),
          m_index(benchIndexQueue(), dataFolder + QStringLiteral("/search.sqlite")),
          m_indexer(benchExecutors().serialQueue(QStringLiteral("library scans")), benchExecutors().cpu())
    { }

    FileRepository &repository() { return m_repository; }
    // The time the repository's query took in the last search, without the full-text part.
    double lastQueryMs() const { return m_lastQueryMs; }
    SearchIndexService &index() { return m_index; }

    struct ScanFigures
    {
        double seconds = 0;
        double upsertSeconds = 0;
        double indexSeconds = 0;
        double reloadSeconds = 0;
        double reconcileSeconds = 0;
        double longestUpsertMs = 0;
        double longestReloadMs = 0;
        int reloads = 0;
        qint64 seen = 0;
        double longestStallMs = 0;
        QString stallCauses; // what ran in the longest GUI-thread stretches
    };

    ScanFigures scanFolder(const std::shared_ptr<FolderRoot> &root, const QString &path)
    {
        m_figures = {};
        root->setLastScanGeneration(root->lastScanGeneration() + 1);
        m_repository.save();
        QEventLoop loop;
        m_loop = &loop;
        StallMeter stalls;
        QElapsedTimer timer;
        timer.start();
        stalls.start();
        m_indexer.scan(
            root->id(), QUrl::fromLocalFile(path), root->lastScanGeneration(),
            [this](IndexBatch batch) { return handle(std::move(batch)); }, m_repository.storedFileLookup(root->id()));
        loop.exec();
        m_figures.longestStallMs = stalls.stopMs();
        m_figures.seconds = secondsOf(timer);
        m_figures.stallCauses = stalls.causes();
        m_loop = nullptr;
        return m_figures;
    }

    // The reload of the window's sections, on the "All Files" list; with the slow sections when
    // `full` (the clean-up analysis, which has no code yet, left out).
    QCoro::Task<FileRepository::Records> reload(bool full, const ParsedQuery &parsed = {})
    {
        const QDateTime cutoff = FileRepository::recentCutoff(QDateTime::currentDateTimeUtc(), Calendar::current());
        m_repository.libraryStats(cutoff);
        m_repository.shelfPreviews(4);
        m_repository.recentFiles(24, cutoff);
        if (full) {
            m_repository.downloadSourceGroups();
            m_repository.recentDownloads(8);
            m_repository.downloadAgentGroups();
        }
        co_return co_await search(parsed);
    }

    // The same reload as the library view runs it during a scan: the list first, then in a large
    // library each section in a turn of the event loop of its own, the slow ones together last.
    QCoro::Task<> reloadInTurns(bool full)
    {
        const QDateTime cutoff = FileRepository::recentCutoff(QDateTime::currentDateTimeUtc(), Calendar::current());
        co_await search({});
        const FileRepository::LibraryStats stats = m_repository.libraryStats(cutoff);
        m_libraryFiles = stats.counts.value(FileCategory::all);
        const bool sliced = m_libraryFiles >= sliceAboveFiles;
        co_await nextTurn(sliced);
        m_repository.shelfPreviews(4);
        co_await nextTurn(sliced);
        m_repository.recentFiles(24, cutoff);
        if (full) {
            co_await nextTurn(sliced);
            m_repository.downloadSourceGroups();
            m_repository.recentDownloads(8);
            m_repository.downloadAgentGroups();
        }
    }

    // The result list for a search: full-text hits first when there are keywords, then the query.
    QCoro::Task<FileRepository::Records> search(ParsedQuery parsed)
    {
        // A catalogue still being read after opening is awaited, not waited for.
        co_await m_repository.catalogReady();
        std::optional<QList<QUuid>> ranked;
        if (!parsed.keywords.isEmpty()) {
            const QList<SearchIndexService::Hit> hits = co_await m_index.search(parsed.keywords.join(u' '), 400);
            if (!hits.isEmpty()) {
                ranked.emplace();
                for (const SearchIndexService::Hit &hit : hits)
                    ranked->append(hit.fileID);
            }
        }
        const QDateTime cutoff = FileRepository::recentCutoff(QDateTime::currentDateTimeUtc(), Calendar::current());
        // The window keeps the list it shows until the next one replaces it.
        QElapsedTimer timer;
        timer.start();
        FileRepository::Records replaced =
            std::exchange(m_files,
                          m_repository.query(FileCategory::all, parsed, SortOption::modifiedDescending, cutoff,
                                             FileRepository::defaultResultLimit, ranked));
        // As the library view does, a long list it replaces is freed beside the GUI thread.
        if (replaced.size() >= 1000 && replaced.isDetached())
            BackgroundRelease::release(std::move(replaced));
        m_lastQueryMs = double(timer.nsecsElapsed()) / 1e6;
        // A copy: a named member given to co_return would be moved out, and the list the window
        // keeps would be freed inside the timed search.
        co_return FileRepository::Records(m_files);
    }

private:
    // The library view's size above which its reloads go in turns.
    static constexpr qint64 sliceAboveFiles = 20'000;

    // Gives the event loop a turn when `large`.
    static QCoro::Task<> nextTurn(bool large)
    {
        if (large)
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }

    QCoro::Task<> handle(IndexBatch batch)
    {
        QElapsedTimer timer;
        timer.start();
        // As in the library view, what earlier batches are done with is freed beside the GUI
        // thread, a bundle of lists at a time.
        if (m_spent.files.size() + m_spent.documents.size() >= 16)
            BackgroundRelease::release(std::exchange(m_spent, {}));
        QList<FileRepository::Searchable> written = m_repository.upsertSearchable(batch);
        m_spent.files.append(std::move(batch.files));
        m_figures.upsertSeconds += secondsOf(timer);
        m_figures.longestUpsertMs = std::max(m_figures.longestUpsertMs, secondsOf(timer) * 1000);
        QList<SearchIndexService::Document> documents;
        documents.reserve(written.size());
        for (FileRepository::Searchable &file : written) {
            documents.append({file.id, std::move(file.path), std::move(file.displayName), std::move(file.ocrText),
                              std::move(file.downloadSource)});
        }
        // The index writes of one batch overlap the walk and the store writes of the next: the
        // index's one thread takes the batches in order, and a batch waits only for the index
        // write of the batch before it.
        timer.start();
        if (m_pendingIndexWrite)
            co_await settle(*std::exchange(m_pendingIndexWrite, std::nullopt));
        m_pendingIndexWrite.emplace(PendingIndexWrite{m_index.upsertBatch(documents), documents});
        if (batch.isComplete) {
            co_await settle(*std::exchange(m_pendingIndexWrite, std::nullopt));
            BackgroundRelease::release(std::exchange(m_spent, {}));
        }
        m_figures.indexSeconds += secondsOf(timer);
        if (batch.isComplete) {
            timer.start();
            if (auto root = m_repository.root(batch.rootID); root && !batch.errorMessage) {
                const QList<QUuid> deleted = co_await m_repository.reconcileAside(batch.rootID, batch.generation);
                co_await m_index.remove(deleted);
                root->setLastCompletedScanAt(QDateTime::currentDateTimeUtc());
                m_repository.save();
            }
            m_figures.reconcileSeconds += secondsOf(timer);
            // As in the library view: settling the root and the reload come in a turn of their
            // own after reconciling a large root.
            co_await nextTurn(m_libraryFiles >= sliceAboveFiles);
        }
        if (batch.isComplete || !m_lastReload.isValid() || m_lastReload.elapsed() >= 2000) {
            m_lastReload.start();
            timer.start();
            co_await reloadInTurns(batch.isComplete);
            m_figures.reloadSeconds += secondsOf(timer);
            m_figures.longestReloadMs = std::max(m_figures.longestReloadMs, secondsOf(timer) * 1000);
            ++m_figures.reloads;
        }
        m_repository.allRoots();
        m_figures.seen = batch.totalSeen;
        if ((batch.isComplete || batch.errorMessage) && m_loop)
            m_loop->quit();
    }

    // An index write under way, and the documents it writes, kept to be freed aside once the
    // write lets go of them.
    struct PendingIndexWrite
    {
        QCoro::Task<> write;
        QList<SearchIndexService::Document> documents;
    };
    QCoro::Task<> settle(PendingIndexWrite pending)
    {
        co_await std::move(pending.write);
        {
            const QCoro::Task<> done = std::move(pending.write);
        }
        m_spent.documents.append(std::move(pending.documents));
    }
    struct SpentLists
    {
        QList<QList<IndexedFile>> files;
        QList<QList<SearchIndexService::Document>> documents;
    };

    LibraryContainer m_opened;
    FileRepository m_repository;
    SearchIndexService m_index;
    FileIndexer m_indexer;
    ScanFigures m_figures;
    FileRepository::Records m_files;
    std::optional<PendingIndexWrite> m_pendingIndexWrite;
    SpentLists m_spent;
    QElapsedTimer m_lastReload;
    QEventLoop *m_loop = nullptr;
    double m_lastQueryMs = 0;
    qint64 m_libraryFiles = 0; // as the last reload counted them
};

struct Phrase
{
    const char *text;
    const char *kind;
};

const Phrase kPhrases[] = {
    {"invoice", "one word"},
    {"tax receipt", "two words"},
    {"in", "two-letter prefix"},
    {"scr", "three-letter prefix"},
    {"IMG", "three-letter prefix"},
    {"radiohead track", "two words"},
    {"pdf", "type word"},
    {"photos", "type word"},
    {"music", "type word"},
    {"videos", "type word"},
    {"zips", "type word"},
    {"over 100 mb", "size"},
    {"under 10 kb", "size"},
    {"last week", "date"},
    {"last 30 days", "date"},
    {"yesterday", "date"},
    {"pdfs last 90 days", "combination"},
    {"budget pdf over 1 mb", "combination"},
    {"screenshot last 30 days", "combination"},
    {"images over 5mb older than 12 months", "combination"},
    {"xylophonequartz", "no match"},
    {"report 2024", "word and number"},
};

void line(const char *job, const QString &value, const QString &goal)
{
    std::printf("%-58s %-34s %s\n", job, qPrintable(value), qPrintable(goal));
}

// Runs every phrase `repeat` times, the phrases taking turns as different searches follow each
// other while the user types; prints each phrase's figures and returns every time.
std::vector<double> runSearches(Engine &engine, int repeat, const QDateTime &now, const Calendar &calendar)
{
    constexpr size_t phraseCount = std::size(kPhrases);
    std::vector<std::vector<double>> times(phraseCount), queryTimes(phraseCount);
    std::vector<qsizetype> results(phraseCount);
    for (int round = 0; round < repeat; ++round) {
        for (size_t p = 0; p < phraseCount; ++p) {
            QElapsedTimer timer;
            timer.start();
            const ParsedQuery parsed = QueryParser::parse(QString::fromUtf8(kPhrases[p].text), now, calendar);
            results[p] = QCoro::waitFor(engine.search(parsed)).size();
            times[p].push_back(double(timer.nsecsElapsed()) / 1e6);
            queryTimes[p].push_back(engine.lastQueryMs());
        }
    }
    std::printf("\nphrase                                      kind                  results  p50 ms  p95 ms  "
                "query p50 / p95 ms\n");
    std::vector<double> all;
    for (size_t p = 0; p < phraseCount; ++p) {
        all.insert(all.end(), times[p].begin(), times[p].end());
        std::printf("%-43s %-21s %7lld %7.1f %7.1f  %7.1f / %.1f\n", kPhrases[p].text, kPhrases[p].kind,
                    qlonglong(results[p]), percentile(times[p], 0.5), percentile(times[p], 0.95),
                    percentile(queryTimes[p], 0.5), percentile(queryTimes[p], 0.95));
    }
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int fileCount = 100'000;
    int repeat = 50;
    QString treePath;
    QString dataFolder;
    bool catalogueOnly = false;
    const QStringList args = app.arguments();
    if (args.contains(QLatin1String("--catalogue-only")))
        catalogueOnly = true;
    const bool searchesOnly = args.contains(QLatin1String("--searches-only"));
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--files"))
            fileCount = args[++i].toInt();
        else if (args[i] == QLatin1String("--tree"))
            treePath = args[++i];
        else if (args[i] == QLatin1String("--repeat"))
            repeat = args[++i].toInt();
        else if (args[i] == QLatin1String("--data"))
            dataFolder = args[++i];
    }
    if (searchesOnly) {
        if (dataFolder.isEmpty())
            return 2;
        Engine engine(dataFolder);
        QCoro::waitFor(engine.repository().catalogReady());
        const std::vector<double> times =
            runSearches(engine, repeat, QDateTime::currentDateTimeUtc(), Calendar::current());
        std::printf("search p50 / p95: %.1f / %.1f ms\n", percentile(times, 0.5), percentile(times, 0.95));
        return 0;
    }
    if (args.contains(QLatin1String("--rescan-only"))) {
        if (dataFolder.isEmpty() || treePath.isEmpty())
            return 2;
        Engine engine(dataFolder);
        QCoro::waitFor(engine.repository().catalogReady());
        const QList<std::shared_ptr<FolderRoot>> roots = engine.repository().allRoots();
        if (roots.isEmpty())
            return 2;
        for (int i = 0; i < 5; ++i) {
            const Engine::ScanFigures rescan = engine.scanFolder(roots.first(), treePath);
            std::printf("rescan %.2f s: store upserts / index writes %.2f / %.2f s\n", rescan.seconds,
                        rescan.upsertSeconds, rescan.indexSeconds);
        }
        return 0;
    }
    if (args.contains(QLatin1String("--open-only"))) {
        if (dataFolder.isEmpty())
            return 2;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            Engine reopened(dataFolder);
            const double openMs = double(timer.nsecsElapsed()) / 1e6;
            QCoro::waitFor(reopened.repository().catalogReady());
            const double readyMs = double(timer.nsecsElapsed()) / 1e6;
            QCoro::waitFor(reopened.search(
                QueryParser::parse(QStringLiteral("invoice"), QDateTime::currentDateTimeUtc(), Calendar::current())));
            std::printf("opened in %.1f ms, catalogue ready after %.1f ms, first search done after %.1f ms\n", openMs,
                        readyMs, double(timer.nsecsElapsed()) / 1e6);
        }
        return 0;
    }
    if (catalogueOnly) {
        if (dataFolder.isEmpty())
            return 2;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer timer;
            timer.start();
            const auto table = FileCatalog::readStore(dataFolder + u'/' + LibraryContainer::fileName());
            std::printf("catalogue of %lld files read in %.1f ms\n", qlonglong(table->size()),
                        double(timer.nsecsElapsed()) / 1e6);
            // Its copy written aside, as closing the library does on the worker.
            timer.start();
            const QString copyPath = dataFolder + QStringLiteral("/bench.catalogue");
            FileCatalogCopy::write(*table, 1, copyPath);
            std::printf("  its copy written in %.1f ms\n", double(timer.nsecsElapsed()) / 1e6);
            QFile::remove(copyPath);
        }
        return 0;
    }

    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/kavvo-scale-XXXXXX"));
    const bool ownTree = treePath.isEmpty();
    if (ownTree)
        treePath = scratch.path() + QStringLiteral("/home");
    if (!QDir(treePath).exists()) {
        std::fprintf(stderr, "Making %d files in %d folders under %s...\n", fileCount,
                     (fileCount + HomeTree::filesPerFolder - 1) / HomeTree::filesPerFolder, qPrintable(treePath));
        HomeTree::make(treePath, fileCount);
    }
    if (dataFolder.isEmpty())
        dataFolder = scratch.path() + QStringLiteral("/data");
    else if (QDir(dataFolder).exists() && !QDir(dataFolder).isEmpty()) {
        std::fprintf(stderr, "%s is not empty: give a new or empty folder\n", qPrintable(dataFolder));
        return 2;
    }
    QDir().mkpath(dataFolder);

    // Peers.
    const QStringList findArgs = {treePath, QStringLiteral("-printf"), QStringLiteral("%s %T@ %p\n")};
    timeProgram(QStringLiteral("find"), findArgs); // warms the caches
    double findSeconds = 1e9;
    for (int i = 0; i < 3; ++i)
        findSeconds = std::min(findSeconds, timeProgram(QStringLiteral("find"), findArgs));
    double locateSeconds = -1;
    if (!QStandardPaths::findExecutable(QStringLiteral("updatedb")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("plocate")).isEmpty()) {
        const QString db = scratch.path() + QStringLiteral("/plocate.db");
        const double update = timeProgram(
            QStringLiteral("updatedb"),
            {QStringLiteral("-l"), QStringLiteral("0"), QStringLiteral("-U"), treePath, QStringLiteral("-o"), db});
        const double lookup =
            timeProgram(QStringLiteral("plocate"), {QStringLiteral("-d"), db, QStringLiteral("invoice")});
        if (update >= 0 && lookup >= 0)
            locateSeconds = update + lookup;
    }

    const double baseMB = residentMB();
    // Closed before the library is opened anew below, as a session ends before the next begins.
    std::optional<Engine> session(std::in_place, dataFolder);
    auto root = std::make_shared<FolderRoot>(QByteArray(), QStringLiteral("home"), treePath);
    session->repository().insertRoot(root);

    const Engine::ScanFigures add = session->scanFolder(root, treePath);
    const double addMB = residentMB();
    // A rescan at once, in the session that added the tree (a change in the tree starts one).
    const Engine::ScanFigures rescanAtOnce = session->scanFolder(root, treePath);
    // The rescan the app makes at every start: the library closed and opened anew first, and the
    // scan started, as the app starts it, once the store's pages are checked.
    session.reset();
    session.emplace(dataFolder);
    session->repository().storeChecked().waitForFinished();
    root = session->repository().root(root->id());
    const Engine::ScanFigures rescan = session->scanFolder(root, treePath);
    const double rescanMB = residentMB();
    Engine &engine = *session;

    // Searches as the user types them.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Calendar calendar = Calendar::current();
    std::vector<double> searchMs = runSearches(engine, repeat, now, calendar);
    std::vector<double> dashboardMs;
    for (const Phrase &phrase : kPhrases) {
        for (int i = 0; i < std::max(1, repeat / 5); ++i) {
            QElapsedTimer timer;
            timer.start();
            const ParsedQuery parsed = QueryParser::parse(QString::fromUtf8(phrase.text), now, calendar);
            QCoro::waitFor(engine.reload(true, parsed));
            dashboardMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    // Closing writes the catalogue's copy beside the store, and waits for it.
    double closeMs = 0;
    {
        QElapsedTimer timer;
        timer.start();
        session.reset();
        closeMs = double(timer.nsecsElapsed()) / 1e6;
    }

    // The first search after opening the library anew: at once (the search waits for the rest of
    // the catalogue's build beside the GUI thread), and once the catalogue is ready (the user
    // types when the window is up).
    double firstSearchMs = 0;
    double openMs = 0;
    double openStallMs = 0;
    double catalogueReadyMs = 0;
    double readySearchMs = 0;
    {
        StallMeter stalls;
        stalls.start();
        QElapsedTimer timer;
        timer.start();
        Engine reopened(dataFolder);
        openMs = double(timer.nsecsElapsed()) / 1e6;
        timer.start();
        QCoro::waitFor(reopened.search(QueryParser::parse(QStringLiteral("invoice"), now, calendar)));
        firstSearchMs = double(timer.nsecsElapsed()) / 1e6;
        openStallMs = stalls.stopMs();
    }
    {
        QElapsedTimer timer;
        timer.start();
        Engine reopened(dataFolder);
        QCoro::waitFor(reopened.repository().catalogReady());
        catalogueReadyMs = double(timer.nsecsElapsed()) / 1e6;
        timer.start();
        QCoro::waitFor(reopened.search(QueryParser::parse(QStringLiteral("invoice"), now, calendar)));
        readySearchMs = double(timer.nsecsElapsed()) / 1e6;
    }
    // The catalogue alone, read on this thread: its time and the heap it keeps per file.
    double catalogueReadMs = 0;
    double catalogueBytesPerFile = 0;
    {
        const size_t heapBefore = HeapMemory::inUse();
        QElapsedTimer timer;
        timer.start();
        const auto table = FileCatalog::readStore(dataFolder + u'/' + LibraryContainer::fileName());
        catalogueReadMs = double(timer.nsecsElapsed()) / 1e6;
        catalogueBytesPerFile =
            double(HeapMemory::inUse() - heapBefore) / double(std::max<qsizetype>(1, table->size()));
    }
    // The same from the catalogue's copy, when there is one that matches the store.
    double copyReadMs = -1;
    double copyMB = 0;
    {
        const QString storePath = dataFolder + u'/' + LibraryContainer::fileName();
        const QString copyPath = FileCatalogCopy::pathFor(storePath);
        copyMB = double(QFileInfo(copyPath).size()) / 1e6;
        SqliteDatabase store(storePath);
        const qint64 token = store.queryInt(QStringLiteral("SELECT token FROM StoreSaveToken"));
        QElapsedTimer timer;
        timer.start();
        if (FileCatalogCopy::read(copyPath, token))
            copyReadMs = double(timer.nsecsElapsed()) / 1e6;
    }

    const double files = double(add.seen);
    const double addRate = files / add.seconds;
    std::printf("\n%d files in the tree; the scan saw %lld; %d + %d reloads\n\n", fileCount, qlonglong(add.seen),
                add.reloads, rescan.reloads);
    std::printf("%-58s %-34s %s\n", "job", "Kavvo", "goal");
    line("find -printf over the tree", QStringLiteral("%1 s").arg(findSeconds, 0, 'f', 2), QString());
    if (locateSeconds >= 0)
        line("updatedb + plocate", QStringLiteral("%1 s").arg(locateSeconds, 0, 'f', 2), QString());
    line("add the folder until searchable",
         QStringLiteral("%1 s (%2 files/s, %3× find)")
             .arg(add.seconds, 0, 'f', 2)
             .arg(addRate, 0, 'f', 0)
             .arg(add.seconds / findSeconds, 0, 'f', 1),
         QStringLiteral(">= 20,000 files/s: ") + verdict(addRate >= 20'000));
    line("  store upserts / index writes / reloads / reconcile",
         QStringLiteral("%1 / %2 / %3 / %4 s")
             .arg(add.upsertSeconds, 0, 'f', 2)
             .arg(add.indexSeconds, 0, 'f', 2)
             .arg(add.reloadSeconds, 0, 'f', 2)
             .arg(add.reconcileSeconds, 0, 'f', 2),
         QString());
    line("rescan of the unchanged tree at the next start",
         QStringLiteral("%1 s (%2× find)").arg(rescan.seconds, 0, 'f', 2).arg(rescan.seconds / findSeconds, 0, 'f', 1),
         QStringLiteral("<= 3× find: ") + verdict(rescan.seconds <= 3 * findSeconds));
    line("  the same at once after adding, in one session",
         QStringLiteral("%1 s (%2× find)")
             .arg(rescanAtOnce.seconds, 0, 'f', 2)
             .arg(rescanAtOnce.seconds / findSeconds, 0, 'f', 1),
         QString());
    line("  store upserts / index writes / reloads / reconcile",
         QStringLiteral("%1 / %2 / %3 / %4 s")
             .arg(rescan.upsertSeconds, 0, 'f', 2)
             .arg(rescan.indexSeconds, 0, 'f', 2)
             .arg(rescan.reloadSeconds, 0, 'f', 2)
             .arg(rescan.reconcileSeconds, 0, 'f', 2),
         QString());
    line("  longest store upsert / reload (add)",
         QStringLiteral("%1 / %2 ms").arg(add.longestUpsertMs, 0, 'f', 0).arg(add.longestReloadMs, 0, 'f', 0),
         QString());
    line("  longest store upsert / reload (rescan)",
         QStringLiteral("%1 / %2 ms").arg(rescan.longestUpsertMs, 0, 'f', 0).arg(rescan.longestReloadMs, 0, 'f', 0),
         QString());
    const double stall = std::max(add.longestStallMs, rescan.longestStallMs);
    line("longest GUI-thread stretch during a scan (add / rescan)",
         QStringLiteral("%1 / %2 ms").arg(add.longestStallMs, 0, 'f', 0).arg(rescan.longestStallMs, 0, 'f', 0),
         QStringLiteral("<= 50 ms: ") + verdict(stall <= 50));
    if (!add.stallCauses.isEmpty() || !rescan.stallCauses.isEmpty()) {
        std::printf("  the longest while adding:\n%s  the longest while rescanning:\n%s", qPrintable(add.stallCauses),
                    qPrintable(rescan.stallCauses));
    }
    const double p95 = percentile(searchMs, 0.95);
    line("search as the user types, p50 / p95",
         QStringLiteral("%1 / %2 ms").arg(percentile(searchMs, 0.5), 0, 'f', 1).arg(p95, 0, 'f', 1),
         QStringLiteral("p95 <= %1 ms: ").arg(fileCount > 200'000 ? 150 : 15)
             + verdict(p95 <= (fileCount > 200'000 ? 150 : 15)));
    line("opening the library (store and index)", QStringLiteral("%1 ms").arg(openMs, 0, 'f', 1), QString());
    line("first search at once after opening (waits for the catalogue)",
         QStringLiteral("%1 ms").arg(firstSearchMs, 0, 'f', 1),
         QStringLiteral("<= 100 ms: ") + verdict(firstSearchMs <= 100));
    line("  longest GUI-thread stretch opening and searching", QStringLiteral("%1 ms").arg(openStallMs, 0, 'f', 0),
         QString());
    line("  catalogue ready beside the GUI thread after opening",
         QStringLiteral("%1 ms").arg(catalogueReadyMs, 0, 'f', 1), QString());
    line("first search once the catalogue is ready", QStringLiteral("%1 ms").arg(readySearchMs, 0, 'f', 1),
         QStringLiteral("<= 100 ms: ") + verdict(readySearchMs <= 100));
    line("  catalogue read alone: time / heap per file",
         QStringLiteral("%1 ms / %2 bytes").arg(catalogueReadMs, 0, 'f', 1).arg(catalogueBytesPerFile, 0, 'f', 0),
         QString());
    line("  catalogue's copy read alone: time / size",
         copyReadMs < 0 ? QStringLiteral("none matching the store")
                        : QStringLiteral("%1 ms / %2 MB").arg(copyReadMs, 0, 'f', 1).arg(copyMB, 0, 'f', 1),
         QString());
    line("closing the library (writes the catalogue's copy)", QStringLiteral("%1 ms").arg(closeMs, 0, 'f', 1),
         QString());
    const double dashboardP95 = percentile(dashboardMs, 0.95);
    line("search with the dashboard's slower sections, p50 / p95",
         QStringLiteral("%1 / %2 ms").arg(percentile(dashboardMs, 0.5), 0, 'f', 1).arg(dashboardP95, 0, 'f', 1),
         QStringLiteral("p95 <= 60 ms: ") + verdict(dashboardP95 <= 60));
    const double memoryGoal = fileCount > 200'000 ? 600 : 120;
    line("resident memory after adding / after the rescan",
         QStringLiteral("%1 / %2 MB").arg(addMB, 0, 'f', 0).arg(rescanMB, 0, 'f', 0),
         QStringLiteral("<= %1 MB: ").arg(memoryGoal) + verdict(std::max(addMB, rescanMB) <= memoryGoal));
    line("  growth per file after adding",
         QStringLiteral("%1 bytes").arg((addMB - baseMB) * 1048576.0 / files, 0, 'f', 0),
         QStringLiteral("<= 400 bytes: ") + verdict((addMB - baseMB) * 1048576.0 / files <= 400));
    const QFileInfo index(dataFolder + QStringLiteral("/search.sqlite"));
    const QFileInfo store(dataFolder + QStringLiteral("/library.sqlite"));
    line("search.sqlite / library.sqlite after the rescan",
         QStringLiteral("%1 / %2 MB")
             .arg(double(index.size()) / 1e6, 0, 'f', 1)
             .arg(double(store.size()) / 1e6, 0, 'f', 1),
         QString());
    return 0;
}
