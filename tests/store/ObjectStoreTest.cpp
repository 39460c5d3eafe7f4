/*
 * Exercises the SQLite store behind the library: what a save keeps, what a fetch finds while work
 * is pending, and what an opening does with a damaged or foreign file. The fixture opens a store
 * in a home of the test's own; many tests insert records, save, let go of them and reopen, so that
 * the answers come from the file and not from live objects. Some reach the same file through a
 * second connection to rename a table or plant odd values. The container tests open folders
 * themselves and compare the file's bytes, closing the container first.
 */
#include "domain/FileRecord.h"
#include "domain/FolderRoot.h"
#include "domain/RootMembership.h"
#include "domain/StandardOrder.h"
#include "library/catalog/LibraryContainer.h"
#include "platform/core/HeapMemory.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"
#include "store/SqliteStatement.h"
#include "store/RecycledModelMemory.h"
#include "store/StorePageCheck.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Builds a record that no context knows yet; the caller inserts it. The display name is what
// follows the last slash, so "/home/u/Downloads/a.txt" gives "a.txt" and "/a" gives "a". The other
// values are the same for every path, so tests that filter or sort on size or date pass their own.
std::shared_ptr<FileRecord> makeRecord(const QString &path, qint64 size = 10, double modified = 1000.0)
{
    FileRecord::Values v;
    v.normalizedPath = path;
    v.displayName = path.section(u'/', -1);
    v.pathExtension = QStringLiteral("txt");
    v.contentTypeIdentifier = QStringLiteral("text/plain");
    v.byteSize = size;
    auto record = std::make_shared<FileRecord>(v);
    record->setModifiedAtSeconds(modified);
    return record;
}

using Records = FetchDescriptor<FileRecord>;

// Keeps the order of the fetch, so a test can check a sort with it; tests that ask for no order
// sort the result themselves.
QStringList paths(const QList<std::shared_ptr<FileRecord>> &records)
{
    QStringList result;
    for (const auto &r : records)
        result.append(r->normalizedPath());
    return result;
}

class ObjectStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Names are compared by locale rules in the sort tests, so the locale is fixed here,
        // before the store is opened, and the machine's settings cannot change the expected order.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));
        ASSERT_TRUE(opened.container);
        ASSERT_FALSE(opened.startupIssue.has_value());
    }

    // Looked up through the current container at each call. A reference kept across reopen() would
    // point into a container that is gone.
    ModelContext &context() { return opened.container->mainContext(); }

    void reopen()
    {
        // The old container must go first. With the second assignment alone, the right-hand side
        // would open the file while the old container still had it open, and the test would not
        // see a clean close and reopening.
        opened = {};
        opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));
    }

    // Declared before the container, so it is destroyed after it: the store is closed before its
    // home goes away.
    TempHome home;
    LibraryContainer opened;
};

} // namespace

TEST_F(ObjectStoreTest, RecordsSurviveClosingAndReopening)
{
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. The check after reopening uses the same bytes, so a store that cut them at the
    // zero would fail it.
    auto root = std::make_shared<FolderRoot>(QByteArray("\x00\x01bookmark", 10), QStringLiteral("Downloads"),
                                             QStringLiteral("/home/u/Downloads"), AccessState::scanning);
    root->setLastCompletedScanAt(QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC));
    auto record = makeRecord(QStringLiteral("/home/u/Downloads/a.txt"));
    record->setModifiedAtSeconds(700000000.123456789); // sub-millisecond part must survive
    record->setOcrText(QStringLiteral("hello"));
    record->setLastUsedAt(std::nullopt);
    auto membership = std::make_shared<RootMembership>(root->id(), record->id(), QStringLiteral("a.txt"));
    context().insert(root);
    context().insert(record);
    context().insert(membership);
    context().save();
    // The ids are copied before the owners are let go; after that nothing here holds the objects,
    // and the fetches below must build them from their rows.
    const QUuid rootID = root->id(), recordID = record->id();
    root.reset();
    record.reset();
    membership.reset();

    reopen();
    ASSERT_FALSE(opened.startupIssue.has_value());
    auto roots = context().fetch(FetchDescriptor<FolderRoot>());
    ASSERT_EQ(roots.size(), 1);
    EXPECT_EQ(roots[0]->id(), rootID);
    EXPECT_EQ(roots[0]->bookmarkData(), QByteArray("\x00\x01bookmark", 10));
    EXPECT_EQ(roots[0]->accessState(), AccessState::scanning);
    EXPECT_EQ(roots[0]->lastCompletedScanAt()->toMSecsSinceEpoch(), 1'700'000'000'123);
    EXPECT_EQ(roots[0]->lastScanError(), std::nullopt);
    auto records = context().fetch(Records(Predicate::equal(FileRecord::idAttribute, recordID)));
    ASSERT_EQ(records.size(), 1);
    EXPECT_DOUBLE_EQ(records[0]->modifiedAtSeconds(), 700000000.123456789);
    EXPECT_EQ(records[0]->ocrText(), QStringLiteral("hello"));
    EXPECT_EQ(records[0]->lastUsedAt(), std::nullopt);
    EXPECT_EQ(context().fetchCount(FetchDescriptor<RootMembership>()), 1);
}

