// Folder maintenance: reconnecting, removing and rescanning roots, and clearing the derived
// content, on real folders with a store on disk.

#include "LibraryViewModelFixture.h"

#include "domain/IndexBatch.h"
#include "domain/RootMembership.h"
#include "library/catalog/LibraryContainer.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/Executors.h"
#include "platform/fs/Bookmark.h"
#include "store/ModelChangeListener.h"
#include "store/ModelContainer.h"
#include "store/ModelContext.h"
#include "store/SqliteDatabase.h"
#include "support/TempHome.h"
#include "support/StoredNames.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>

namespace {

// Runs folder maintenance from end to end: real folders are scanned into a store on disk and a
// full-text index, then reconnected, removed, refreshed or cleared through the model. A test makes
// a folder, adds it and waits for its scan, since scanning goes on after the call that starts it.
// Results are then compared in several places that must agree: the model's files and roots, the
// stored names, the index hits and sometimes the disk. The removal tests for large roots also look
// in between event loop turns, where the store is only part way.
class CountingListener : public ModelChangeListener
{
public:
    void modelTouched(const std::shared_ptr<PersistentModel> &) override { }
    // Kept as a list and not a set, so that a record reported twice shows up as a longer list.
    void modelRemoved(const QUuid &id) override { removed.append(id); }
    void modelSaved(const PersistentModel &) override { }

    QList<QUuid> removed;
};

const QString kCleared = QStringLiteral("Derived content cleared. Rebuilding the index\u2026");

class LibraryViewModelMaintenanceTest : public LibraryViewModelTest
{
protected:
    // The store and the index exist before the body runs. There the model is made anew over the
    // index first and attached second, because attaching to the fixture's first model would be
    // lost.
    LibraryViewModelMaintenanceTest()
        : library(LibraryContainer::open(home.dataHome())), repository(*library.container),
          index(executors.serialQueue(QStringLiteral("full-text index")),
                home.path() + QStringLiteral("/search.sqlite"))
    {
        useSearchIndex(index);
        model->attach(*library.container);
        model->setSelectedCategory(FileCategory::all);
    }
    // The fixture owns the model and would destroy it only after this class's store, index and
    // executors, so it is let go here while they still exist.
    ~LibraryViewModelMaintenanceTest() override
    {
        model.reset();
        model.reset();
    }

    // A folder under the home with the files in it.
    QString makeFolder(const QString &name, const QStringList &files) const
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        // Succeeds when the folder is already there, so a second call with the same name adds
        // files to it; the refresh test relies on this.
        QDir().mkpath(path);
        for (const QString &file : files) {
            QFile out(path + QLatin1Char('/') + file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.toUtf8());
        }
        return path;
    }

    // Adds the folder, lets its first scan finish and returns the model's own root object, found
    // by path. The result is null if the folder was not taken in, so tests that use the root check
    // it first.
    std::shared_ptr<FolderRoot> add(const QString &path)
    {
        QCoro::waitFor(
            model->addFolder({QUrl::fromLocalFile(path), *Bookmark::create(path), QFileInfo(path).fileName()}));
        waitForScans();
        for (const auto &root : model->roots())
            if (root->lastKnownPath() == path)
                return root;
        return nullptr;
    }

    // Waits up to 20 seconds for indexing to end, then reloads so that files() shows the finished
    // scan. A timeout ends only this method, not the test that called it, which goes on with the
    // failure recorded.
    void waitForScans()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isIndexing(); }, 20'000));
        QCoro::waitFor(model->reloadResults(true));
    }

    // The leading colons pick the shared helper; without them the name would resolve to this
    // method.
    QStringList storedNames() const { return ::storedNames(repository); }

    qsizetype hits(const QString &word) { return QCoro::waitFor(index.search(word, 100)).size(); }

    // Gives every stored record recognised text and indexes it, as Copy Text would.
    void recogniseEverything()
    {
        // No picture is read: the same word is written to the records and to the index. It occurs
        // in no file name, so its hits come from recognised text alone.
        for (const auto &record : repository.allAvailableFiles()) {
            record->setOcrText(QStringLiteral("zebracrossing"));
            QCoro::waitFor(index.upsert(record->id(), record->normalizedPath(), record->displayName(),
                                        QStringLiteral("zebracrossing"), QString()));
        }
        // Saved so that the text is really in the stored rows. Clearing then has to update those
        // rows, which is the write that the failing-store test refuses.
        repository.save();
    }

    // First in the list and so destroyed last: the store and the index both keep their files under
    // this home. The executors likewise come before the index that uses their queue.
    TempHome home;
    LibraryContainer library;
    // Mutable so that the const storedNames() can pass it on as a non-const object.
    mutable FileRepository repository;
    Executors executors;
    SearchIndexService index;
};

