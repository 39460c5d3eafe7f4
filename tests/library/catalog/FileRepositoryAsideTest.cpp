// Batches written beside the GUI thread by the repository's store writer: the store, what the
// index is handed, the catalogue and the records that are alive end as with batches written at
// once.

#include "FileRepositoryFixture.h"
#include "RepositoryStore.h"

#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

using namespace repositorytest;

namespace {

const QString kRoot = QStringLiteral("/r");
const QUuid kRootID = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-000000000001}"));

IndexedFile inRoot(const QString &name, qint64 size = 100)
{
    IndexedFile f = scanned(kRoot + u'/' + name, kRoot);
    f.byteSize = size;
    return f;
}

// What the catalogue lists: every file, by path and size.
std::vector<std::string> listed(Store &store)
{
    std::vector<std::string> result;
    for (const auto &record : store.repository->filesOfAtLeast(0, SortOption::nameAscending))
        result.push_back(record->normalizedPath().toStdString() + " " + std::to_string(record->byteSize()));
    std::sort(result.begin(), result.end());
    return result;
}

class FileRepositoryAsideTest : public ::testing::Test
{
protected:
    PinnedLocale locale;
    TempHome home;
};

} // namespace

TEST_F(FileRepositoryAsideTest, BatchesWrittenAsideEndAsBatchesWrittenAtOnce)
{
    Store atOnce(home.dataHome() + QStringLiteral("/at-once"));
    Store aside(home.dataHome() + QStringLiteral("/aside"));
    ASSERT_TRUE(aside.opened.container->acceptsOtherWriters());
    for (Store *store : {&atOnce, &aside})
        store->addRoot(kRootID, kRoot);

    const std::vector<std::pair<const char *, IndexBatch>> steps = {
        {"first scan", batch(kRootID, 1, {inRoot("a.txt"), inRoot("b.txt"), inRoot("n/c.txt")}, false)},
        {"a file named twice", batch(kRootID, 1, {inRoot("d.txt"), inRoot("d.txt", 5)}, false)},
        {"rescan, as they were", batch(kRootID, 2, {inRoot("a.txt"), inRoot("b.txt")}, false)},
        {"rescan, one grown", batch(kRootID, 2, {inRoot("n/c.txt", 900), inRoot("d.txt", 5)}, false)},
        {"moved within the root", batch(kRootID, 3, {[] {
                                             IndexedFile f = inRoot("a.txt");
                                             f.relativePath = QStringLiteral("elsewhere/a.txt");
                                             return f;
                                         }()})},
        {"a root that is gone", batch(QUuid::createUuid(), 1, {inRoot("z.txt")})},
    };
    // A record held by the view while the batches come: it follows what they write.
    std::shared_ptr<FileRecord> held;
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        const auto expected = atOnce.repository->upsertSearchable(step);
        const auto written = QCoro::waitFor(aside.repository->upsertSearchableAside(step));
        EXPECT_EQ(described(aside, written), described(atOnce, expected));
        EXPECT_EQ(aside.contents(), atOnce.contents());
        EXPECT_EQ(listed(aside), listed(atOnce));
        if (!held)
            held = aside.record(kRoot + QStringLiteral("/n/c.txt"));
    }
    ASSERT_TRUE(held);
    EXPECT_EQ(held->byteSize(), 900);
    EXPECT_FALSE(aside.context().commitLog()->writesToTakeIn());

    // Closed once the scans end; a later batch opens it again.
    aside.repository->closeAside();
    const auto later = batch(kRootID, 4, {inRoot("e.txt")});
    atOnce.repository->upsertSearchable(later);
    QCoro::waitFor(aside.repository->upsertSearchableAside(later));
    EXPECT_EQ(aside.contents(), atOnce.contents());
}

// While the main context has pending work, a batch is written at once, the pending work with it.
TEST_F(FileRepositoryAsideTest, PendingWorkIsWrittenWithTheBatchAtOnce)
{
    const QString folder = home.dataHome() + QStringLiteral("/pending");
    {
        Store store(folder);
        store.addRoot(kRootID, kRoot);
        QCoro::waitFor(store.repository->upsertSearchableAside(batch(kRootID, 1, {inRoot("a.txt")}, false)));
        const auto record = store.record(kRoot + QStringLiteral("/a.txt"));
        record->setOcrText(QStringLiteral("recognised"));
        QCoro::waitFor(store.repository->upsertSearchableAside(batch(kRootID, 1, {inRoot("b.txt")})));
        EXPECT_FALSE(store.context().hasChanges());
    }
    Store reopened(folder);
    EXPECT_EQ(reopened.record(kRoot + QStringLiteral("/a.txt"))->ocrText(), QStringLiteral("recognised"));
    EXPECT_TRUE(reopened.record(kRoot + QStringLiteral("/b.txt")));
}

// A batch the store writer cannot write is written at once instead: a failure there too is
// thrown, and the batch's work stays pending for the next save, as with any save that fails.
TEST_F(FileRepositoryAsideTest, ABatchTheWriterCannotWriteIsWrittenAtOnce)
{
    Store store(home.dataHome() + QStringLiteral("/failing"));
    store.addRoot(kRootID, kRoot);
    const QString path = store.opened.container->path();
    SqliteDatabase(path).execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON FileRecord BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    bool thrown = false;
    const IndexBatch refused = batch(kRootID, 1, {inRoot("a.txt")});
    const auto write = [&]() -> QCoro::Task<> {
        try {
            co_await store.repository->upsertSearchableAside(refused);
        } catch (const SqliteError &) {
            thrown = true;
        }
    };
    QCoro::waitFor(write());
    EXPECT_TRUE(thrown);
    EXPECT_TRUE(store.context().hasChanges());
    EXPECT_FALSE(store.context().commitLog()->writesToTakeIn());

    SqliteDatabase(path).execute(QStringLiteral("DROP TRIGGER refuse"));
    store.repository->save();
    EXPECT_TRUE(store.record(kRoot + QStringLiteral("/a.txt")));
    EXPECT_EQ(listed(store), std::vector<std::string>{"/r/a.txt 100"});
}

// Letting the writer go once the scans end never waits for its thread, which may still be busy
// (closing its connection waits for a checkpoint of the log); the batch it holds is written
// whole, and a later close waits for the thread.
TEST_F(FileRepositoryAsideTest, TheWriterLetGoEndsWithoutHoldingTheCaller)
{
    Store store(home.dataHome() + QStringLiteral("/released"));
    store.addRoot(kRootID, kRoot);
    QCoro::waitFor(store.repository->upsertSearchableAside(batch(kRootID, 1, {inRoot("a.txt")}, false)));

    // Another connection holds the store's write lock: the writer's next batch waits for it, for
    // up to the connections' busy timeout (2 s).
    SqliteDatabase other(store.opened.container->path());
    other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    auto writing = store.repository->upsertSearchableAside(batch(kRootID, 1, {inRoot("b.txt")}));
    QThread::msleep(500); // the writer has taken the batch and waits for the lock
    QElapsedTimer released;
    released.start();
    store.repository->releaseAside();
    EXPECT_LT(released.elapsed(), 1000);
    other.execute(QStringLiteral("ROLLBACK"));

    const auto written = QCoro::waitFor(std::move(writing));
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(store.record(kRoot + QStringLiteral("/b.txt")));
    EXPECT_FALSE(store.context().hasChanges());
    EXPECT_TRUE(store.repository->closeAside());
    EXPECT_EQ(listed(store), (std::vector<std::string>{"/r/a.txt 100", "/r/b.txt 100"}));
}