// Two different queries, one for everything and one by path, must lead to the same object in
// memory. Otherwise a change made through one pointer would not show through the other.
TEST_F(ObjectStoreTest, OneStoredObjectIsOneInstance)
{
    context().insert(makeRecord(QStringLiteral("/a")));
    context().save();
    auto first = context().fetch(Records());
    auto second = context().fetch(Records(Predicate::equal(FileRecord::normalizedPathAttribute, QStringLiteral("/a"))));
    ASSERT_EQ(first.size(), 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(first[0].get(), second[0].get());
}

// An object the identity map names gives its memory back as soon as its last owner lets it go,
// not once the map drops its entry: the map's weak reference keeps no more than the owners' count.
TEST_F(ObjectStoreTest, ReleasedObjectsGiveTheirMemoryBackAtOnce)
{
    constexpr int count = 3000;
    for (int i = 0; i < count; ++i) {
        FileRecord::Values v;
        v.normalizedPath = QString::number(i);
        context().insert(std::make_shared<FileRecord>(v));
    }
    context().save();
    // Starts with an empty identity map, so the records measured below are read from rows and are
    // not the ones just inserted.
    reopen();

    QList<QUuid> ids;
    {
        auto records = context().fetch(Records());
        ASSERT_EQ(records.size(), count);
        for (const auto &record : records)
            ids.append(record->id());
        // Taken while the list still owns all 3000 records, so the drop after clear() is their
        // memory.
        const size_t held = HeapMemory::inUse();
        records.clear();
        // The subtraction is unsigned: should the heap have grown meanwhile, min() makes the
        // result 0 instead of a huge number that would pass the check.
        const size_t released = held - std::min(held, HeapMemory::inUse());
        EXPECT_GE(released, count * sizeof(FileRecord)) << "each record's own memory is back on the heap";
    }
    {
        // Faults: their blocks come back to the recycled memory at once.
        const RecycledModelMemory::Scope recycling;
        auto faults = context().faults<FileRecord>(ids);
        ASSERT_EQ(faults.size(), count);
        // Counted as a difference, since blocks may already be kept from earlier work. Each of the
        // 3000 faults must add exactly one.
        const size_t keptBefore = RecycledModelMemory::kept();
        faults.clear();
        EXPECT_EQ(RecycledModelMemory::kept(), keptBefore + count);
    }
    // The map still finds each object anew.
    auto again = context().fetch(Records(Predicate::equal(FileRecord::normalizedPathAttribute, QStringLiteral("7"))));
    ASSERT_EQ(again.size(), 1);
    // The ids were gathered from a fetch with no order, so this also relies on that fetch giving
    // the records in the order of insertion: the path "7" belongs to the eighth, index 7.
    EXPECT_EQ(again[0]->id(), ids[7]);
}

// Brings together the three kinds of pending work, an insert, a removal and a changed value, and
// checks that fetches and counts answer as if it had been saved.
TEST_F(ObjectStoreTest, FetchesSeePendingWork)
{
    auto saved = makeRecord(QStringLiteral("/saved"), 5);
    auto doomed = makeRecord(QStringLiteral("/doomed"), 5);
    context().insert(saved);
    context().insert(doomed);
    context().save();

    auto pending = makeRecord(QStringLiteral("/pending"), 5);
    context().insert(pending);
    context().remove(doomed);
    saved->setByteSize(500); // no longer matches below

    // In the file both "/saved" and "/doomed" still have size 5 and would match. The first now has
    // 500 in memory and the second is removed, so only the unsaved "/pending" is left.
    const Records small(Predicate::less(FileRecord::byteSizeAttribute, 100));
    EXPECT_EQ(paths(context().fetch(small)), QStringList{QStringLiteral("/pending")});
    EXPECT_EQ(context().fetchCount(small), 1);
    const Records large(Predicate::both(Predicate::startsWith(FileRecord::normalizedPathAttribute, QStringLiteral("/")),
                                        Predicate::equal(FileRecord::byteSizeAttribute, qint64(500))));
    EXPECT_EQ(paths(context().fetch(large)), QStringList{QStringLiteral("/saved")});

    // Pending values count for the null test too.
    saved->setOcrText(QStringLiteral("words"));
    // Checked in both directions and on both sides of a save: a text set in memory makes the
    // record match before its row has one, and a cleared text stops it matching while the row
    // still has one.
    const Records withText(Predicate::notNull(FileRecord::ocrTextAttribute));
    EXPECT_EQ(paths(context().fetch(withText)), QStringList{QStringLiteral("/saved")});
    context().save();
    EXPECT_EQ(paths(context().fetch(withText)), QStringList{QStringLiteral("/saved")});
    saved->setOcrText(std::nullopt);
    EXPECT_TRUE(context().fetch(withText).isEmpty());
    context().save();
    EXPECT_EQ(context().fetchCount(withText), 0);

    // A limit still counts the rows that pending work hides.
    EXPECT_EQ(context().fetch(Records({}, {}, 1)).size(), 1);
    // "/saved" and "/pending" remain; the removal of "/doomed" went out with the first of the two
    // saves above.
    EXPECT_EQ(context().fetchCount(Records()), 2);
    // A count up to a limit, over saved rows alone.
    EXPECT_EQ(context().fetchCount(Records({}, {}, 1)), 1);
    // A limit caps the count and does not raise it: with two rows, limit 1 gives 1 and limit 5
    // gives 2.
    EXPECT_EQ(context().fetchCount(Records({}, {}, 5)), 2);
    EXPECT_EQ(context().fetchCount(Records(Predicate::equal(FileRecord::byteSizeAttribute, qint64(500)), {}, 1)), 1);
}

// Leaves one insert and one change pending, makes the save fail, then repairs the table and saves
// again. Both must still be there for the second try, with no help from the caller.
TEST_F(ObjectStoreTest, FailedSaveKeepsEverythingPending)
{
    auto kept = makeRecord(QStringLiteral("/kept"));
    context().insert(kept);
    context().save();

    auto added = makeRecord(QStringLiteral("/added"));
    context().insert(added);
    kept->setDisplayName(QStringLiteral("renamed"));

    // Another connection takes the table away, so the save fails half-way.
    const QString path = opened.container->path();
    {
        SqliteDatabase other(path);
        // With the table under another name, the statements of the save that write records have
        // nothing to write to. The block closes this connection before the save, so the failure
        // comes from the missing table and not from a lock.
        other.execute(QStringLiteral("ALTER TABLE FileRecord RENAME TO Hidden"));
    }
    EXPECT_THROW(context().save(), SqliteError);
    EXPECT_TRUE(context().hasChanges());
    {
        SqliteDatabase other(path);
        other.execute(QStringLiteral("ALTER TABLE Hidden RENAME TO FileRecord"));
    }
    context().save();
    EXPECT_FALSE(context().hasChanges());

    // Letting go of both records before reopening makes the check read what the second save wrote.
    added.reset();
    kept.reset();
    reopen();
    auto records = context().fetch(Records({}, {SortDescriptor::forward(FileRecord::normalizedPathAttribute)}));
    // The sort by path puts "/added" first, so index 1 below is the renamed "/kept".
    ASSERT_EQ(paths(records), (QStringList{QStringLiteral("/added"), QStringLiteral("/kept")}));
    EXPECT_EQ(records[1]->displayName(), QStringLiteral("renamed"));
}

// Paths may hold characters that mean something to SQL or to its patterns. Prefix, equality and
// list predicates must each take them as plain text.
TEST_F(ObjectStoreTest, PredicatesTreatAwkwardPathsLiterally)
{
    // "/x/100%/a", "/x/100_/a" and "/x/1000/a" belong together: in a LIKE pattern the prefix
    // "/x/100_/" would match all three, since _ stands for any one character. The others try
    // quotes, a line break, a backslash, control characters and characters outside ASCII.
    const QStringList all{
        QStringLiteral("/x/100%/a"),          QStringLiteral("/x/100_/a"),        QStringLiteral("/x/1000/a"),
        QStringLiteral("/x/it's \"q\"/a"),    QStringLiteral("/x/line\nbreak/a"), QStringLiteral("/x/bad\uFFFDname"),
        QStringLiteral("/x/\u00E9t\u00E9/a"), QStringLiteral("/x/\U0001F600/a"),  QStringLiteral("/x/10"),
        QStringLiteral("/x/back\\slash"),     QStringLiteral("/x/tab\tand\x01"),
    };
    for (const QString &path : all)
        context().insert(makeRecord(path));
    context().save();

    const struct
    {
        QString prefix;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("/x/100%/"), {QStringLiteral("/x/100%/a")}},
        {QStringLiteral("/x/100_/"), {QStringLiteral("/x/100_/a")}},
        {QStringLiteral("/x/it's \"q\"/"), {QStringLiteral("/x/it's \"q\"/a")}},
        {QStringLiteral("/x/line\n"), {QStringLiteral("/x/line\nbreak/a")}},
        {QStringLiteral("/x/bad\uFFFD"), {QStringLiteral("/x/bad\uFFFDname")}},
        {QStringLiteral("/x/\u00E9"), {QStringLiteral("/x/\u00E9t\u00E9/a")}},
        {QStringLiteral("/x/\U0001F600"), {QStringLiteral("/x/\U0001F600/a")}},
        {QStringLiteral("/x/10"),
         {QStringLiteral("/x/100%/a"), QStringLiteral("/x/100_/a"), QStringLiteral("/x/1000/a"),
          QStringLiteral("/x/10")}},
        {QStringLiteral("/y"), {}},
    };
    // Both lists are sorted, as the fetch asks for no order. The prefix "/x/10" also finds the
    // path "/x/10" itself: a text counts as starting with the whole of itself.
    for (const auto &c : cases) {
        QStringList found =
            paths(context().fetch(Records(Predicate::startsWith(FileRecord::normalizedPathAttribute, c.prefix))));
        found.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(found, expected) << c.prefix.toStdString();
    }
    for (const QString &path : all) {
        EXPECT_EQ(paths(context().fetch(Records(Predicate::equal(FileRecord::normalizedPathAttribute, path)))),
                  QStringList{path});
    }
    QStringList listed = all;
    // A listed path that no record has must add nothing to the result and not make the fetch fail.
    listed.append(QStringLiteral("/x/absent"));
    QStringList found = paths(context().fetch(Records(Predicate::in(FileRecord::normalizedPathAttribute, listed))));
    found.sort();
    QStringList expected = all;
    expected.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(ObjectStoreTest, IdListsBeyondTheParameterLimit)
{
    QList<QUuid> ids;
    for (int i = 0; i < 300; ++i) {
        auto record = makeRecord(QStringLiteral("/f/%1").arg(i));
        // Every third of the 300 records, 0, 3 and so on up to 297, is listed, which makes the 100
        // matches expected below.
        if (i % 3 == 0)
            ids.append(record->id());
        context().insert(record);
    }
    context().save();
    // Filled up with random ids that match nothing. 70000 is more than SQLite's usual limit of
    // 32766 parameters for one statement, so one parameter for each id would not do.
    while (ids.size() < 70000)
        ids.append(QUuid::createUuid());
    EXPECT_EQ(context().fetchCount(Records(Predicate::in(FileRecord::idAttribute, ids))), 100);
    EXPECT_EQ(context().fetch(Records(Predicate::in(FileRecord::idAttribute, ids))).size(), 100);
    // An empty list matches no record; it must not be taken as the absence of a filter.
    EXPECT_EQ(context().fetchCount(Records(Predicate::in(FileRecord::idAttribute, QList<QUuid>{}))), 0);
}

TEST_F(ObjectStoreTest, SortOrdersAndLimits)
{
    const QStringList names{QStringLiteral("File 10"), QStringLiteral("file 2"), QStringLiteral("File 2"),
                            QStringLiteral("\u00C9clair"), QStringLiteral("apple")};
    double modified = 100;
    for (const QString &name : names) {
        auto record = makeRecord(u'/' + name, 1, modified);
        record->setDisplayName(name);
        // The dates run 100, 110, 120, 130 and 140 in the order of the names, so "apple" is the
        // newest of the saved records.
        modified += 10;
        context().insert(record);
    }
    // Half of them saved, half pending: the order must be the same either way.
    context().save();
    auto pendingOne = makeRecord(QStringLiteral("/zeta"), 1, 1000);
    pendingOne->setDisplayName(QStringLiteral("zeta"));
    context().insert(pendingOne);

    const auto byName = context().fetch(Records(
        {},
        {SortDescriptor::forward(FileRecord::displayNameAttribute, SortDescriptor::Comparator::localizedStandard)}));
    QStringList order;
    for (const auto &r : byName)
        order.append(r->displayName());
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("apple"), QStringLiteral("\u00C9clair"), QStringLiteral("file 2"),
                           QStringLiteral("File 2"), QStringLiteral("File 10"), QStringLiteral("zeta")}));

    // The pending record, dated 1000, must push a saved one out of the two places: "/zeta" and
    // then "/apple" at 140.
    const auto newest = context().fetch(Records({}, {SortDescriptor::reverse(FileRecord::modifiedAtAttribute)}, 2));
    EXPECT_EQ(paths(newest), (QStringList{QStringLiteral("/zeta"), QStringLiteral("/apple")}));

    // The createdAt of a record with default values serves as the zero of the seconds scale, so
    // the cutoff falls on 130. The records at 130, 140 and 1000 match; the one exactly at the
    // cutoff counts.
    const QDateTime cutoff = FileRecord(FileRecord::Values{}).createdAt().addSecs(130);
    EXPECT_EQ(context().fetchCount(Records(Predicate::atOrAfter(FileRecord::modifiedAtAttribute, cutoff))), 3);
}

