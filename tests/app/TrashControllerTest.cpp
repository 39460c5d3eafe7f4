// The move to the Trash on its own: the drop timed by an injected clock, what leaves the lists
// and the store, the notice and the undo.

#include "app/TrashController.h"

#include "domain/IndexBatch.h"
#include "domain/IndexedFile.h"
#include "library/actions/TrashFeedback.h"
#include "library/catalog/LibraryContainer.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/WorkerPool.h"
#include "store/ModelContainer.h"
#include "support/FakeFileActions.h"
#include "support/FakeSoundSink.h"
#include "support/JobLatch.h"
#include "support/ManualClock.h"
#include "library/catalog/FileRepository.h"
#include "support/StoredNames.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Follows a move to the Trash from the file action through the timed drop to the removal from the
// lists and the store, and then its undo. A TrashController works on a real in-memory repository
// and a LibraryState, with fakes for the file actions and the sound and a clock moved by hand. Its
// hooks count the reloads and rescans asked for. A move stays suspended until the test advances
// the clock by the drop's length, after which the test waits for the task to finish. A derived
// fixture adds a full-text index whose queue can be held.
class TrashControllerTest : public ::testing::Test
{
protected:
    TrashControllerTest() : state(&clock), container(LibraryContainer::inMemory()), repository(*container)
    {
        auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("me"), QStringLiteral("/home/me"));
        repository.insertRoot(root);
        IndexBatch batch;
        batch.rootID = root->id();
        batch.generation = 1;
        for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
            IndexedFile file;
            file.path = QStringLiteral("/home/me/") + QLatin1String(name);
            file.relativePath = file.displayName = QLatin1String(name);
            file.pathExtension = QStringLiteral("txt");
            file.modifiedAt = file.createdAt = QDateTime::currentDateTimeUtc();
            batch.files.append(file);
        }
        batch.isComplete = true;
        repository.upsert(batch);
        // Sorted by name, so files[0], files[1] and files[2] are a.txt, b.txt and c.txt; the tests
        // index them on that basis.
        files = repository.files(ids(), SortOption::nameAscending);
        state.setFiles(files);
        makeTrash();
    }

    void makeTrash()
    {
        // The index pointer is passed as it stands at this call, so a fixture that sets it later
        // must call makeTrash again. The repository, the reduced-motion flag and the selection go
        // through callbacks and are read when the controller asks.
        trash = std::make_unique<TrashController>(
            state, clock,
            TrashController::Services{[this] { return &repository; }, searchIndex, fileActions, sound,
                                      [this] { return reduceMotion; }},
            TrashController::Hooks{[this] { return selected; },
                                   [this]() -> QCoro::Task<> {
                                       ++reloads;
                                       co_return;
                                   },
                                   [this]() -> QCoro::Task<> {
                                       ++refreshes;
                                       // Taken inside the hook, because a look at the store after
                                       // the tasks end could not tell whether the records were
                                       // deleted before the rescan or after it.
                                       storedAtRefresh = storedNames();
                                       co_return;
                                   }});
    }

    QList<QUuid> ids() const
    {
        QList<QUuid> list;
        for (const auto &record : repository.allAvailableFiles())
            list.append(record->id());
        return list;
    }
    QStringList shownNames() const
    {
        QStringList names;
        for (const auto &record : state.files())
            names.append(record->displayName());
        return names;
    }
    // The leading colons pick the free function from the support header; without them the name
    // would find this member, which takes no argument.
    QStringList storedNames() const { return ::storedNames(repository); }

    ManualClock clock;
    LibraryState state;
    std::unique_ptr<ModelContainer> container;
    // Mutable so that the const helpers can query it.
    mutable FileRepository repository;
    FakeFileActions fileActions;
    FakeSoundSink sound;
    bool reduceMotion = false;
    LibraryState::Records files;
    LibraryState::Records selected;
    int reloads = 0;
    int refreshes = 0;
    // The records the store held when the rescan was asked for.
    QStringList storedAtRefresh;
    SearchIndexService *searchIndex = nullptr;
    // Declared last so that it is destroyed before the state, the clock, the repository and the
    // fakes it works with.
    std::unique_ptr<TrashController> trash;
};

