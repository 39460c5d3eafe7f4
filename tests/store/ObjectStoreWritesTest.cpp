// How the store writes: only changed columns, objects kept once loaded, the log of what each
// save wrote, and the write-ahead log copied back by the checkpointer's own thread.
#include "domain/FileRecord.h"
#include "domain/StoredValueCoding.h"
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

// One stored object is one instance while anyone holds it or while it has unsaved work; once
// let go of, it costs nothing and a later fetch builds it anew from its saved row.
TEST_F(ObjectStoreWritesTest, ObjectsAreHeldWeaklyUnlessTheyHavePendingWork)
{
    context().insert(makeRecord(QStringLiteral("/a/1")));
    context().insert(makeRecord(QStringLiteral("/a/2")));
    context().save();
    opened = {};
    opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));

    std::weak_ptr<FileRecord> released;
    auto held = context().fetch(Records(Predicate::equal(FileRecord::normalizedPathAttribute, QStringLiteral("/a/1"))));
    ASSERT_EQ(held.size(), 1);
    {
        auto first = context().fetch(Records());
        ASSERT_EQ(first.size(), 2);
        EXPECT_EQ(first[0], held[0]) << "the instance in use is found again";
        first[1]->setByteSize(99); // unsaved: the context holds it
        released = first[1];
    }
    EXPECT_FALSE(released.expired());
    EXPECT_EQ(context().fetch(Records())[1], released.lock());
    context().save();
    EXPECT_TRUE(released.expired()) << "saved and held by nobody";

    const auto again = context().fetch(Records());
    ASSERT_EQ(again.size(), 2);
    EXPECT_EQ(again[0], held[0]);
    EXPECT_EQ(again[1]->byteSize(), 99);
    EXPECT_EQ(context().objects<FileRecord>({again[1]->id(), QUuid::createUuid(), held[0]->id()}),
              (QList<std::shared_ptr<FileRecord>>{again[1], held[0]}));

    // Deleted and saved: gone from the context too.
    context().remove(again[0]);
    context().save();
    EXPECT_EQ(context().fetch(Records()).size(), 1);
    EXPECT_TRUE(context().objects<FileRecord>({held[0]->id()}).isEmpty());
}

// Objects that need the same assignments are written by one statement, the others each by
// their own; every row ends with its own values.
TEST_F(ObjectStoreWritesTest, EqualAssignmentsAreWrittenTogether)
{
    QList<std::shared_ptr<FileRecord>> records;
    for (int i = 0; i < 6; ++i) {
        records.append(makeRecord(QStringLiteral("/b/%1").arg(i)));
        context().insert(records.last());
    }
    context().save();

    for (int i = 0; i < 4; ++i)
        records[i]->setLastSeenGeneration(7);
    records[4]->setLastSeenGeneration(7);
    records[4]->setByteSize(44);
    records[5]->setLastSeenGeneration(8);
    context().save();

    const QUuid changedID = records[4]->id();
    records.clear();
    opened = {};
    opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));
    const auto stored =
        context().fetch(Records(Predicate(), {SortDescriptor::forward(FileRecord::normalizedPathAttribute)}));
    ASSERT_EQ(stored.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(stored[i]->lastSeenGeneration(), i == 5 ? 8 : 7) << i;
        EXPECT_EQ(stored[i]->byteSize(), stored[i]->id() == changedID ? 44 : 10) << i;
    }
}