// A limited sort must judge objects by their current values: a pending change can move a
// saved object out of the first places, or into them.
TEST_F(ObjectStoreTest, LimitedSortsSeePendingChangesToTheSortKey)
{
    std::shared_ptr<FileRecord> first;
    for (const int size : {1, 2, 3, 4}) {
        auto record = makeRecord(QStringLiteral("/%1").arg(size), size);
        if (size == 1)
            first = record;
        context().insert(record);
    }
    context().save();
    // The row still says 1 while the object says 10, so the true order is 2, 3, 4, 10. A limit
    // applied to the rows alone would put "/1" first going up and miss it going down.
    first->setByteSize(10);

    const struct
    {
        bool ascending;
        qint64 limit;
        QStringList expected;
    } cases[] = {
        {true, 1, {QStringLiteral("/2")}},
        {true, 3, {QStringLiteral("/2"), QStringLiteral("/3"), QStringLiteral("/4")}},
        {false, 1, {QStringLiteral("/1")}},
        {false, 2, {QStringLiteral("/1"), QStringLiteral("/4")}},
    };
    for (const auto &c : cases) {
        const SortDescriptor bySize = c.ascending ? SortDescriptor::forward(FileRecord::byteSizeAttribute)
                                                  : SortDescriptor::reverse(FileRecord::byteSizeAttribute);
        EXPECT_EQ(paths(context().fetch(Records({}, {bySize}, c.limit))), c.expected)
            << "ascending " << c.ascending << ", limit " << c.limit;
    }
}

