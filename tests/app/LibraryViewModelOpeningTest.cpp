// Opening a library whose store's pages are still being checked: the rescans walk meanwhile,
// nothing is written before the verdict, and the verdict decides as it did when the scans
// waited for it.

#include "LibraryViewModelFixture.h"

#include "domain/IndexBatch.h"
#include "library/catalog/LibraryContainer.h"
#include "platform/fs/Bookmark.h"
#include "store/ModelContainer.h"
#include "store/SqliteDatabase.h"
#include "support/DamagedPage.h"
#include "support/TempHome.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QTest>

#include <sqlite3.h>

namespace {

class LibraryViewModelOpeningTest : public LibraryViewModelTest
{
protected:
    LibraryViewModelOpeningTest()
    {
        QDir().mkpath(folder);
        for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
            QFile file(folder + u'/' + QLatin1String(name));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("text");
        }
    }

    // A library with one root over the folder, which holds a.txt of its files and `gone` records
    // of files no longer there; closed.
    void makeLibrary(int gone) const
    {
        LibraryContainer library = LibraryContainer::open(dataFolder);
        FileRepository seed(*library.container);
        auto root = std::make_shared<FolderRoot>(*Bookmark::create(folder), QStringLiteral("Notes"), folder);
        root->setLastScanGeneration(1);
        seed.insertRoot(root);
        IndexBatch batch;
        batch.rootID = root->id();
        batch.generation = 1;
        batch.files.append(scannedTextFile(folder + QStringLiteral("/a.txt"), 4));
        for (int i = 0; i < gone; ++i)
            batch.files.append(scannedTextFile(folder + QStringLiteral("/gone %1.txt").arg(i), 1'000 + i));
        batch.totalSeen = batch.files.size();
        batch.isComplete = true;
        seed.upsert(batch);
        root->setAccessState(AccessState::available);
        seed.save();
    }

    qint64 storedRecords() const
    {
        SqliteDatabase db(storePath, SQLITE_OPEN_READONLY);
        return db.queryInt(QStringLiteral("SELECT count(*) FROM FileRecord"));
    }

    // Opens the library with its page check held back, starts restoring it and lets the scans
    // walk; the check then runs and restoring ends. `whileHeld` runs before the check starts,
    // `afterwards` once the model has settled, before it goes.
    void openWithTheCheckHeldBack(const std::function<void()> &whileHeld, const std::function<void()> &afterwards)
    {
        QPromise<void> gate;
        gate.start();
        std::unique_ptr<ModelContainer> container =
            ModelContainer::onDisk(storePath, LibraryContainer::schemas(), gate.future());
        model->attach(*container);
        QCoro::Task<> restoring = model->restoreFolders();
        // The walk's batch is held back, its three files counted as found.
        EXPECT_TRUE(QTest::qWaitFor([this] { return model->indexingCount() == 3; }, 10'000));
        EXPECT_FALSE(restoring.isReady()) << "restoring waits for the verdict";
        whileHeld();
        gate.finish();
        QCoro::waitFor(std::move(restoring));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !model->isIndexing(); }, 10'000));
        afterwards();
        model.reset();
    }

    TempHome home;
    const QString folder = home.path() + QStringLiteral("/Notes");
    const QString dataFolder = home.dataHome() + QStringLiteral("/Kavvo");
    const QString storePath = dataFolder + u'/' + LibraryContainer::fileName();
};

} // namespace

TEST_F(LibraryViewModelOpeningTest, TheRescanWalksBesideThePageCheckAndIsStoredAfterItPasses)
{
    makeLibrary(2);
    openWithTheCheckHeldBack([&] {
        EXPECT_TRUE(model->isIndexing());
        EXPECT_EQ(storedRecords(), 3) << "nothing is written before the verdict";
    }, [&] { EXPECT_EQ(model->errorMessage(), std::nullopt); });
    LibraryContainer reopened = LibraryContainer::open(dataFolder);
    FileRepository repository(*reopened.container);
    QStringList names;
    for (const auto &record : repository.allAvailableFiles())
        names.append(record->displayName());
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    ASSERT_EQ(repository.allRoots().size(), 1);
    EXPECT_EQ(repository.allRoots().first()->accessState(), AccessState::available);
    EXPECT_EQ(repository.allRoots().first()->lastScanGeneration(), 2);
}

TEST_F(LibraryViewModelOpeningTest, ADamagedPageFoundWhileTheRescanWalksLeavesTheStoreAsItWas)
{
    makeLibrary(3000);
    const QByteArray bytes = damageAPage(storePath);
    ASSERT_FALSE(bytes.isEmpty());
    openWithTheCheckHeldBack([&] { EXPECT_TRUE(model->isIndexing()); },
                             [&] {
                                 ASSERT_EQ(model->roots().size(), 1);
                                 EXPECT_EQ(model->errorMessage(), LibraryContainer::startupWarning());
                                 EXPECT_EQ(model->roots().first()->accessState(), AccessState::available);
                                 EXPECT_EQ(model->roots().first()->lastScanGeneration(), 1);
                             });
    QFile f(storePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == bytes);
}