// A stamp gives many objects one value at once and writes it with the next save by one
// statement, to rows that hold another value only; the objects are not marked changed (their
// listener hears nothing of it), fetches judge them by the new value until then, and a failed
// save keeps the stamp for the next one.
TEST_F(ObjectStoreWritesTest, AStampWritesOneValueWithoutMarkingTheObjectsChanged)
{
    struct Listener : ModelChangeListener
    {
        QStringList heard;
        void modelTouched(const std::shared_ptr<PersistentModel> &model) override
        {
            heard.append(QStringLiteral("touched ") + static_cast<FileRecord &>(*model).normalizedPath());
        }
        void modelRemoved(const QUuid &) override { heard.append(QStringLiteral("removed")); }
        void modelSaved(const PersistentModel &model) override
        {
            heard.append(QStringLiteral("saved ") + static_cast<const FileRecord &>(model).normalizedPath());
        }
    } listener;

    QList<std::shared_ptr<FileRecord>> records;
    for (int i = 0; i < 5; ++i) {
        records.append(makeRecord(QStringLiteral("/s/%1").arg(i)));
        records.last()->setLastSeenGeneration(i == 3 ? 3 : 0);
        context().insert(records.last());
    }
    context().save();
    const QString path = opened.container->path();
    SqliteDatabase log(path);
    log.execute(QStringLiteral("CREATE TABLE Written (entry TEXT); CREATE TRIGGER logged AFTER UPDATE ON FileRecord "
                               "BEGIN INSERT INTO Written VALUES (new.normalizedPath); END"));
    context().addListener(FileRecord::modelSchema(), &listener);

    records[2]->setByteSize(77);
    context().stamp(records.mid(0, 4), FileRecord::lastSeenGenerationAttribute, qint64(3));
    context().remove(records[1]);
    EXPECT_EQ(records[0]->lastSeenGeneration(), 3);
    EXPECT_EQ(records[0]->revision(), 0u);
    EXPECT_TRUE(context().hasChanges());
    EXPECT_EQ(listener.heard, (QStringList{QStringLiteral("touched /s/2"), QStringLiteral("removed")}));
    const auto behind = Records(Predicate::less(FileRecord::lastSeenGenerationAttribute, 3));
    EXPECT_EQ(context().fetch(behind), QList<std::shared_ptr<FileRecord>>{records[4]});
    EXPECT_EQ(context().fetchCount(Records(Predicate::equal(FileRecord::lastSeenGenerationAttribute, qint64(3)))), 3);

    log.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF lastSeenGeneration ON FileRecord BEGIN "
                               "SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_THROW(context().save(), SqliteError);
    EXPECT_TRUE(context().hasChanges());
    EXPECT_EQ(context().fetch(behind), QList<std::shared_ptr<FileRecord>>{records[4]});
    log.execute(QStringLiteral("DROP TRIGGER refuse"));
    context().save();
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(listener.heard.last(), QStringLiteral("saved /s/2"));
    context().removeListener(FileRecord::modelSchema(), &listener);

    // Written once each: the stamped row, and the changed one with its stamp; the row that held
    // the value already is not written, nor the deleted one.
    QStringList written;
    SqliteStatement entries = log.prepare(QStringLiteral("SELECT entry FROM Written ORDER BY entry"));
    while (entries.step())
        written.append(entries.text(0));
    EXPECT_EQ(written, (QStringList{QStringLiteral("/s/0"), QStringLiteral("/s/2")}));

    records.clear();
    opened = {};
    opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));
    const auto stored =
        context().fetch(Records(Predicate(), {SortDescriptor::forward(FileRecord::normalizedPathAttribute)}));
    ASSERT_EQ(stored.size(), 4);
    const qint64 generations[] = {3, 3, 3, 0};
    const qint64 sizes[] = {10, 77, 10, 10};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(stored[i]->lastSeenGeneration(), generations[i]) << i;
        EXPECT_EQ(stored[i]->byteSize(), sizes[i]) << i;
    }
}