// A leading U+FEFF is an ordinary character of a name: it is read back, found, and sorted by
// the store as it is in memory.
TEST_F(ObjectStoreTest, TextsKeepALeadingByteOrderMark)
{
    const QString bom = QStringLiteral("\uFEFF");
    QStringList names{bom + QStringLiteral("b"), QStringLiteral("b"), bom + QStringLiteral("a"), QStringLiteral("a"),
                      bom};
    // The order in memory is the yardstick: the store's own sort after reopening is compared with
    // it at the end.
    std::sort(names.begin(), names.end(), StandardOrder::lessThan);
    // Stored against the expected order, so that ties the store cannot tell apart come out
    // reversed.
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        auto record = makeRecord(QStringLiteral("/d/") + *it);
        record->setDisplayName(*it);
        record->setOcrText(*it);
        context().insert(record);
    }
    context().save();
    reopen();

    // The path without the mark, "/d/a", is stored as well, so exactly one result shows that the
    // store keeps the two apart.
    const auto found = context().fetch(Records(
        Predicate::equal(FileRecord::normalizedPathAttribute, QStringLiteral("/d/") + bom + QStringLiteral("a"))));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0]->displayName(), bom + QStringLiteral("a"));
    EXPECT_EQ(found[0]->ocrText(), bom + QStringLiteral("a"));
    EXPECT_EQ(found[0]->normalizedPath(), QStringLiteral("/d/") + bom + QStringLiteral("a"));

    QStringList order;
    for (const auto &r :
         context().fetch(Records({},
                                 {SortDescriptor::forward(FileRecord::displayNameAttribute,
                                                          SortDescriptor::Comparator::localizedStandard)})))
        order.append(r->displayName());
    EXPECT_EQ(order, names);
}