// With a full-text index whose queue the test can hold, so that a move can be stopped in its
// index removal, between its drop and the deletion of its records.
class TrashControllerIndexTest : public TrashControllerTest
{
protected:
    TrashControllerIndexTest() : index(queue, indexDir.filePath(QStringLiteral("search.sqlite")))
    {
        // The base constructor has already built a controller without an index, so the pointer is
        // set first and the controller then built anew.
        searchIndex = &index;
        makeTrash();
    }
    ~TrashControllerIndexTest() override
    {
        // The latch opens first so that a failed test leaves no job stuck on the queue. The
        // controller must then go by hand: it is a base member, and would otherwise outlive the
        // index and the queue, which are destroyed before the base.
        latch.release();
        trash.reset();
    }

    QTemporaryDir indexDir;
    // One worker means that a job waiting on the latch holds back whatever is queued behind it,
    // the index's work included.
    WorkerPool queue{1, WorkerPool::Threads::keptForLife};
    SearchIndexService index;
    JobLatch latch;
};

TEST_F(TrashControllerTest, MovedFilesPlayTheirDropThenLeaveTheListsTheSelectionAndTheStore)
{
    state.setSelectedFileIDs({files[0]->id(), files[2]->id()});
    state.setSelectedFileID(files[0]->id());
    state.setIsSelectionMode(true);
    // The call runs as far as the wait for the drop before it returns, so the file action, the
    // sound and the trashing mark can be checked at once, while the lists still show the file.
    auto move = trash->moveToTrash({files[0]->id()});
    EXPECT_EQ(fileActions.calls, QStringList{"trash /home/me/a.txt"});
    EXPECT_EQ(sound.calls, QStringList{"played trash-empty"});
    EXPECT_EQ(state.trashingFileIDs(), QSet<QUuid>{files[0]->id()});
    EXPECT_EQ(state.lastTrashed().size(), 1);

    clock.advance(trash->trashDropDuration() - std::chrono::milliseconds(1));
    EXPECT_EQ(shownNames(), (QStringList{"a.txt", "b.txt", "c.txt"})) << "still dropping";
    clock.advance(std::chrono::milliseconds(1));
    // The drop is over, but the rest of the move is asynchronous; the lists and the store are
    // checked once the task has finished.
    QCoro::waitFor(std::move(move));

    EXPECT_EQ(shownNames(), (QStringList{"b.txt", "c.txt"}));
    EXPECT_TRUE(state.trashingFileIDs().isEmpty());
    // Files a and c were selected with a as primary. Moving a leaves c selected, so c becomes
    // primary and selection mode goes on.
    EXPECT_EQ(state.selectedFileIDs(), QSet<QUuid>{files[2]->id()});
    EXPECT_EQ(state.selectedFileID(), files[2]->id()) << "the next selected file shown";
    EXPECT_TRUE(state.isSelectionMode());
    EXPECT_EQ(repository.allAvailableFiles().size(), 2);
    ASSERT_TRUE(state.trashToast());
    EXPECT_EQ(state.trashToast()->message(), QStringLiteral("Moved \u201Ca.txt\u201D to Trash"));
    EXPECT_EQ(reloads, 1);
}

TEST_F(TrashControllerTest, NothingSelectedStartsNoDropAndAFailedMoveSaysWhy)
{
    trash->requestTrashSelected();
    // The fixture's selection is empty by default, so the request must end before any file action
    // or timer.
    EXPECT_EQ(clock.pendingCount(), 0);
    EXPECT_TRUE(fileActions.calls.isEmpty());

    // The fake fails by path, so the move of b.txt fails without touching a file.
    fileActions.failures.emplace(QStringLiteral("/home/me/b.txt"), FileActionError::openFailed());
    selected = {files[1]};
    trash->requestTrashSelected();
    EXPECT_EQ(clock.pendingCount(), 0) << "nothing moved, nothing drops";
    ASSERT_TRUE(state.errorMessage());
    EXPECT_TRUE(state.errorMessage()->startsWith(QStringLiteral("Couldn\u2019t move \u201Cb.txt\u201D: ")));
    EXPECT_FALSE(state.trashToast());
    EXPECT_EQ(reloads, 0);
}