// Rows stamped by id, with no object built for them, look stamped to every fetch and lookup
// before the save, which writes them as object stamps are written; a failed save keeps them.
TEST_F(ObjectStoreWritesTest, RowsStampedByIdLookStampedUntilSaved)
{
    QList<QUuid> ids;
    for (int i = 0; i < 5; ++i) {
        auto record = makeRecord(QStringLiteral("/r/%1").arg(i));
        record->setLastSeenGeneration(i == 3 ? 3 : 0);
        ids.append(record->id());
        context().insert(record);
    }
    context().save();
    const auto reopen = [this] {
        opened = {};
        opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));
    };
    reopen();
    SqliteDatabase log(opened.container->path());
    log.execute(QStringLiteral("CREATE TABLE Written (entry TEXT); CREATE TRIGGER logged AFTER UPDATE ON FileRecord "
                               "BEGIN INSERT INTO Written VALUES (new.normalizedPath); END"));

    const auto alive = context().objects<FileRecord>({ids[2]});
    context().stampRows<FileRecord>(ids.mid(0, 4), FileRecord::lastSeenGenerationAttribute, qint64(3));
    EXPECT_EQ(alive[0]->lastSeenGeneration(), 3) << "an object in use takes the value at once";
    EXPECT_EQ(alive[0]->revision(), 0u);
    context().removeByID(FileRecord::modelSchema(), {ids[1]});
    EXPECT_TRUE(context().hasChanges());

    log.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF lastSeenGeneration ON FileRecord BEGIN "
                               "SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_THROW(context().save(), SqliteError);
    const auto behind = Records(Predicate::less(FileRecord::lastSeenGenerationAttribute, 3));
    const auto idsOf = [](const QList<std::shared_ptr<FileRecord>> &records) {
        QList<QUuid> result;
        for (const auto &record : records)
            result.append(record->id());
        return result;
    };
    EXPECT_EQ(idsOf(context().fetch(behind)), QList<QUuid>{ids[4]});
    EXPECT_EQ(context().fetchCount(Records(Predicate::equal(FileRecord::lastSeenGenerationAttribute, qint64(3)))), 3);
    EXPECT_EQ(context().faults<FileRecord>({ids[0]})[0]->lastSeenGeneration(), 3);
    log.execute(QStringLiteral("DROP TRIGGER refuse"));
    context().save();
    EXPECT_FALSE(context().hasChanges());

    // Stamped and saved with nothing read in between.
    context().stampRows<FileRecord>({ids[4], ids[1]}, FileRecord::lastSeenGenerationAttribute, qint64(5));
    context().save();

    QStringList written;
    SqliteStatement entries = log.prepare(QStringLiteral("SELECT entry FROM Written ORDER BY entry"));
    while (entries.step())
        written.append(entries.text(0));
    EXPECT_EQ(written, (QStringList{QStringLiteral("/r/0"), QStringLiteral("/r/2"), QStringLiteral("/r/4")}));
    reopen();
    QList<qint64> generations;
    for (const auto &record : context().objects<FileRecord>(ids))
        generations.append(record->lastSeenGeneration());
    EXPECT_EQ(generations, (QList<qint64>{3, 3, 3, 5}));
}

// Rows stamped by the rowids their reader saw are written exactly as rows stamped by id: an
// object in use takes the value, deleted and changed rows are left to their own writes, rows
// that hold the value are not written, and a later stamp of the same rows wins.
TEST_F(ObjectStoreWritesTest, RowsStampedByRowidAreWrittenAsRowsStampedById)
{
    SqliteDatabase log(opened.container->path());
    log.execute(QStringLiteral("CREATE TABLE Written (entry TEXT); CREATE TRIGGER logged AFTER UPDATE ON FileRecord "
                               "BEGIN INSERT INTO Written VALUES (new.normalizedPath); END"));
    const auto rowidOf = [&log](const QUuid &id) {
        SqliteStatement query = log.prepare(QStringLiteral("SELECT rowid FROM FileRecord WHERE id = ?"));
        query.bindValue(1, StoredValueCoding::fromUuid(id));
        return query.step() ? query.int64(0) : qint64(-1);
    };
    // One set of rows per way; each goes through the same steps.
    for (const bool byRowID : {false, true}) {
        SCOPED_TRACE(byRowID ? "by rowid" : "by id");
        const QString folder = byRowID ? QStringLiteral("/rowid/") : QStringLiteral("/id/");
        QList<QUuid> ids;
        for (int i = 0; i < 6; ++i) {
            auto record = makeRecord(folder + QString::number(i));
            record->setLastSeenGeneration(i == 4 ? 3 : 1);
            ids.append(record->id());
            context().insert(record);
        }
        context().save();
        QList<qint64> rowids;
        for (const QUuid &id : std::as_const(ids))
            rowids.append(rowidOf(id));
        const auto stamp = [&](const QList<int> &which, qint64 generation) {
            QList<QUuid> some;
            QList<qint64> theirRowids;
            for (const int i : which) {
                some.append(ids[i]);
                theirRowids.append(rowids[i]);
            }
            if (byRowID)
                context().stampRows<FileRecord>(some, theirRowids, FileRecord::lastSeenGenerationAttribute, generation);
            else
                context().stampRows<FileRecord>(some, FileRecord::lastSeenGenerationAttribute, generation);
        };
        const auto alive = context().objects<FileRecord>({ids[1]});
        stamp({0, 1, 2, 3, 4}, 3);
        EXPECT_EQ(alive[0]->lastSeenGeneration(), 3);
        context().removeByID(FileRecord::modelSchema(), {ids[2]});
        stamp({5, 0}, 4);
        context().objects<FileRecord>({ids[3]})[0]->setByteSize(77);
        context().save();
        EXPECT_FALSE(context().hasChanges());

        QStringList written;
        SqliteStatement entries =
            log.prepare(QStringLiteral("SELECT entry FROM Written WHERE entry LIKE ? ORDER BY entry"));
        entries.bindValue(1, StoredValue(folder + u'%'));
        while (entries.step())
            written.append(entries.text(0));
        written.removeDuplicates();
        EXPECT_EQ(written, (QStringList{folder + u'0', folder + u'1', folder + u'3', folder + u'5'}));
        QList<qint64> generations;
        for (const auto &record : context().objects<FileRecord>(ids))
            generations.append(record->lastSeenGeneration());
        EXPECT_EQ(generations, (QList<qint64>{4, 3, 3, 3, 4}));
        EXPECT_EQ(context().objects<FileRecord>({ids[3]})[0]->byteSize(), 77);
    }
}