TEST_F(ObjectStoreTest, AttributeWritesAreAnnouncedOncePerTurn)
{
    auto record = makeRecord(QStringLiteral("/a"));
    context().insert(record);
    context().save();
    // Made after the save, with the record already stored, so the spy watches the three writes
    // below.
    QSignalSpy spy(&context(), &ModelContext::modelsChanged);
    const quint64 before = record->revision();
    record->setByteSize(11);
    record->setByteSize(11); // same value: not a change
    record->setDisplayName(QStringLiteral("b"));
    // The size goes from 10 to 11 and the name from "a" to "b", which makes two steps; the
    // repeated 11 makes none.
    EXPECT_EQ(record->revision(), before + 2);
    // The announcement comes from the event loop and not from the setters, which is how several
    // writes in one turn become one signal naming the record once.
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].value<QSet<QUuid>>(), QSet<QUuid>{record->id()});
}

// Removing an object that was never saved cancels the insert: there is no row to delete, so the
// context has nothing left to save.
TEST_F(ObjectStoreTest, DeletingAPendingInsertForgetsIt)
{
    auto record = makeRecord(QStringLiteral("/a"));
    context().insert(record);
    context().remove(record);
    EXPECT_FALSE(context().hasChanges());
    context().save();
    EXPECT_EQ(context().fetchCount(Records()), 0);
}