TEST_F(LibraryViewModelMaintenanceTest, ReconnectingPointsTheRootAtThePickedFolder)
{
    const auto root = add(makeFolder(QStringLiteral("Old"), {"old.txt"}));
    ASSERT_TRUE(root);
    const QUuid rootID = root->id();

    // A cancelled choice changes nothing and says nothing.
    model->reconnect(root);
    // Gives work queued by the cancelled choice a chance to run; without it the checks below could
    // pass merely because nothing had happened yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(root->lastKnownPath(), home.path() + QStringLiteral("/Old"));

    const QString moved = makeFolder(QStringLiteral("Moved"), {"new.txt"});
    chooser.setAnswer(moved);
    model->reconnect(root);
    // reconnect() returns no task to wait for, so the changed path is the sign that the choice was
    // taken in. Only then does it make sense to wait for the scan.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->lastKnownPath() == moved; }, 5'000));
    EXPECT_FALSE(chooser.requests().last().startFolder);
    waitForScans();
    ASSERT_EQ(model->roots().size(), 1);
    // The root keeps its id while its path, name and files change: the same root is pointed
    // elsewhere, not removed and added again. old.txt must therefore leave the store.
    EXPECT_EQ(model->roots().first()->id(), rootID);
    EXPECT_EQ(model->roots().first()->displayName(), QStringLiteral("Moved"));
    EXPECT_EQ(model->roots().first()->accessState(), AccessState::available);
    EXPECT_EQ(storedNames(), QStringList{"new.txt"});
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(LibraryViewModelMaintenanceTest, RemovingRootsForgetsTheirFilesAndEndsInTheWelcome)
{
    const QString first = makeFolder(QStringLiteral("First"), {"own.txt"});
    const QString second = makeFolder(QStringLiteral("Second"), {"theirs.txt"});
    const auto firstRoot = add(first);
    const auto secondRoot = add(second);
    ASSERT_EQ(storedNames(), (QStringList{"own.txt", "theirs.txt"}));
    // The root about to go is also the selected one, so the removal has to clear the selection
    // too, or the model would still point at a root it no longer has.
    model->selectRoot(*firstRoot);

    QCoro::waitFor(model->remove(firstRoot));
    EXPECT_FALSE(model->selectedRootID());
    EXPECT_EQ(model->roots().size(), 1);
    EXPECT_FALSE(model->showWelcome());
    EXPECT_EQ(storedNames(), QStringList{"theirs.txt"});
    EXPECT_EQ(hits(QStringLiteral("own")), 0);
    EXPECT_EQ(model->files().size(), 1);
    // Removing a folder makes the library forget it; the user's files stay on the disk.
    EXPECT_TRUE(QFileInfo::exists(first + QStringLiteral("/own.txt")));

    QCoro::waitFor(model->remove(secondRoot));
    EXPECT_TRUE(model->roots().isEmpty());
    EXPECT_TRUE(model->showWelcome());
    EXPECT_TRUE(model->files().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(second + QStringLiteral("/theirs.txt")));
    EXPECT_FALSE(model->errorMessage());
}

// The notice of a removal goes with it; an older notice, long gone, does not come back.
TEST_F(LibraryViewModelMaintenanceTest, RemovingAFolderBringsNoOldNoticeBack)
{
    add(makeFolder(QStringLiteral("Kept"), {"kept.txt"}));
    const auto removed = add(makeFolder(QStringLiteral("Removed"), {"gone.txt"}));
    // An hour keeps the older notice within its time throughout, so if the removal put it back, it
    // would still be there to fail the check.
    model->setStatusMessageDuration(std::chrono::hours(1));
    model->setStatusMessage(QStringLiteral("Text copied."));
    QCoro::waitFor(model->remove(removed));
    EXPECT_FALSE(model->statusMessage());
    EXPECT_EQ(model->roots().size(), 1);
}

// A root of many files goes in portions, each saved on its own. Meanwhile the store is part
// way, but what the model shows is all of the root's files or none of them, a reload asked for
// meanwhile comes after, and a second removal of the root is refused.
TEST_F(LibraryViewModelMaintenanceTest, ALargeRootIsRemovedInPortionsShowingAllOrNone)
{
    QStringList many;
    for (int i = 0; i < 900; ++i)
        many.append(QStringLiteral("big%1.txt").arg(i));
    // The small root gives the shown count a fixed remainder: 901 files before the removal and 1
    // after it, so any partial view of the large root is easy to tell.
    const auto big = add(makeFolder(QStringLiteral("Big"), many));
    const auto small = add(makeFolder(QStringLiteral("Small"), {"small.txt"}));
    ASSERT_TRUE(big && small);
    ASSERT_EQ(model->files().size(), 901);
    const qint64 before = repository.fileCount();

    CountingListener records;
    ModelContext &context = library.container->mainContext();
    context.addListener(FileRecord::modelSchema(), &records);
    // Looked at in every turn of the event loop.
    bool sawStorePartWay = false;
    bool showedPart = false;
    bool showedStatus = false;
    // The timer callback starts these tasks but cannot wait for them without holding up the loop
    // it runs in, so they are stored here and awaited after the removal.
    std::optional<QCoro::Task<>> reload, lateBatch, otherBatch;
    bool otherBatchWaited = false;
    // Builds a one-file batch that carries the root's current generation, so a batch of the large
    // root cannot be dropped merely for being from an older scan.
    const auto batchOf = [](const FolderRoot &root, const QString &name) {
        IndexedFile file;
        file.path = root.lastKnownPath() + u'/' + name;
        file.relativePath = name;
        file.displayName = name;
        file.createdAt = QDateTime::currentDateTimeUtc();
        file.modifiedAt = file.createdAt;
        IndexBatch batch;
        batch.rootID = root.id();
        batch.generation = root.lastScanGeneration();
        batch.files = {file};
        batch.totalSeen = 1;
        return batch;
    };
    QTimer everyTurn;
    // An interval of zero fires in each turn of the event loop, so the callback sees the states
    // between two portions.
    everyTurn.setInterval(0);
    QObject::connect(&everyTurn, &QTimer::timeout, [&] {
        const qint64 stored = repository.fileCount();
        // Fewer than 901 and more than 1 means that some of the large root's records are gone and
        // some remain. The flag limits the three calls to the first such turn.
        if (stored < before && stored > 1 && !sawStorePartWay) {
            // With the store part way: a reload shows the store after the removal; a late batch
            // of the root's scan is dropped, and a batch of another root waits for the end.
            sawStorePartWay = true;
            reload.emplace(model->reloadResults(true));
            lateBatch.emplace(model->handle(batchOf(*big, QStringLiteral("late.txt"))));
            otherBatch.emplace(model->handle(batchOf(*small, QStringLiteral("other.txt"))));
            // Read directly after the call: a batch handled without waiting could already be
            // finished here, while one held back for the removal cannot.
            otherBatchWaited = !otherBatch->isReady();
        }
        // All of Big and Small, or Small alone (with the other root's new file once it is in).
        const qsizetype shown = model->files().size();
        // Any other count, say 401 after 500 deletions, would mean that the model showed a
        // half-removed root. The value 2 is allowed because other.txt may arrive before the last
        // turn.
        showedPart = showedPart || (shown != 901 && shown != 1 && shown != 2);
        showedStatus =
            showedStatus || model->statusMessage() == QStringLiteral("Removing \u201CBig\u201D from the library\u2026");
    });
    everyTurn.start();
    QCoro::Task<> removal = model->remove(big);
    // The first removal has started but not finished, as the event loop has not run since. The
    // second must find it under way and end at once.
    QCoro::Task<> again = model->remove(big);
    EXPECT_TRUE(again.isReady()) << "a second removal of the same root is refused";
    ASSERT_TRUE(QTest::qWaitFor([&] { return removal.isReady(); }, 20'000));
    everyTurn.stop();
    context.removeListener(FileRecord::modelSchema(), &records);
    EXPECT_TRUE(sawStorePartWay) << "the root goes in more than one save";
    EXPECT_FALSE(showedPart);
    EXPECT_TRUE(showedStatus);
    EXPECT_FALSE(model->statusMessage());
    // If no turn caught the store part way, these tasks were never started, and the lines below
    // would unwrap empty values.
    ASSERT_TRUE(reload && lateBatch && otherBatch);
    QCoro::waitFor(std::move(*reload));
    QCoro::waitFor(std::move(*lateBatch));
    QCoro::waitFor(std::move(*otherBatch));
    EXPECT_TRUE(otherBatchWaited);
    QCoro::waitFor(model->reloadResults(true));
    EXPECT_EQ(model->files().size(), 2);
    EXPECT_EQ(records.removed.size(), 900) << "each deleted record told once";
    // 900 reports with 900 different ids: together the two checks rule out both a record left out
    // and one told twice.
    EXPECT_EQ(QSet<QUuid>(records.removed.begin(), records.removed.end()).size(), 900);
    // late.txt is absent although its batch came while the root was still being removed; other.txt
    // is there because its batch waited and was not lost.
    EXPECT_EQ(storedNames(), (QStringList{"other.txt", "small.txt"}));
    EXPECT_EQ(hits(QStringLiteral("big1")), 0);
    ASSERT_EQ(model->roots().size(), 1);
    EXPECT_EQ(model->roots().first()->id(), small->id());
    EXPECT_FALSE(model->errorMessage());
}

// Quitting part way leaves the root with the files of the portions not yet done, every record
// held by a membership; the next scan of the root brings its files back.
TEST_F(LibraryViewModelMaintenanceTest, ARemovalCutShortLeavesTheRootWhole)
{
    QStringList many;
    for (int i = 0; i < 900; ++i)
        many.append(QStringLiteral("big%1.txt").arg(i));
    const QString path = makeFolder(QStringLiteral("Big"), many);
    const auto big = add(path);
    ASSERT_TRUE(big);
    const QUuid rootID = big->id();

    // The application quits in a turn after the first portion is saved.
    QEventLoop loop;
    QTimer everyTurn;
    everyTurn.setInterval(0);
    QObject::connect(&everyTurn, &QTimer::timeout, &loop, [&] {
        // Turns true as soon as the store holds fewer records than the 900 scanned, which is after
        // the first saved portion and, as checked below, before the last.
        if (repository.fileCount() < 900)
            loop.quit();
    });
    everyTurn.start();
    // A limit in case no portion is ever saved: the loop then ends after 20 seconds and the count
    // check fails, where otherwise the test would hang.
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    std::optional<QCoro::Task<>> removal(model->remove(big));
    loop.exec();
    everyTurn.stop();
    ASSERT_LT(repository.fileCount(), 900);
    model.reset();
    // The task is held in an optional so that it can be dropped unfinished, after the model, as
    // when the application quits. The events that follow let leftover callbacks run with the model
    // gone.
    removal.reset();
    QCoreApplication::processEvents();

    // What another start of the application finds in the file.
    LibraryContainer reopened = LibraryContainer::open(home.dataHome());
    // A fresh container on the same folder sees only what was saved, not what the first one still
    // has in memory.
    FileRepository after(*reopened.container);
    const auto roots = after.allRoots();
    ASSERT_EQ(roots.size(), 1);
    EXPECT_EQ(roots.first()->id(), rootID);
    const qint64 left = after.fileCount();
    EXPECT_LT(left, 900);
    EXPECT_GT(left, 0);
    // Gathers the files that some root lays claim to. A portion that deleted memberships but not
    // their records would leave records here that no later removal of a root could reach.
    QSet<QUuid> held;
    for (const auto &membership : reopened.container->mainContext().fetch(FetchDescriptor<RootMembership>()))
        held.insert(membership->fileID());
    for (const auto &record : after.allAvailableFiles())
        EXPECT_TRUE(held.contains(record->id())) << "no record outside every root";
}

TEST_F(LibraryViewModelMaintenanceTest, RefreshRescansEveryRoot)
{
    // Without roots only the results reload.
    QCoro::waitFor(model->refresh());
    EXPECT_FALSE(model->isIndexing());
    EXPECT_FALSE(model->errorMessage());

    const QString path = makeFolder(QStringLiteral("Docs"), {"a.txt"});
    const auto root = add(path);
    makeFolder(QStringLiteral("Docs"), {"b.txt"});
    QCoro::waitFor(model->refresh());
    // The first scan gave generation 1. Seeing 2 before waitForScans() shows that refresh() itself
    // starts the new scan, not just a reload of the results.
    EXPECT_EQ(root->lastScanGeneration(), 2);
    waitForScans();
    EXPECT_EQ(storedNames(), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(model->files().size(), 2);
}

TEST_F(LibraryViewModelMaintenanceTest, ClearingDerivedContentRebuildsTheIndexFromTheFolders)
{
    const auto root = add(makeFolder(QStringLiteral("Pictures"), {"beach.png", "mountain.png"}));
    recogniseEverything();
    // Makes sure that the word is in the index beforehand; otherwise finding nothing after the
    // clearing would prove nothing.
    ASSERT_EQ(hits(QStringLiteral("zebracrossing")), 2);

    QCoro::waitFor(model->clearCaches());
    EXPECT_EQ(model->statusMessage(), kCleared);
    EXPECT_EQ(root->lastScanGeneration(), 2);
    waitForScans();
    // The rescan brings back what it can read from the folder, the file names, but not recognised
    // text, which only Copy Text would produce again.
    EXPECT_EQ(hits(QStringLiteral("zebracrossing")), 0);
    EXPECT_EQ(hits(QStringLiteral("beach")), 1);
    EXPECT_EQ(hits(QStringLiteral("mountain")), 1);
    for (const auto &record : repository.allAvailableFiles())
        EXPECT_FALSE(record->ocrText());
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(LibraryViewModelMaintenanceTest, ClearingWithoutRootsStillClearsAndSaysSo)
{
    // Put into the index directly, with no root or record behind it, so no scan can account for
    // its going: the clearing has to empty the index itself.
    QCoro::waitFor(index.upsert(QUuid::createUuid(), QStringLiteral("/x/left.png"), QStringLiteral("left.png"),
                                QStringLiteral("zebracrossing"), QString()));
    QCoro::waitFor(model->clearCaches());
    EXPECT_EQ(model->statusMessage(), kCleared);
    EXPECT_EQ(hits(QStringLiteral("zebracrossing")), 0);
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(LibraryViewModelMaintenanceTest, AStoreThatFailsEndsTheResetBeforeAnyScan)
{
    const auto root = add(makeFolder(QStringLiteral("Pictures"), {"beach.png"}));
    recogniseEverything();
    // A second connection adds a trigger that aborts every update of a file record, so the store
    // fails with a known text while reading still works.
    SqliteDatabase(library.container->path())
        .execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON FileRecord BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

    QCoro::waitFor(model->clearCaches());
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->contains(QStringLiteral("disk full")));
    EXPECT_FALSE(model->statusMessage());
    // The scan had indexed this name, so zero hits show that the index was emptied although the
    // store then failed. The generation still at 1 shows that no scan was started to refill it.
    EXPECT_EQ(hits(QStringLiteral("beach")), 0);
    EXPECT_EQ(root->lastScanGeneration(), 1);
    EXPECT_FALSE(model->isIndexing());
}

} // namespace