// Objects handed out as faults read their values at first use, a group of neighbours at once;
// what a fault shows is what an object read at once would show, also when it is deleted, found
// by a fetch, written to, or outlives its context.
TEST_F(ObjectStoreWritesTest, FaultsReadTheirValuesAtFirstUse)
{
    QList<QUuid> ids;
    for (int i = 0; i < 250; ++i) {
        auto record = makeRecord(QStringLiteral("/f/%1").arg(i));
        record->setByteSize(i);
        ids.append(record->id());
        context().insert(record);
    }
    context().save();
    opened = {};
    opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));

    auto held = context().objects<FileRecord>({ids[3]});
    ASSERT_EQ(held.size(), 1);
    const QList<QUuid> wanted = {ids[3], ids[0], ids[1], ids[2], ids[120], ids[240], ids[4]};
    const auto faults = context().faults<FileRecord>(wanted);
    ASSERT_EQ(faults.size(), 7);
    EXPECT_EQ(faults[0], held[0]) << "an object in use is that object";
    EXPECT_FALSE(faults[0]->isFault());
    for (qsizetype i = 1; i < faults.size(); ++i)
        EXPECT_TRUE(faults[i]->isFault()) << i;
    EXPECT_EQ(faults[1]->id(), ids[0]) << "the id is there without reading";
    EXPECT_TRUE(faults[1]->isFault());

    // Reading one reads its neighbours.
    EXPECT_EQ(faults[2]->byteSize(), 1);
    EXPECT_EQ(faults[2]->normalizedPath(), QStringLiteral("/f/1"));
    for (qsizetype i = 1; i < faults.size(); ++i)
        EXPECT_FALSE(faults[i]->isFault()) << i;
    EXPECT_EQ(faults[3]->displayName(), QStringLiteral("2"));
    EXPECT_EQ(faults[6]->byteSize(), 4);

    // A group holds at most 100: the 101st is read on its own.
    QList<QUuid> many = ids.mid(5, 150);
    const auto more = context().faults<FileRecord>(many);
    ASSERT_EQ(more.size(), 150);
    EXPECT_EQ(more[0]->byteSize(), 5);
    EXPECT_FALSE(more[99]->isFault());
    EXPECT_TRUE(more[100]->isFault());
    EXPECT_EQ(more[149]->byteSize(), 154);

    // A write to a fault reads it first: only the written value changes, and it is saved.
    auto written = context().faults<FileRecord>({ids[200]});
    ASSERT_TRUE(written[0]->isFault());
    written[0]->setLastSeenGeneration(9);
    EXPECT_EQ(written[0]->byteSize(), 200);
    context().save();

    // A fault that a fetch finds is filled from the row it read.
    auto fetched = context().faults<FileRecord>({ids[201]});
    ASSERT_TRUE(fetched[0]->isFault());
    const auto found =
        context().fetch(Records(Predicate::equal(FileRecord::normalizedPathAttribute, QStringLiteral("/f/201"))));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0], fetched[0]);
    EXPECT_FALSE(fetched[0]->isFault());
    EXPECT_EQ(fetched[0]->byteSize(), 201);

    // A deleted fault keeps its values for whoever still holds it.
    auto deleted = context().faults<FileRecord>({ids[202]});
    context().remove(deleted[0]);
    context().save();
    EXPECT_EQ(deleted[0]->normalizedPath(), QStringLiteral("/f/202"));

    // Faults that outlive their context read their values before it goes.
    auto outliving = context().faults<FileRecord>({ids[203], ids[204]});
    opened = {};
    EXPECT_EQ(outliving[0]->byteSize(), 203);
    EXPECT_EQ(outliving[1]->normalizedPath(), QStringLiteral("/f/204"));

    opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));
    const auto stored = context().objects<FileRecord>({ids[200], ids[202]});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->lastSeenGeneration(), 9);
    EXPECT_EQ(stored[0]->byteSize(), 200);
}

