// Scanning and watching on their own, over a state, an in-memory store and the model's clock:
// the quiet period of watched changes, the batches a root takes, and a folder that cannot open.

#include "app/ScanCoordinator.h"
#include "app/LibraryState.h"
#include "app/StoreJobs.h"
#include "domain/IndexBatch.h"
#include "library/catalog/FileRepository.h"
#include "library/catalog/LibraryContainer.h"
#include "library/scan/FileIndexer.h"
#include "library/scan/FolderAccessService.h"
#include "library/scan/FolderWatcher.h"
#include "platform/core/Executors.h"
#include "platform/fs/Bookmark.h"
#include "store/ModelContainer.h"
#include "support/FakeFolderChooser.h"
#include "support/ManualClock.h"
#include "support/OwnIndexer.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

using std::chrono::milliseconds;

class ScanCoordinatorTest : public ::testing::Test
{
protected:
    ScanCoordinatorTest()
        : container(LibraryContainer::inMemory()), repository(*container), state(&clock), access(chooser), jobs({}),
          scans(state, clock, ScanCoordinator::Services{access, indexer, watcher, jobs, nullptr},
                ScanCoordinator::Hooks{[this](bool slow) -> QCoro::Task<> {
                                           reloads.append(slow);
                                           co_return;
                                       },
                                       [](bool complete) { return complete; }, [] {}})
    {
        scans.attach(*container, repository);
    }

    // A root over the temporary folder in `accessState`, at scan generation 1, shown.
    std::shared_ptr<FolderRoot> addRoot(AccessState accessState, QByteArray bookmark = {})
    {
        if (bookmark.isEmpty())
            bookmark = *Bookmark::create(folder.path());
        auto root = std::make_shared<FolderRoot>(bookmark, QStringLiteral("lib"), folder.path(), accessState);
        root->setLastScanGeneration(1);
        repository.insertRoot(root);
        repository.save();
        scans.showStoredRoots();
        return root;
    }

    // A batch of the root's files (none of them on disk) at `generation`.
    static IndexBatch batchOf(const FolderRoot &root, qint64 generation, const QStringList &paths, bool complete)
    {
        IndexBatch batch;
        batch.rootID = root.id();
        batch.generation = generation;
        for (const QString &path : paths) {
            IndexedFile file;
            file.path = path;
            file.relativePath = path.section(QLatin1Char('/'), -1);
            file.displayName = file.relativePath;
            file.createdAt = QDateTime::currentDateTimeUtc();
            file.modifiedAt = file.createdAt;
            batch.files.append(file);
        }
        batch.totalSeen = paths.size();
        batch.isComplete = complete;
        return batch;
    }

    QString pathOf(const QString &name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    FileRepository repository;
    ManualClock clock;
    LibraryState state;
    FakeFolderChooser chooser;
    FolderAccessService access;
    OwnIndexer indexer;
    Executors executors;
    FolderWatcher watcher{executors.io()};
    StoreJobs jobs;
    QList<bool> reloads;
    ScanCoordinator scans;
};

TEST_F(ScanCoordinatorTest, WatchedChangesApplyOnceTheFoldersWereQuietForTheDebounce)
{
    const auto root = addRoot(AccessState::available);
    repository.upsert(batchOf(*root, 1, {pathOf(QStringLiteral("a.txt")), pathOf(QStringLiteral("b.txt"))}, false));
    ASSERT_EQ(repository.fileCount(), 2);

    scans.receive({pathOf(QStringLiteral("a.txt"))});
    clock.advance(milliseconds(500));
    scans.receive({pathOf(QStringLiteral("b.txt"))});
    clock.advance(milliseconds(ScanCoordinator::changeDebounceMs - 1));
    EXPECT_EQ(repository.fileCount(), 2) << "a change restarts the quiet period";
    EXPECT_TRUE(reloads.isEmpty());

    clock.advance(milliseconds(1));
    EXPECT_EQ(repository.fileCount(), 0);
    EXPECT_EQ(reloads, QList<bool>{true}) << "both deliveries go in one go";
}

TEST_F(ScanCoordinatorTest, ARootTakesTheBatchesOfItsCurrentScanAndSettlesAfterTheLast)
{
    const auto root = addRoot(AccessState::scanning);
    state.setIsIndexing(true);

    QCoro::waitFor(scans.handle(batchOf(*root, 0, {pathOf(QStringLiteral("old.txt"))}, false)));
    EXPECT_EQ(repository.fileCount(), 0) << "a batch of a replaced scan is dropped";

    QCoro::waitFor(
        scans.handle(batchOf(*root, 1, {pathOf(QStringLiteral("a.txt")), pathOf(QStringLiteral("b.txt"))}, false)));
    EXPECT_EQ(repository.fileCount(), 2);
    EXPECT_EQ(state.indexingCount(), 2);
    EXPECT_EQ(state.indexingMessage(), ScanCoordinator::progressText(2));
    EXPECT_TRUE(reloads.isEmpty()) << "no progress reload was due";

    QCoro::waitFor(scans.handle(batchOf(*root, 1, {}, true)));
    EXPECT_EQ(root->accessState(), AccessState::available);
    EXPECT_TRUE(root->lastCompletedScanAt());
    EXPECT_EQ(reloads, QList<bool>{true});
    EXPECT_FALSE(state.isIndexing());
    EXPECT_FALSE(state.indexingMessage());
    EXPECT_EQ(repository.fileCount(), 2);
}

TEST_F(ScanCoordinatorTest, ARootWhoseFolderCannotOpenNeedsReconnectingAndKeepsItsFilesUnavailable)
{
    const auto root = addRoot(AccessState::available, QByteArray("not a bookmark"));
    repository.upsert(batchOf(*root, 1, {pathOf(QStringLiteral("a.txt"))}, false));
    repository.save();

    QCoro::waitFor(scans.startAccessAndScan(root, false));
    EXPECT_EQ(root->accessState(), AccessState::needsReconnect);
    EXPECT_TRUE(root->lastScanError());
    EXPECT_EQ(state.errorMessage(), root->lastScanError());
    EXPECT_FALSE(state.isIndexing());
    const auto records = repository.allAvailableFiles();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first()->availability(), AvailabilityState::unavailable);
}

} // namespace