// A store may hold values this code does not know. Reading them must give usable defaults rather
// than fail, so one odd row does not cost the rest of the library.
TEST_F(ObjectStoreTest, UnknownStoredCaseNamesReadAsDefaults)
{
    auto root = std::make_shared<FolderRoot>(QByteArray(), QStringLiteral("r"), QStringLiteral("/r"));
    auto record = makeRecord(QStringLiteral("/r/a"));
    context().insert(root);
    context().insert(record);
    context().save();
    const QUuid rootID = root->id(), recordID = record->id();
    root.reset();
    record.reset();
    {
        SqliteDatabase other(opened.container->path());
        // SQLite's ordinary tables accept text in a number column when it cannot be converted, so
        // 'many' and 'yesterday' really are stored and read back as 0. The NULL flag reads as
        // false, and the unknown names read as documents and available.
        other.execute(QStringLiteral("UPDATE FileRecord SET categoryRaw = 'Images', availabilityRaw = 'gone', "
                                     "byteSize = 'many', modifiedAt = 'yesterday', isScreenshot = NULL"));
        other.execute(QStringLiteral("UPDATE FolderRoot SET accessStateRaw = 'broken'"));
    }
    reopen();
    auto r = context().fetch(Records(Predicate::equal(FileRecord::idAttribute, recordID)));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0]->category(), FileCategory::documents);
    EXPECT_EQ(r[0]->availability(), AvailabilityState::available);
    EXPECT_EQ(r[0]->byteSize(), 0);
    EXPECT_EQ(r[0]->modifiedAtSeconds(), 0.0);
    EXPECT_FALSE(r[0]->isScreenshot());
    auto roots = context().fetch(FetchDescriptor<FolderRoot>(Predicate::equal(FolderRoot::idAttribute, rootID)));
    ASSERT_EQ(roots.size(), 1);
    EXPECT_EQ(roots[0]->accessState(), AccessState::available);
}

