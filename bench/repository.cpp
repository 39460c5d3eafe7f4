// The file repository over a library of 100,000 files: storing a scan in batches of 150,
// reconciling after it, and the queries of the library window and the dashboard.
#include "domain/IndexBatch.h"
#include "library/catalog/FileCatalogCopy.h"
#include "library/catalog/FileRepository.h"
#include "library/catalog/LibraryContainer.h"
#include "platform/core/HeapMemory.h"
#include "store/SqliteDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

namespace {

constexpr int kFiles = 100'000;
constexpr int kBatch = 150;

const QDateTime kNow(QDate(2024, 6, 1), QTime(12, 0), QTimeZone::utc());

IndexedFile scannedFile(int i)
{
    static const FileCategory categories[] = {FileCategory::documents, FileCategory::images,   FileCategory::videos,
                                              FileCategory::audio,     FileCategory::archives, FileCategory::apps};
    static const char *const extensions[] = {"pdf", "png", "mp4", "mp3", "zip", "AppImage"};
    const int kind = i % 6;
    IndexedFile f;
    f.displayName = QStringLiteral("File %1 report.%2").arg(i).arg(QLatin1String(extensions[kind]));
    f.relativePath = QStringLiteral("folder %1/").arg(i / 100) + f.displayName;
    f.path = QStringLiteral("/home/user/Downloads/") + f.relativePath;
    f.pathExtension = QLatin1String(extensions[kind]);
    f.contentTypeIdentifier = QStringLiteral("application/octet-stream");
    f.category = categories[kind];
    f.byteSize = 1000 + qint64(i) * 37 % 50'000'000;
    f.createdAt = kNow.addSecs(-qint64(i) * 600);
    f.modifiedAt = f.createdAt;
    f.resourceIdentifier = QStringLiteral("2049:%1").arg(i);
    f.volumeIdentifier = QStringLiteral("8:1");
    if (i % 10 == 0) {
        f.downloadSource = QStringLiteral("host%1.example.com").arg(i % 40);
        f.downloadAgent = i % 20 == 0 ? QStringLiteral("Firefox") : QStringLiteral("Chromium");
    }
    return f;
}

QList<IndexBatch> scanBatches(const QUuid &rootID, qint64 generation, int files = kFiles)
{
    QList<IndexBatch> batches;
    for (int start = 0; start < files; start += kBatch) {
        IndexBatch batch;
        batch.rootID = rootID;
        batch.generation = generation;
        for (int i = start; i < std::min(files, start + kBatch); ++i)
            batch.files.append(scannedFile(i));
        batch.totalSeen = start + batch.files.size();
        batch.isComplete = start + kBatch >= files;
        batches.append(batch);
    }
    return batches;
}

// Delivers the store's change notices, as the GUI thread's event loop would between batches.
void settle()
{
    QCoreApplication::processEvents();
}

// A library of 100,000 scanned files on disk, made once.
struct Library
{
    QTemporaryDir dir;
    LibraryContainer opened = LibraryContainer::open(dir.path());
    FileRepository repository{*opened.container};
    std::shared_ptr<FolderRoot> root = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("Downloads"),
                                                                    QStringLiteral("/home/user/Downloads"));
    QList<QUuid> ids;

    Library()
    {
        repository.insertRoot(root);
        for (const IndexBatch &batch : scanBatches(root->id(), 1)) {
            for (const auto &record : repository.upsert(batch))
                ids.append(record->id());
            settle();
        }
        repository.reconcile(root->id(), 1);
    }
};

Library &library()
{
    static Library l;
    return l;
}

// An empty library on disk with one root, made anew for a benchmark that changes it, and its
// first scan of 100,000 files added. With `followed`, the store's notices are delivered after
// each batch and the catalogue is built, so the catalogue follows what the benchmark does next.
struct ScannedLibrary
{
    QTemporaryDir dir;
    LibraryContainer opened = LibraryContainer::open(dir.path());
    FileRepository repository{*opened.container};
    std::shared_ptr<FolderRoot> root =
        std::make_shared<FolderRoot>(QByteArray(), QStringLiteral("r"), QStringLiteral("/home/user/Downloads"));