namespace {

// The coordinator over a store file, whose batches the store writer writes beside the GUI
// thread: a batch goes to the writer while the ones before it are still being taken in.
class ScanCoordinatorAsideTest : public ::testing::Test
{
protected:
    ScanCoordinatorAsideTest()
        : opened(LibraryContainer::open(data.path())), repository(*opened.container), state(&clock), access(chooser),
          jobs({})
    {
        scans = makeCoordinator();
        root = std::make_shared<FolderRoot>(*Bookmark::create(folder.path()), QStringLiteral("lib"), folder.path(),
                                            AccessState::scanning);
        repository.insertRoot(root);
        repository.save();
        scans->showStoredRoots();
    }

    std::unique_ptr<ScanCoordinator> makeCoordinator()
    {
        auto made = std::make_unique<ScanCoordinator>(
            state, clock, ScanCoordinator::Services{access, indexer, watcher, jobs, nullptr},
            ScanCoordinator::Hooks{[this](bool slow) -> QCoro::Task<> {
                                       reloads.append(slow);
                                       co_return;
                                   },
                                   [](bool complete) { return complete; },
                                   [] {}});
        made->attach(*opened.container, repository);
        return made;
    }

    // `count` files of the root at `generation`, named from `first` on; the last batch of a scan
    // when `complete`.
    IndexBatch batch(qint64 generation, int first, int count, bool complete) const
    {
        IndexBatch made;
        made.rootID = root->id();
        made.generation = generation;
        for (int i = first; i < first + count; ++i) {
            IndexedFile file;
            file.path = folder.filePath(QStringLiteral("file %1.txt").arg(i));
            file.relativePath = file.path.section(QLatin1Char('/'), -1);
            file.displayName = file.relativePath;
            file.byteSize = 100 + i;
            file.createdAt = QDateTime::currentDateTimeUtc();
            file.modifiedAt = file.createdAt;
            made.files.append(file);
        }
        made.totalSeen = first + count;
        made.isComplete = complete;
        return made;
    }

    // Hands a scan of `batches` batches of 150 files at `generation` in at once, each before the
    // ones before it are taken in, as a scan does; returns once all of them are.
    void handAllAtOnce(qint64 generation, int batches)
    {
        std::vector<QCoro::Task<>> handled;
        for (int n = 0; n < batches; ++n)
            handled.push_back(scans->handle(batch(generation, n * 150, 150, n + 1 == batches)));
        for (QCoro::Task<> &task : handled)
            QCoro::waitFor(std::move(task));
    }