// The identity map forgets an entry only once its object is gone: an object let go of and made
// again before its entry was dropped stays the one instance, also when entries are dropped in
// the middle of making a list of faults; a fault group whose members are partly gone reads the
// others and keeps none of the gone ones alive.
TEST_F(ObjectStoreWritesTest, TheIdentityMapKeepsOneInstancePerIdWhileEntriesAreDropped)
{
    constexpr int count = 1200; // more objects than the map lets go unswept
    QList<QUuid> ids;
    for (int i = 0; i < count; ++i) {
        auto record = makeRecord(QStringLiteral("/m/%1").arg(i));
        record->setByteSize(i);
        ids.append(record->id());
        context().insert(record);
    }
    context().save();
    opened = {};
    opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));

    // Let go of a few, make one of them again, then let go of enough for the map to drop entries.
    context().faults<FileRecord>(ids.mid(0, 10));
    const auto again = context().faults<FileRecord>({ids[0]});
    ASSERT_EQ(again.size(), 1);
    context().objects<FileRecord>(ids.mid(10, count - 10));
    const auto later = context().faults<FileRecord>({ids[1]}); // drops the gone objects' entries
    EXPECT_EQ(context().objects<FileRecord>({ids[0]}), again) << "the entry of the living instance stays";
    EXPECT_EQ(later[0]->byteSize(), 1);

    // Most let go of again; a list that makes them all again drops entries while it is being made.
    context().objects<FileRecord>(ids.mid(10, count - 10));
    {
        const auto list = context().faults<FileRecord>(ids);
        ASSERT_EQ(list.size(), count);
        EXPECT_EQ(list[0], again[0]);
        EXPECT_EQ(list[1], later[0]);
        const auto found = context().objects<FileRecord>(ids);
        ASSERT_EQ(found.size(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(found[i], list[i]) << i;
        EXPECT_EQ(found[count - 1]->byteSize(), count - 1);
    }

    // A group of faults whose members are partly gone.
    std::vector<std::weak_ptr<FileRecord>> gone;
    QList<std::shared_ptr<FileRecord>> kept;
    auto group = context().faults<FileRecord>(ids.mid(count - 10, 10));
    for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0)
            kept.append(group[i]);
        else
            gone.push_back(group[i]);
    }
    group.clear();
    for (const auto &weak : gone)
        EXPECT_TRUE(weak.expired()) << "a group keeps no member alive";
    EXPECT_EQ(kept[1]->byteSize(), count - 8);
    for (int i = 0; i < kept.size(); ++i) {
        EXPECT_FALSE(kept[i]->isFault()) << i;
        EXPECT_EQ(kept[i]->normalizedPath(), QStringLiteral("/m/%1").arg(count - 10 + 2 * i));
    }
    const auto remade = context().faults<FileRecord>({ids[count - 9]});
    EXPECT_TRUE(remade[0]->isFault());
    EXPECT_EQ(remade[0]->byteSize(), count - 9);
}