    explicit ScannedLibrary(bool followed)
    {
        repository.insertRoot(root);
        for (const IndexBatch &batch : scanBatches(root->id(), 1)) {
            repository.upsert(batch);
            if (followed)
                settle();
        }
        if (followed) {
            const QDateTime cutoff = FileRepository::recentCutoff(kNow, Calendar());
            benchmark::DoNotOptimize(
                repository.query(FileCategory::all, {}, SortOption::modifiedDescending, cutoff, 1));
        }
    }
};

// A whole scan of 100,000 new files into an empty store, with the mean and the slowest batch.
void BM_UpsertNewScanInBatchesOf150(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto opened = LibraryContainer::open(dir.path());
        FileRepository repository(*opened.container);
        auto root =
            std::make_shared<FolderRoot>(QByteArray(), QStringLiteral("r"), QStringLiteral("/home/user/Downloads"));
        repository.insertRoot(root);
        const QList<IndexBatch> batches = scanBatches(root->id(), 1);
        state.ResumeTiming();
        qint64 total = 0, slowest = 0;
        QElapsedTimer timer;
        for (const IndexBatch &batch : batches) {
            timer.start();
            repository.upsert(batch);
            const qint64 ns = timer.nsecsElapsed();
            total += ns;
            slowest = std::max(slowest, ns);
            settle();
        }
        state.counters["mean_batch_ms"] = double(total) / batches.size() / 1e6;
        state.counters["slowest_batch_ms"] = double(slowest) / 1e6;
    }
}
BENCHMARK(BM_UpsertNewScanInBatchesOf150)->Unit(benchmark::kMillisecond)->Iterations(1);

// One batch of a rescan over a library of 100,000 files: every file is already stored. Stored
// as the view model stores a scan's batches, for the index.
void BM_UpsertOneRescanBatch(benchmark::State &state)
{
    Library &l = library();
    const QList<IndexBatch> batches = scanBatches(l.root->id(), 2);
    qsizetype next = 0;
    for (auto _ : state) {
        l.repository.upsertSearchable(batches[next++ % batches.size()]);
        settle();
    }
}
BENCHMARK(BM_UpsertOneRescanBatch)->Unit(benchmark::kMillisecond);

// One batch of new files into a library of 100,000 files.
void BM_UpsertOneNewBatch(benchmark::State &state)
{
    Library &l = library();
    int serial = 0;
    for (auto _ : state) {
        state.PauseTiming();
        IndexBatch batch;
        batch.rootID = l.root->id();
        batch.generation = 1;
        for (int i = 0; i < kBatch; ++i) {
            IndexedFile f = scannedFile(i);
            f.path = QStringLiteral("/home/user/Downloads/new/%1").arg(serial++);
            batch.files.append(f);
        }
        state.ResumeTiming();
        l.repository.upsert(batch);
        settle();
    }
}
BENCHMARK(BM_UpsertOneNewBatch)->Unit(benchmark::kMillisecond);

// The reconcile after a complete rescan: first when nothing is stale, then when a tenth of
// the files went away (those deletions are undone outside the timing).
void BM_ReconcileNothingStale(benchmark::State &state)
{
    Library &l = library();
    for (auto _ : state)
        benchmark::DoNotOptimize(l.repository.reconcile(l.root->id(), 1));
}
BENCHMARK(BM_ReconcileNothingStale)->Unit(benchmark::kMillisecond);

void BM_RescanAndReconcileWithATenthGone(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ScannedLibrary l(false);
        FileRepository &repository = l.repository;
        const auto &root = l.root;
        QList<IndexBatch> rescan = scanBatches(root->id(), 2, kFiles * 9 / 10);
        state.ResumeTiming();
        for (const IndexBatch &batch : rescan) {
            repository.upsert(batch);
            settle();
        }
        const auto deleted = repository.reconcile(root->id(), 2);
        state.counters["deleted"] = double(deleted.size());
    }
}
BENCHMARK(BM_RescanAndReconcileWithATenthGone)->Unit(benchmark::kMillisecond)->Iterations(1);