// Files that are not our store, or a data folder we cannot use, give the in-memory store and
// the start-up warning, and the file on disk is left exactly as it was.
TEST(LibraryContainerTest, FallsBackToMemoryAndLeavesForeignFilesAlone)
{
    TempHome home;
    const QString folder = home.dataHome() + QStringLiteral("/Kavvo");
    const QString file = folder + QStringLiteral("/library.sqlite");

    // An ASSERT in a lambda ends the lambda and not the test. The data folder is made when needed,
    // and the old content is cut away.
    const auto writeFile = [&](const QByteArray &bytes) {
        QDir().mkpath(folder);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // A file that cannot be opened reads as empty bytes.
    const auto readFile = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // Not a database at all.
    writeFile(QByteArray("this is a text file, not a store\n").repeated(200));
    const QByteArray text = readFile();
    auto opened = LibraryContainer::open(folder);
    ASSERT_TRUE(opened.container);
    EXPECT_TRUE(opened.container->isInMemory());
    EXPECT_EQ(opened.startupIssue, LibraryContainer::startupWarning());
    // The store in memory must work as the real one does for as long as it is open: it takes a
    // save and finds the record again.
    opened.container->mainContext().insert(makeRecord(QStringLiteral("/mem")));
    opened.container->mainContext().save();
    EXPECT_EQ(opened.container->mainContext().fetchCount(Records()), 1);
    // Closes the container before the bytes are compared, so a write made on closing would be
    // caught too.
    opened = {};
    EXPECT_EQ(readFile(), text);

    // Another application's database.
    QFile::remove(file);
    {
        // A valid SQLite file this time, so it opens as a database; what gives it away is that its
        // tables are not ours.
        SqliteDatabase other(file);
        other.execute(QStringLiteral("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me')"));
    }
    const QByteArray foreign = readFile();
    opened = LibraryContainer::open(folder);
    EXPECT_TRUE(opened.container->isInMemory());
    EXPECT_TRUE(opened.startupIssue.has_value());
    opened = {};
    EXPECT_EQ(readFile(), foreign);

    // A damaged header.
    QFile::remove(file);
    {
        auto good = LibraryContainer::open(folder);
        good.container->mainContext().insert(makeRecord(QStringLiteral("/kept")));
        good.container->mainContext().save();
    }
    QByteArray damaged = readFile();
    ASSERT_GT(damaged.size(), 100);
    // The first 16 bytes of a SQLite file are its format mark. With them overwritten the file no
    // longer counts as a database, though the pages behind them are whole.
    damaged.replace(0, 16, QByteArray(16, 'X'));
    writeFile(damaged);
    // No write-ahead log may be left beside the file, so that the opening has the damaged file
    // alone to go by.
    QFile::remove(file + QStringLiteral("-wal"));
    opened = LibraryContainer::open(folder);
    EXPECT_TRUE(opened.container->isInMemory());
    opened = {};
    EXPECT_EQ(readFile(), damaged);

    // The data folder cannot be made: a file stands in its place.
    QDir(folder).removeRecursively();
    writeFile(QByteArray());
    QDir(folder).removeRecursively();
    // A plain file under the folder's own name: neither the folder nor a database inside it can be
    // made, which must give the same warning as a bad file.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    opened = LibraryContainer::open(folder);
    ASSERT_TRUE(opened.container);
    EXPECT_TRUE(opened.container->isInMemory());
    EXPECT_EQ(opened.startupIssue, LibraryContainer::startupWarning());
}

// A store whose pages are damaged past its header is found out by the check that reads every
// page beside the opening. Nothing is written into it: a save made at once waits for the
// verdict and fails, closing copies no log into it, and when its tables must change the opening
// itself waits and fails, giving the memory store. The file keeps every byte.
TEST(LibraryContainerTest, ADamagedPageIsFoundAndTheFileIsNeverWritten)
{
    TempHome home;
    const QString folder = home.dataHome() + QStringLiteral("/Kavvo");
    const QString file = folder + QStringLiteral("/library.sqlite");
    // Builds a store, overwrites one page in its middle and returns the bytes as written, against
    // which the file is compared later. Leaving out a column makes the next opening change a
    // table; without that, it has nothing to write.
    const auto makeDamagedStore = [&](bool dropAColumn) {
        QDir(folder).removeRecursively();
        {
            auto good = LibraryContainer::open(folder);
            EXPECT_FALSE(good.container->isInMemory());
            // Enough rows to give the file more than ten pages, so that its middle page lies well
            // away from the header at the start.
            for (int i = 0; i < 2000; ++i)
                good.container->mainContext().insert(makeRecord(QStringLiteral("/home/u/folder/file %1.txt").arg(i)));
            good.container->mainContext().save();
        }
        if (dropAColumn) {
            SqliteDatabase db(file);
            db.execute(QStringLiteral(R"(ALTER TABLE "FileRecord" DROP COLUMN "downloadAgent")"));
        }
        // Closing must have moved the log into the main file; otherwise the damage would go into a
        // file that does not yet hold all the rows.
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const qsizetype pageSize = 4096;
        const qsizetype pages = bytes.size() / pageSize;
        EXPECT_GT(pages, 10);
        // A fixed seed gives the same garbage on every run.
        QRandomGenerator garbage(11);
        // Covers exactly one page, the middle one. With 100 pages of 4096 bytes, it would be the
        // bytes from 204800 up to but not including 208896.
        for (qsizetype i = (pages / 2) * pageSize; i < (pages / 2 + 1) * pageSize; ++i)
            bytes[i] = char(garbage.generate() & 0xFF);
        EXPECT_TRUE(f.seek(0));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return bytes;
    };
    const auto readFile = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // Its tables are as they should be: it opens, and its writes are refused.
    QByteArray damaged = makeDamagedStore(false);
    {
        auto opened = LibraryContainer::open(folder);
        ASSERT_TRUE(opened.container);
        // The header and the tables are in order, so the opening succeeds and does not fall back
        // to memory; the bad page is found by the check beside it.
        ASSERT_FALSE(opened.container->isInMemory());
        EXPECT_FALSE(opened.startupIssue.has_value());
        ModelContext &context = opened.container->mainContext();
        context.insert(makeRecord(QStringLiteral("/new")));
        EXPECT_THROW(context.save(), SqliteError);
        const StorePageCheck *check = opened.container->pageCheck();
        ASSERT_NE(check, nullptr);
        // Read after the failed save, which has waited for the verdict, so the result is known
        // here and needs no wait of its own.
        EXPECT_TRUE(check->damage().has_value());
        EXPECT_FALSE(check->passed());
        // A second try fails as the first did, and the new record stays pending in the context
        // instead of being lost without a word.
        EXPECT_THROW(context.save(), SqliteError);
        EXPECT_TRUE(context.hasChanges());
    }
    // A log file may be left behind, but only an empty one: nothing meant for the damaged store
    // may wait there for a later opening.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-wal")) && QFileInfo(file + QStringLiteral("-wal")).size() > 0);
    EXPECT_TRUE(readFile() == damaged);

    // A column must be added, which reads no row: the opening waits for the verdict, and fails.
    damaged = makeDamagedStore(true);
    auto opened = LibraryContainer::open(folder);
    ASSERT_TRUE(opened.container);
    EXPECT_TRUE(opened.container->isInMemory());
    EXPECT_EQ(opened.startupIssue, LibraryContainer::startupWarning());
    opened = {};
    EXPECT_TRUE(readFile() == damaged);
}

// A sound store is written as soon as the check passes; a save made before that waits for it.
TEST(LibraryContainerTest, ASaveRightAfterOpeningASoundStoreWaitsForTheCheckAndLands)
{
    TempHome home;
    const QString folder = home.dataHome() + QStringLiteral("/Kavvo");
    {
        auto first = LibraryContainer::open(folder);
        EXPECT_EQ(first.container->pageCheck(), nullptr); // a new file has nothing to check
        for (int i = 0; i < 500; ++i)
            first.container->mainContext().insert(makeRecord(QStringLiteral("/f%1").arg(i)));
        first.container->mainContext().save();
    }
    {
        auto opened = LibraryContainer::open(folder);
        ASSERT_FALSE(opened.container->isInMemory());
        opened.container->mainContext().insert(makeRecord(QStringLiteral("/late")));
        // Called straight after the opening, when the check may still be running; the save has to
        // wait for it rather than fail.
        EXPECT_NO_THROW(opened.container->mainContext().save());
        ASSERT_NE(opened.container->pageCheck(), nullptr);
        EXPECT_TRUE(opened.container->pageCheck()->passed());
        EXPECT_EQ(opened.container->pageCheck()->damage(), std::nullopt);
    }
    auto reopened = LibraryContainer::open(folder);
    // The 500 records of the first container and the late one, counted by a third container, so
    // they come from the file.
    EXPECT_EQ(reopened.container->mainContext().fetchCount(Records()), 501);
}

// Opening a healthy store only reads it: its file keeps its bytes and its modification time.
TEST(LibraryContainerTest, ReopeningAStoreWritesNothing)
{
    TempHome home;
    const QString folder = home.dataHome() + QStringLiteral("/Kavvo");
    const QString file = folder + QStringLiteral("/library.sqlite");
    {
        auto first = LibraryContainer::open(folder);
        first.container->mainContext().insert(makeRecord(QStringLiteral("/a")));
        first.container->mainContext().save();
    }
    // A time long past, so a write during the openings would move it to the present and show, even
    // one that put back the same bytes.
    const QDateTime past(QDate(2001, 2, 3), QTime(4, 5, 6), QTimeZone::utc());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
    }
    const auto readFile = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = readFile();

    // Done twice, so that anything the first opening or closing left behind would meet the second.
    // The container is closed at the end of each round.
    for (int i = 0; i < 2; ++i) {
        auto opened = LibraryContainer::open(folder);
        ASSERT_FALSE(opened.container->isInMemory());
        EXPECT_EQ(opened.container->mainContext().fetchCount(Records()), 1);
    }
    EXPECT_TRUE(readFile() == before);
    EXPECT_EQ(QFileInfo(file).lastModified(), past);
}

