// Folder maintenance on its own, over a state and an in-memory store: a root's removal, with
// its notice, its page, and a second removal of it refused while the first runs.

#include "app/FolderMaintenance.h"
#include "app/LibraryState.h"
#include "app/ScanCoordinator.h"
#include "app/StoreJobs.h"
#include "domain/IndexBatch.h"
#include "library/catalog/FileRepository.h"
#include "library/catalog/LibraryContainer.h"
#include "library/scan/FileIndexer.h"
#include "library/scan/FolderAccessService.h"
#include "library/scan/FolderWatcher.h"
#include "platform/core/Executors.h"
#include "preview/ThumbnailService.h"
#include "store/ModelContainer.h"
#include "support/FakeFolderChooser.h"
#include "support/ManualClock.h"
#include "support/OwnIndexer.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Wires the real coordinator and maintenance objects to an in-memory store, with a fake folder
// chooser and a manual clock. Tests add roots through addRoot and read the outcome from the state,
// the repository and the list of reloads.
class FolderMaintenanceTest : public ::testing::Test
{
protected:
    // The generator returns an empty result, so no picture is ever made. Both reload hooks write
    // to the same list, so a test sees the reloads of scans and maintenance together.
    FolderMaintenanceTest()
        : container(LibraryContainer::inMemory()), repository(*container), state(&clock), access(chooser),
          thumbnails(executors.io(), [](const QString &, const QSize &) { return ThumbnailGenerator::Result{}; }),
          jobs({}), scans(state, clock, ScanCoordinator::Services{access, indexer, watcher, jobs, nullptr},
                          ScanCoordinator::Hooks{reload(), [](bool) { return false; }, [] {}}),
          maintenance(state, FolderMaintenance::Services{scans, access, indexer, thumbnails, jobs, nullptr},
                      FolderMaintenance::Hooks{reload(), [] {}})
    {
        scans.attach(*container, repository);
        maintenance.attach(repository);
    }

    std::function<QCoro::Task<>(bool)> reload()
    {
        // Contains no await, so it is finished as soon as it is called, and the recorded flag is
        // there at once.
        return [this](bool slow) -> QCoro::Task<> {
            reloads.append(slow);
            co_return;
        };
    }

    // A root named `name` holding `files` records, shown.
    std::shared_ptr<FolderRoot> addRoot(const QString &name, int files)
    {
        // The root is saved before the batch that refers to it by ID, and the state is told last,
        // when the files are already stored.
        auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), name, QStringLiteral("/") + name,
                                                 AccessState::available);
        root->setLastScanGeneration(1);
        repository.insertRoot(root);
        repository.save();
        IndexBatch batch;
        batch.rootID = root->id();
        batch.generation = 1;
        for (int i = 0; i < files; ++i) {
            IndexedFile file;
            file.path = QStringLiteral("/%1/f%2.txt").arg(name).arg(i);
            // Takes the part after the last slash: "/kept/f0.txt" gives "f0.txt". The running
            // number keeps the paths within a root distinct.
            file.relativePath = file.path.section(QLatin1Char('/'), -1);
            file.displayName = file.relativePath;
            file.createdAt = QDateTime::currentDateTimeUtc();
            file.modifiedAt = file.createdAt;
            batch.files.append(file);
        }
        repository.upsert(batch);
        scans.showStoredRoots();
        return root;
    }

    // Members are built in this order whatever the initialiser list says, and destroyed in
    // reverse. Each one must stay below those it is built from, such as the state below the clock
    // and the coordinators below the services.
    std::unique_ptr<ModelContainer> container;
    FileRepository repository;
    ManualClock clock;
    Executors executors;
    LibraryState state;
    FakeFolderChooser chooser;
    FolderAccessService access;
    OwnIndexer indexer;
    FolderWatcher watcher{executors.io()};
    ThumbnailService thumbnails;
    StoreJobs jobs;
    QList<bool> reloads;
    ScanCoordinator scans;
    FolderMaintenance maintenance;
};

TEST_F(FolderMaintenanceTest, RemovingARootForgetsItsFilesAndLeavesItsPage)
{
    const auto kept = addRoot(QStringLiteral("kept"), 2);
    const auto removed = addRoot(QStringLiteral("removed"), 3);
    state.setSelectedRootID(removed->id());

    // Set up before the removal starts, so that no idle signal can be missed.
    QSignalSpy idle(&jobs, &StoreJobs::idle);
    // The coroutine runs up to its first suspension within this call, so the checks before waitFor
    // see the removal half done.
    QCoro::Task<> removal = maintenance.remove(removed);
    ASSERT_FALSE(removal.isReady()) << "the removal reads the root's files beside the GUI thread";
    EXPECT_TRUE(scans.isRemoving(removed->id()));
    EXPECT_EQ(state.statusMessage(), QStringLiteral("Removing \u201Cremoved\u201D from the library\u2026"));
    EXPECT_GT(jobs.running(), 0) << "the removal runs as a store job";
    QCoro::Task<> again = maintenance.remove(removed);
    EXPECT_TRUE(again.isReady()) << "a second removal of the root is refused";

    // Runs an event loop until the removal has ended. The task is moved because it cannot be
    // copied.
    QCoro::waitFor(std::move(removal));
    EXPECT_EQ(jobs.running(), 0);
    EXPECT_EQ(idle.size(), 1) << "the removal's jobs, one inside the other, end once";
    EXPECT_FALSE(scans.isRemoving(removed->id()));
    EXPECT_FALSE(state.statusMessage());
    ASSERT_EQ(state.roots().size(), 1);
    EXPECT_EQ(state.roots().first()->id(), kept->id());
    EXPECT_FALSE(state.selectedRootID());
    EXPECT_FALSE(state.showWelcome());
    // Five records were stored, and the three of the removed root are gone.
    EXPECT_EQ(repository.fileCount(), 2);
    // One reload with the flag true: the refused second removal added none.
    EXPECT_EQ(reloads, QList<bool>{true});

    // With the last root gone, the welcome screen is due again, which it was not after the first
    // removal.
    QCoro::waitFor(maintenance.remove(kept));
    EXPECT_TRUE(state.roots().isEmpty());
    EXPECT_TRUE(state.showWelcome());
    EXPECT_EQ(repository.fileCount(), 0);
}

} // namespace