// A folder of 100,000 files that went away: its records marked unavailable, then the folder
// removed from the library with all its records; the catalogue is built first, so it follows.
void BM_MarkUnavailableThenRemoveRoot(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ScannedLibrary l(true);
        FileRepository &repository = l.repository;
        const auto &root = l.root;
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        repository.markUnavailable(root->id());
        state.counters["mark_ms"] = double(timer.nsecsElapsed()) / 1e6;
        timer.start();
        const auto deleted = repository.removeRoot(root);
        state.counters["remove_ms"] = double(timer.nsecsElapsed()) / 1e6;
        state.counters["deleted"] = double(deleted.size());
    }
}
BENCHMARK(BM_MarkUnavailableThenRemoveRoot)->Unit(benchmark::kMillisecond)->Iterations(1);

// A rescan of 100,000 unchanged files and its reconcile, as the app runs one at every start:
// the catalogue the queries read is built first, so it follows the rescan's writes.
void BM_RescanUnchangedLibrary(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        ScannedLibrary l(true);
        FileRepository &repository = l.repository;
        const auto &root = l.root;
        const QList<IndexBatch> rescan = scanBatches(root->id(), 2);
        state.ResumeTiming();
        qint64 slowest = 0;
        QElapsedTimer timer;
        for (const IndexBatch &batch : rescan) {
            timer.start();
            repository.upsertSearchable(batch);
            slowest = std::max(slowest, timer.nsecsElapsed());
            settle();
        }
        benchmark::DoNotOptimize(repository.reconcile(root->id(), 2));
        state.counters["slowest_batch_ms"] = double(slowest) / 1e6;
    }
}
BENCHMARK(BM_RescanUnchangedLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);

