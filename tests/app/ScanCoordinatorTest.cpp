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
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>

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