TEST_F(TrashControllerTest, AControllerGoneDuringTheDropTouchesNothing)
{
    auto move = trash->moveToTrash({files[1]->id()});
    // The suspended move outlives its controller. It must still run to its end when the clock
    // fires, without using the controller or changing the lists.
    trash.reset();
    // The controller is gone and cannot be asked for its duration; with reduced motion off, this
    // constant is the same length.
    clock.advance(TrashFeedback::dropDuration);
    QCoro::waitFor(std::move(move));
    EXPECT_EQ(shownNames(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(reloads, 0);
}

TEST_F(TrashControllerTest, UndoPutsTheLastMoveBackAndRescans)
{
    auto move = trash->moveToTrash({files[0]->id(), files[1]->id()});
    clock.advance(trash->trashDropDuration());
    QCoro::waitFor(std::move(move));
    // Forgets the two trash calls, so that the comparison below sees the undo's calls alone, in
    // the order the files were moved.
    fileActions.calls.clear();

    QCoro::waitFor(trash->undoTrash());
    EXPECT_EQ(fileActions.calls,
              (QStringList{"put back /trash/a.txt to /home/me/a.txt", "put back /trash/b.txt to /home/me/b.txt"}));
    EXPECT_TRUE(state.lastTrashed().isEmpty());
    EXPECT_FALSE(state.trashToast());
    EXPECT_EQ(refreshes, 1);

    // Nothing left to put back: no rescan.
    QCoro::waitFor(trash->undoTrash());
    EXPECT_EQ(refreshes, 1);
}

// Ctrl+Z may come before the move has deleted the records of its files: the files go back at
// once, but the rescan that brings them back waits until the move has deleted those records, or
// it would find the files as the records about to go and the library would lose them.
TEST_F(TrashControllerIndexTest, AnUndoDuringTheMoveRescansOnceTheMoveHasDeletedItsRecords)
{
    struct Case
    {
        const char *when;
        const char *name;
        bool pastTheDrop; // held in its index removal rather than in its drop
    };
    // Each case needs a file of its own: the rescan hook only counts and records, so a.txt does
    // not return to the store after the first case.
    const Case cases[] = {{"undone during the drop", "a.txt", false}, {"undone during the index removal", "b.txt", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.when);
        const QString name = QLatin1String(c.name);
        refreshes = 0;
        QUuid id;
        for (const auto &record : repository.allAvailableFiles())
            if (record->displayName() == name)
                id = record->id();
        auto move = trash->moveToTrash({id});
        if (c.pastTheDrop) {
            // Queued before the drop ends, so the worker is already taken when the move asks for
            // its index removal. Queued later, the removal could slip through and the move would
            // finish before the undo.
            queue.run([this] { latch.wait(); });
            clock.advance(trash->trashDropDuration());
            EXPECT_FALSE(shownNames().contains(name)) << "the drop is over";
        }
        // The undo puts the file back before it first waits, so the file action is visible at once
        // although the task is still pending.
        auto undo = trash->undoTrash();
        EXPECT_EQ(fileActions.calls.last(), QStringLiteral("put back /trash/%1 to /home/me/%1").arg(name));
        EXPECT_EQ(refreshes, 0) << "no rescan while the move still holds the record";
        EXPECT_TRUE(storedNames().contains(name));

        // Frees the move at whichever point it is held: the latch for the index removal, the clock
        // for the drop.
        if (c.pastTheDrop)
            latch.release();
        else
            clock.advance(trash->trashDropDuration());
        // The undo waits for the move to delete its records, so the move is brought to its end
        // first.
        QCoro::waitFor(std::move(move));
        QCoro::waitFor(std::move(undo));
        EXPECT_EQ(refreshes, 1);
        EXPECT_FALSE(storedAtRefresh.contains(name)) << "the rescan finds the file anew";
        EXPECT_FALSE(state.trashToast()) << "nothing is left to undo";
        EXPECT_TRUE(state.lastTrashed().isEmpty());
    }
}

TEST_F(TrashControllerTest, ReducedMotionShortensTheDrop)
{
    EXPECT_EQ(trash->trashDropDuration(), TrashFeedback::dropDuration);
    // The same controller gives the shorter time after the flag changes, since it asks for the
    // setting on each call instead of keeping the value it was built with.
    reduceMotion = true;
    EXPECT_EQ(trash->trashDropDuration(), TrashController::reducedTrashDropDuration);
}

} // namespace