// Rows read and deleted by id, without objects, look to fetches as deleted objects do; values
// visited while the type has pending work are those the objects have.
TEST_F(ObjectStoreWritesTest, RowsAreVisitedAndDeletedByIdLikeObjects)
{
    QList<QUuid> ids;
    for (int i = 0; i < 4; ++i) {
        auto record = makeRecord(QStringLiteral("/d/%1").arg(i));
        record->setByteSize(i);
        ids.append(record->id());
        context().insert(record);
    }
    context().save();
    const auto sizes = [this](const Predicate &predicate) {
        QList<qint64> result;
        context().visitValues<FileRecord>(
            predicate, {FileRecord::byteSizeAttribute},
            [&](const QUuid &, const QList<StoredValue> &values) { result.append(std::get<qint64>(values[0])); });
        return result;
    };
    EXPECT_EQ(sizes(Predicate()), (QList<qint64>{0, 1, 2, 3}));

    auto held = context().objects<FileRecord>({ids[1]});
    held[0]->setByteSize(10); // pending: visited with its current value
    EXPECT_EQ(sizes(Predicate()), (QList<qint64>{0, 10, 2, 3}));
    context().save();

    context().removeByID(FileRecord::modelSchema(), {ids[0], ids[1]});
    EXPECT_EQ(sizes(Predicate()), (QList<qint64>{2, 3}));
    EXPECT_TRUE(context().objects<FileRecord>({ids[0]}).isEmpty());
    EXPECT_TRUE(context().faults<FileRecord>({ids[0], ids[1]}).isEmpty());
    EXPECT_EQ(held[0]->byteSize(), 10) << "a held object is deleted as it is";

    // Deleted by id and inserted again before saving: the new object is the one instance.
    FileRecord::Values values;
    values.id = ids[0];
    values.normalizedPath = QStringLiteral("/d/0 again");
    values.byteSize = 7;
    const auto again = std::make_shared<FileRecord>(values);
    context().insert(again);
    EXPECT_EQ(context().objects<FileRecord>({ids[0]}), (QList<std::shared_ptr<FileRecord>>{again}));
    context().save();
    EXPECT_EQ(sizes(Predicate()), (QList<qint64>{7, 2, 3}));

    opened = {};
    opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));
    EXPECT_EQ(sizes(Predicate()), (QList<qint64>{7, 2, 3}));
    EXPECT_EQ(context().objects<FileRecord>({ids[0]})[0]->normalizedPath(), QStringLiteral("/d/0 again"));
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

// The count of saves and the log of what each wrote, by which work read elsewhere is checked:
// every way a save writes an object names it; a save that fails, or one too far back, leaves
// nothing read before it current.
TEST_F(ObjectStoreWritesTest, TheCommitLogNamesWhatEachSaveWrote)
{
    QList<std::shared_ptr<FileRecord>> records;
    for (int i = 0; i < 6; ++i) {
        records.append(makeRecord(QStringLiteral("/c/%1").arg(i)));
        context().insert(records.last());
    }
    context().save();
    const auto counter = context().commitCounter();
    const qint64 before = counter->load();
    const auto id = [&](int i) { return records[i]->id(); };
    const ModelSchema *recordSchema = &FileRecord::modelSchema();

    context().save(); // nothing to write: not counted
    EXPECT_EQ(counter->load(), before);
    EXPECT_TRUE(context().untouchedSince(before, {id(0), id(1), id(2), id(3), id(4), id(5)}, recordSchema));

    context().stamp(records.mid(0, 1), FileRecord::lastSeenGenerationAttribute, qint64(5));
    context().stampRows<FileRecord>({id(1)}, FileRecord::lastSeenGenerationAttribute, qint64(5));
    context().removeByID(FileRecord::modelSchema(), {id(2)});
    context().save();
    const qint64 stamped = counter->load();
    EXPECT_EQ(stamped, before + 1);
    for (int i : {0, 1, 2})
        EXPECT_FALSE(context().untouchedSince(before, {id(i)})) << i;
    // Stamps and deletes insert or change no object of the type.
    EXPECT_TRUE(context().untouchedSince(before, {id(3), id(4), id(5)}, recordSchema));
    EXPECT_TRUE(context().untouchedSince(stamped, {id(0), id(1), id(2)}, recordSchema));

    records[3]->setByteSize(99);
    context().save();
    EXPECT_FALSE(context().untouchedSince(stamped, {id(3)}));
    EXPECT_TRUE(context().untouchedSince(stamped, {id(4)}));
    EXPECT_FALSE(context().untouchedSince(stamped, {id(4)}, recordSchema)); // a record changed

    const qint64 changed = counter->load();
    const QString path = opened.container->path();
    SqliteDatabase(path).execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON FileRecord BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    records[4]->setByteSize(98);
    EXPECT_THROW(context().save(), SqliteError);
    EXPECT_GT(counter->load(), changed);
    EXPECT_FALSE(context().untouchedSince(changed, {id(5)})); // what a failed save wrote is not known
    SqliteDatabase(path).execute(QStringLiteral("DROP TRIGGER refuse"));
    context().save();

    // The log keeps the last saves only: what was read before them can no longer be checked.
    const qint64 old = counter->load();
    for (int i = 0; i < 10; ++i) {
        records[5]->setByteSize(i);
        context().save();
    }
    EXPECT_FALSE(context().untouchedSince(old, {id(0)}));
    EXPECT_TRUE(context().untouchedSince(counter->load() - 1, {id(0)}));
}
