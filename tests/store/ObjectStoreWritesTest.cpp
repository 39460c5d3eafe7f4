// How the store writes: only changed columns, objects kept once loaded, and the write-ahead
// log copied back by the checkpointer's own thread.
#include "domain/FileRecord.h"
#include "library/catalog/LibraryContainer.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"
#include "store/WalCheckpointer.h"
#include "support/TempHome.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Records = FetchDescriptor<FileRecord>;

std::shared_ptr<FileRecord> makeRecord(const QString &path)
{
    FileRecord::Values v;
    v.normalizedPath = path;
    v.displayName = path.section(u'/', -1);
    v.byteSize = 10;
    return std::make_shared<FileRecord>(v);
}

class ObjectStoreWritesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));
        ASSERT_FALSE(opened.container->isInMemory());
    }

    ModelContext &context() { return opened.container->mainContext(); }

    TempHome home;
    LibraryContainer opened;
};

} // namespace

// An update writes the columns whose values changed and nothing else: a trigger on another
// column never fires, and a value changed and changed back writes nothing.
TEST_F(ObjectStoreWritesTest, UpdatesWriteOnlyTheChangedColumns)
{
    auto record = makeRecord(QStringLiteral("/a/file.txt"));
    context().insert(record);
    context().save();
    SqliteDatabase(opened.container->path())
        .execute(QStringLiteral("CREATE TRIGGER guard BEFORE UPDATE OF normalizedPath, displayName ON FileRecord "
                                "BEGIN SELECT RAISE(ABORT, 'name written'); END"));

    record->setByteSize(20);
    record->setLastSeenGeneration(3);
    context().save();

    record->setDisplayName(QStringLiteral("other"));
    record->setDisplayName(QStringLiteral("file.txt"));
    EXPECT_TRUE(context().hasChanges());
    context().save();
    EXPECT_FALSE(context().hasChanges());

    record->setDisplayName(QStringLiteral("renamed"));
    EXPECT_THROW(context().save(), SqliteError);
    EXPECT_TRUE(context().hasChanges());

    const QUuid id = record->id();
    record.reset();
    opened = {};
    opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));
    const auto stored = context().fetch(Records(Predicate::equal(FileRecord::idAttribute, id)));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->byteSize(), 20);
    EXPECT_EQ(stored[0]->lastSeenGeneration(), 3);
    EXPECT_EQ(stored[0]->displayName(), QStringLiteral("file.txt"));
}

// Objects stay with the context once loaded: a later fetch finds the same instance even when
// no caller held on to it.
TEST_F(ObjectStoreWritesTest, LoadedObjectsAreKeptBetweenFetches)
{
    context().insert(makeRecord(QStringLiteral("/a/1")));
    context().insert(makeRecord(QStringLiteral("/a/2")));
    context().save();
    opened = {};
    opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));

    quint64 revision = 0;
    {
        auto first = context().fetch(Records());
        ASSERT_EQ(first.size(), 2);
        first[0]->setByteSize(99);
        context().save();
        revision = first[0]->revision();
    }
    const auto again = context().fetch(Records());
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0]->revision(), revision);
    EXPECT_EQ(again[0]->byteSize(), 99);

    // Deleted and saved: gone from the context too.
    context().remove(again[0]);
    context().save();
    EXPECT_EQ(context().fetch(Records()).size(), 1);
}

// With sqlite's own checkpoints replaced, the log reaches the database file only through the
// checkpointer's thread.
TEST(WalCheckpointerTest, CopiesTheLogBackOnItsOwnThread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.sqlite"));
    SqliteDatabase writer(path);
    writer.execute(QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE t (x TEXT)"));
    writer.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 empty = QFileInfo(path).size();

    WalCheckpointer checkpointer(writer.handle(), path, 10);
    for (int i = 0; i < 20; ++i)
        writer.execute(QStringLiteral("INSERT INTO t VALUES (printf('%.9000c', 'x'))"));
    checkpointer.waitForIdle();
    EXPECT_GT(QFileInfo(path).size(), empty + 10 * 9000);

    EXPECT_THROW(WalCheckpointer(writer.handle(), dir.filePath(QStringLiteral("absent.sqlite"))), SqliteError);
}
