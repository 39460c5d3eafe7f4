// The library store with 100,000 file records: inserted and saved in batches of 150, then
// fetched back by path prefix and by id list.
#include "domain/FileRecord.h"
#include "library/catalog/LibraryContainer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times a library store on disk with 100,000 records: filling it from nothing, fetching from it by
// predicate, and making lists of faults by id. The insert benchmark opens a new library of its
// own, while the others share the one that store() fills on first use, along with its main
// context. Both are filled with the same makeRecord sequence and the same rhythm of saves.
constexpr int kRecords = 100'000;
constexpr int kBatch = 150;

// The number alone decides path and name, so records are distinct and repeatable: 12,345 becomes
// "file 12345.pdf" in "folder 123". Numbers up to 99,999 make 1,000 folders of 100 files, which
// the prefix benchmark relies on.
std::shared_ptr<FileRecord> makeRecord(int i)
{
    FileRecord::Values v;
    v.normalizedPath = QStringLiteral("/home/user/Downloads/folder %1/file %2.pdf").arg(i / 100).arg(i);
    v.displayName = QStringLiteral("file %1.pdf").arg(i);
    v.pathExtension = QStringLiteral("pdf");
    v.contentTypeIdentifier = QStringLiteral("application/pdf");
    v.category = FileCategory::documents;
    v.byteSize = 1000 + i;
    v.createdAt = QDateTime::fromSecsSinceEpoch(1'600'000'000 + i, Qt::UTC);
    v.modifiedAt = v.createdAt;
    v.resourceIdentifier = QStringLiteral("2049:%1").arg(i);
    v.volumeIdentifier = QStringLiteral("8:1");
    return std::make_shared<FileRecord>(v);
}

// ids keeps insertion order, so ids[i] belongs to makeRecord(i) and a slice of it is a run of
// neighbouring files. dir must stay declared before library, which opens inside it and has to be
// destroyed first.
struct Store
{
    QTemporaryDir dir;
    LibraryContainer library = LibraryContainer::open(dir.path());
    QList<QUuid> ids;

    Store()
    {
        ModelContext &context = library.container->mainContext();
        for (int i = 0; i < kRecords; ++i) {
            auto record = makeRecord(i);
            ids.append(record->id());
            context.insert(record);
            if ((i + 1) % kBatch == 0)
                context.save();
        }
        // 150 does not divide 100,000: the 666 saves in the loop cover 99,900 records, and this
        // one stores the last 100.
        context.save();
    }
};

Store &store()
{
    // Filled during the first call. Callers make that call before their timing loop, which keeps
    // the filling out of their figures.
    static Store s;
    return s;
}

void BM_InsertAndSave100kInBatchesOf150(benchmark::State &state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        // Opening the library is part of the measured time, and so are closing it and removing its
        // folder when the loop body ends.
        auto library = LibraryContainer::open(dir.path());
        ModelContext &context = library.container->mainContext();
        for (int i = 0; i < kRecords; ++i) {
            context.insert(makeRecord(i));
            if ((i + 1) % kBatch == 0)
                context.save();
        }
        context.save();
    }
    state.counters["records/s"] = benchmark::Counter(kRecords, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_InsertAndSave100kInBatchesOf150)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FetchByPathPrefix(benchmark::State &state)
{
    ModelContext &context = store().library.container->mainContext();
    // An argument of 1 asks for one folder and 0 for the whole tree, so the records counter should
    // read 100 or 100,000.
    const int folders = static_cast<int>(state.range(0));
    qint64 found = 0;
    int folder = 0;
    for (auto _ : state) {
        // A folder of 100 files, or the whole tree.
        const QString prefix = folders == 1 ? QStringLiteral("/home/user/Downloads/folder %1/").arg(folder++ % 1000)
                                            : QStringLiteral("/home/user/Downloads/");
        // The prefix ends in a slash, which keeps "folder 1" from also matching "folder 10" and
        // "folder 100".
        found =
            context
                .fetch(FetchDescriptor<FileRecord>(Predicate::startsWith(FileRecord::normalizedPathAttribute, prefix)))
                .size();
    }
    state.counters["records"] = static_cast<double>(found);
}
BENCHMARK(BM_FetchByPathPrefix)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FetchByIdList(benchmark::State &state)
{
    Store &s = store();
    ModelContext &context = s.library.container->mainContext();
    const auto count = state.range(0);
    const QList<QUuid> ids = s.ids.mid(0, count);
    for (auto _ : state) {
        auto found = context.fetch(FetchDescriptor<FileRecord>(Predicate::in(FileRecord::idAttribute, ids)));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FetchByIdList)->Arg(150)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A result list of 10,000 records made as faults, as a search builds it, while the list shown
// before (another 10,000) is still held; the lists take turns over the 100,000 records, so the
// identity map keeps filling with objects nobody holds any more.
void BM_ResultListAsFaults(benchmark::State &state)
{
    Store &s = store();
    ModelContext &context = s.library.container->mainContext();
    constexpr qsizetype kList = 10'000;
    QList<std::shared_ptr<FileRecord>> shown;
    qsizetype start = 0;
    for (auto _ : state) {
        const QList<QUuid> ids = s.ids.mid(start, kList);
        // The start runs 0, 10,000 and so on to 80,000, then returns to 0. A slice is therefore
        // always full and never overlaps the one before it.
        start = (start + kList) % (kRecords - kList);
        // The new list is complete before the assignment releases the old one, so both are held
        // for a moment.
        shown = context.faults<FileRecord>(ids);
    }
    state.counters["records/s"] = benchmark::Counter(double(kList), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ResultListAsFaults)->Unit(benchmark::kMillisecond);

// The same list when its records are still alive (the same search again): lookups only.
void BM_ResultListOfLiveRecords(benchmark::State &state)
{
    Store &s = store();
    ModelContext &context = s.library.container->mainContext();
    const QList<QUuid> ids = s.ids.mid(0, 10'000);
    // Made before the timing starts; holding it in shown keeps the records alive for the lookups
    // in the loop.
    auto shown = context.faults<FileRecord>(ids);
    for (auto _ : state)
        shown = context.faults<FileRecord>(ids);
}
BENCHMARK(BM_ResultListOfLiveRecords)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