// The first query after start-up over the stored library, its catalogue read from the store's
// rows (0) or from the copy the last session left beside the store (1). Also reports the memory
// the context then keeps.
void BM_FirstQueryAfterOpening(benchmark::State &state)
{
    Library &l = library();
    const bool fromCopy = state.range(0) == 1;
    const QString copyPath = FileCatalogCopy::pathFor(l.opened.container->path());
    const QDateTime cutoff = FileRepository::recentCutoff(kNow, Calendar());
    for (auto _ : state) {
        state.PauseTiming();
        if (!fromCopy)
            QFile::remove(copyPath);
        const size_t before = HeapMemory::inUse();
        auto opened = LibraryContainer::open(l.dir.path());
        {
            FileRepository repository(*opened.container);
            state.ResumeTiming();
            benchmark::DoNotOptimize(repository.query(FileCategory::all, {}, SortOption::modifiedDescending, cutoff));
            state.PauseTiming();
            state.counters["kept_MB"] = double(HeapMemory::inUse() - before) / 1e6;
        } // closing writes the copy the next opening reads
        opened = {};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstQueryAfterOpening)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening the stored library of 100,000 files, which checks every page of it first, and the
// page check alone on a connection of its own.
void BM_OpenStoredLibrary(benchmark::State &state)
{
    Library &l = library();
    for (auto _ : state) {
        auto opened = LibraryContainer::open(l.dir.path());
        benchmark::DoNotOptimize(opened.container.get());
    }
}
BENCHMARK(BM_OpenStoredLibrary)->Unit(benchmark::kMillisecond);

void BM_QuickCheckOfStoredLibrary(benchmark::State &state)
{
    Library &l = library();
    const QString path = l.dir.path() + u'/' + LibraryContainer::fileName();
    for (auto _ : state) {
        SqliteDatabase db(path);
        SqliteStatement check = db.prepare(QStringLiteral("PRAGMA quick_check(1)"));
        benchmark::DoNotOptimize(check.step());
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_QuickCheckOfStoredLibrary)->Unit(benchmark::kMillisecond);

void BM_QueryAllFiles(benchmark::State &state)
{
    Library &l = library();
    const auto sort = static_cast<SortOption>(state.range(0));
    const QDateTime cutoff = FileRepository::recentCutoff(kNow, Calendar());
    for (auto _ : state)
        benchmark::DoNotOptimize(l.repository.query(FileCategory::all, {}, sort, cutoff));
    state.SetLabel(caseName(sort).toStdString());
}
BENCHMARK(BM_QueryAllFiles)
    ->Arg(int(SortOption::modifiedDescending))
    ->Arg(int(SortOption::nameAscending))
    ->Arg(int(SortOption::sizeDescending))
    ->Unit(benchmark::kMillisecond);

void BM_QueryKeywords(benchmark::State &state)
{
    Library &l = library();
    ParsedQuery parsed;
    parsed.keywords = {QStringLiteral("report"), QStringLiteral("12")};
    const QDateTime cutoff = FileRepository::recentCutoff(kNow, Calendar());
    qsizetype found = 0;
    for (auto _ : state)
        found = l.repository.query(FileCategory::all, parsed, SortOption::modifiedDescending, cutoff).size();
    state.counters["found"] = double(found);
}
BENCHMARK(BM_QueryKeywords)->Unit(benchmark::kMillisecond);

// A text pasted into the search field: one word repeated 200,000 times.
void BM_QueryRepeatedKeyword(benchmark::State &state)
{
    Library &l = library();
    ParsedQuery parsed;
    for (int i = 0; i < 200'000; ++i)
        parsed.keywords.append(QStringLiteral("report"));
    const QDateTime cutoff = FileRepository::recentCutoff(kNow, Calendar());
    qsizetype found = 0;
    for (auto _ : state)
        found = l.repository.query(FileCategory::all, parsed, SortOption::modifiedDescending, cutoff).size();
    state.counters["found"] = double(found);
}
BENCHMARK(BM_QueryRepeatedKeyword)->Unit(benchmark::kMillisecond);

void BM_QueryCategoryAndSize(benchmark::State &state)
{
    Library &l = library();
    ParsedQuery parsed;
    parsed.minBytes = 10'000'000;
    const QDateTime cutoff = FileRepository::recentCutoff(kNow, Calendar());
    for (auto _ : state)
        benchmark::DoNotOptimize(l.repository.query(FileCategory::images, parsed, SortOption::sizeDescending, cutoff));
}
BENCHMARK(BM_QueryCategoryAndSize)->Unit(benchmark::kMillisecond);

void BM_LibraryStats(benchmark::State &state)
{
    Library &l = library();
    const QDateTime cutoff = FileRepository::recentCutoff(kNow, Calendar());
    for (auto _ : state)
        benchmark::DoNotOptimize(l.repository.libraryStats(cutoff));
}
BENCHMARK(BM_LibraryStats)->Unit(benchmark::kMillisecond);

void BM_ShelfPreviewsAndRecentFiles(benchmark::State &state)
{
    Library &l = library();
    const QDateTime cutoff = FileRepository::recentCutoff(kNow, Calendar());
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.repository.shelfPreviews(4));
        benchmark::DoNotOptimize(l.repository.recentFiles(24, cutoff));
    }
}
BENCHMARK(BM_ShelfPreviewsAndRecentFiles)->Unit(benchmark::kMillisecond);

void BM_DownloadsPage(benchmark::State &state)
{
    Library &l = library();
    for (auto _ : state) {
        benchmark::DoNotOptimize(l.repository.downloadSourceGroups());
        benchmark::DoNotOptimize(l.repository.recentDownloads(8));
        benchmark::DoNotOptimize(l.repository.downloadAgentGroups());
    }
}
BENCHMARK(BM_DownloadsPage)->Unit(benchmark::kMillisecond);

void BM_FilesAtPathsOrUnder(benchmark::State &state)
{
    Library &l = library();
    const auto count = state.range(0);
    QSet<QString> paths;
    for (int i = 0; paths.size() < count; ++i)
        paths.insert(QStringLiteral("/home/user/Downloads/folder %1").arg(i * 3 % 1000));
    qsizetype found = 0;
    for (auto _ : state)
        found = l.repository.filesAtPathsOrUnder(paths).size();
    state.counters["found"] = double(found);
}
BENCHMARK(BM_FilesAtPathsOrUnder)->Arg(1)->Arg(200)->Arg(201)->Unit(benchmark::kMillisecond);

void BM_FilesByIdList(benchmark::State &state)
{
    Library &l = library();
    const QList<QUuid> ids = l.ids.mid(0, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(l.repository.files(ids, SortOption::sizeDescending));
}
BENCHMARK(BM_FilesByIdList)->Arg(150)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