// A column's text compared in place answers as reading it out would, for every kind of text,
// NULL among them (read out as an empty text).
TEST(SqliteStatementText, ComparedInPlaceAsReadOut)
{
    SqliteDatabase db(QStringLiteral(":memory:"));
    const QString bom = QStringLiteral("\uFEFF");
    // Holds pairs that are easily confused: with and without a trailing space, accents as one
    // character or as letter and mark, and with and without a leading U+FEFF. QString compares
    // code units, so each pair counts as different.
    const QStringList texts{QString(),
                            QStringLiteral("report.pdf"),
                            QStringLiteral("report.pdf "),
                            QStringLiteral("r\u00E9sum\u00E9.pdf"),
                            QStringLiteral("re\u0301sume\u0301.pdf"),
                            QStringLiteral("\U0001F4C4 notes"),
                            bom + QStringLiteral("notes"),
                            QStringLiteral("notes")};
    // Column 0 is NULL and columns 1 to 7 hold the texts of the same index, since parameters count
    // from 1; column 8 is an empty text that is not NULL. The null QString at index 0 is not
    // bound.
    SqliteStatement select = db.prepare(QStringLiteral("SELECT NULL, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ''"));
    for (qsizetype i = 1; i < texts.size(); ++i)
        select.bind(int(i), texts[i]);
    ASSERT_TRUE(select.step());
    for (int column = 0; column < select.columnCount(); ++column) {
        for (const QString &text : texts) {
            SCOPED_TRACE(QStringLiteral("column %1, text \"%2\"").arg(column).arg(text).toStdString());
            // The text read out is the yardstick: all 9 columns are compared with all 8 texts, so
            // wrong matches are caught as well as missed ones.
            EXPECT_EQ(select.textEquals(column, text), select.text(column) == text);
        }
    }
    EXPECT_TRUE(select.textEquals(0, QString())) << "NULL reads out as an empty text";
    EXPECT_TRUE(select.textEquals(6, bom + QStringLiteral("notes")));
    EXPECT_FALSE(select.textEquals(6, QStringLiteral("notes"))) << "the leading mark is part of the text";
}