    // Each stored record's id by its path, with its size.
    QMap<QString, std::pair<QUuid, qint64>> stored()
    {
        QMap<QString, std::pair<QUuid, qint64>> records;
        for (const auto &record : repository.allAvailableFiles())
            records.insert(record->normalizedPath(), {record->id(), record->byteSize()});
        return records;
    }

    QTemporaryDir data;
    QTemporaryDir folder;
    LibraryContainer opened;
    FileRepository repository;
    ManualClock clock;
    LibraryState state;
    FakeFolderChooser chooser;
    FolderAccessService access;
    OwnIndexer indexer;
    Executors executors;
    FolderWatcher watcher{executors.io()};
    StoreJobs jobs;
    QList<bool> reloads;
    std::shared_ptr<FolderRoot> root;
    std::unique_ptr<ScanCoordinator> scans;
};

} // namespace

// Batches handed on while the ones before them are stored end as one batch of all their files
// would: the root settles only once every batch before its last is taken in, so a rescan keeps
// every record it saw (a settling that came early would take the later files for gone).
TEST_F(ScanCoordinatorAsideTest, BatchesHandedOnBeforeTheOnesBeforeAreTakenInEndAsOneBatchWould)
{
    ASSERT_TRUE(opened.container->acceptsOtherWriters()) << "a new store file is written beside the GUI thread";
    IndexBatch whole = batch(1, 0, 600, true);
    repository.upsert(whole);
    repository.save();
    const auto inOneGo = stored();
    ASSERT_EQ(inOneGo.size(), 600);

    root->setLastScanGeneration(2);
    repository.save();
    handAllAtOnce(2, 4);
    EXPECT_EQ(stored(), inOneGo) << "the same records, none made anew";
    EXPECT_EQ(root->accessState(), AccessState::available);
    EXPECT_EQ(state.indexingCount(), 600);
    EXPECT_EQ(reloads, QList<bool>{true}) << "one reload, after the last batch";
}

// A write of the main context that comes while a batch is with the store writer is saved with
// the next batch, which the main context then writes itself once the one before is taken in:
// nothing is lost, and the store holds what the library shows.
TEST_F(ScanCoordinatorAsideTest, AWriteBetweenTwoBatchesGoesWithTheLaterOne)
{
    root->setLastScanGeneration(1);
    repository.save();
    std::vector<QCoro::Task<>> handled;
    handled.push_back(scans->handle(batch(1, 0, 150, false)));
    root->setDisplayName(QStringLiteral("renamed"));
    ASSERT_TRUE(opened.container->mainContext().hasChanges());
    handled.push_back(scans->handle(batch(1, 150, 150, false)));
    handled.push_back(scans->handle(batch(1, 300, 150, true)));
    for (QCoro::Task<> &task : handled)
        QCoro::waitFor(std::move(task));
    EXPECT_FALSE(opened.container->mainContext().hasChanges());
    const auto shown = stored();
    EXPECT_EQ(shown.size(), 450);
    EXPECT_EQ(root->accessState(), AccessState::available);

    LibraryContainer reopened = LibraryContainer::open(data.path());
    FileRepository again(*reopened.container);
    ASSERT_EQ(again.allRoots().size(), 1);
    EXPECT_EQ(again.allRoots().first()->displayName(), QStringLiteral("renamed"));
    QMap<QString, std::pair<QUuid, qint64>> onDisk;
    for (const auto &record : again.allAvailableFiles())
        onDisk.insert(record->normalizedPath(), {record->id(), record->byteSize()});
    EXPECT_EQ(onDisk, shown);
}

// Quitting while batches are being taken in: those already with the store writer are written,
// nothing settles the root or shows progress any more, and every handler's task ends, also
// once the coordinator is gone.
TEST_F(ScanCoordinatorAsideTest, QuittingWhileBatchesAreTakenInSettlesNothingAndEndsEveryHandler)
{
    root->setLastScanGeneration(1);
    repository.save();
    std::vector<QCoro::Task<>> handled;
    for (int n = 0; n < 4; ++n)
        handled.push_back(scans->handle(batch(1, n * 150, 150, n == 3)));
    scans->shutDown();
    handled.push_back(scans->handle(batch(1, 600, 150, false)));
    scans.reset();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(handled.begin(), handled.end(), [](const auto &task) { return task.isReady(); }); },
        10'000));
    EXPECT_EQ(root->accessState(), AccessState::scanning) << "the last batch settled nothing";
    EXPECT_TRUE(reloads.isEmpty());
    EXPECT_EQ(repository.fileCount(), 600) << "the batches with the writer, and nothing taken after quitting";
}
