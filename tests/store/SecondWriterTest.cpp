// A second connection writing the store beside the main context: one write transaction per piece
// of work, one commit log for both, and what it wrote taken in by the main context.
#include "domain/FileRecord.h"
#include "library/catalog/LibraryContainer.h"
#include "store/ModelChangeListener.h"
#include "store/StoreWriterConnection.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

std::shared_ptr<FileRecord> makeRecord(const QString &path, qint64 size = 10)
{
    FileRecord::Values v;
    v.normalizedPath = path;
    v.displayName = path.section(u'/', -1);
    v.byteSize = size;
    return std::make_shared<FileRecord>(v);
}

// Notes what a listener is told, as the catalogue would follow it.
struct Followed : ModelChangeListener
{
    void modelTouched(const std::shared_ptr<PersistentModel> &model) override { touched.append(model->id()); }
    void modelRemoved(const QUuid &id) override { removed.append(id); }
    void modelSaved(const PersistentModel &model) override
    {
        saved.append(model.id());
        sizes.insert(model.id(), static_cast<const FileRecord &>(model).byteSize());
    }
    QList<QUuid> touched, removed, saved;
    QHash<QUuid, qint64> sizes;
};

class SecondWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/Kavvo"));
        ASSERT_TRUE(opened.container->acceptsOtherWriters());
        writer = std::make_unique<StoreWriterConnection>(opened.container->path(), main().commitLog());
        main().addListener(FileRecord::modelSchema(), &followed);
    }
    void TearDown() override { main().removeListener(FileRecord::modelSchema(), &followed); }

    ModelContext &main() { return opened.container->mainContext(); }
    ModelContext &second() { return writer->context(); }

    // Writes `work` on the second connection and hands the records it wrote to the main context.
    ModelContext::WrittenRows writeSecond(const std::function<void()> &work)
    {
        return second().writeTogether(work, {&FileRecord::modelSchema()}).first();
    }

    std::shared_ptr<FileRecord> stored(ModelContext &context, const QUuid &id)
    {
        const auto found = context.objects<FileRecord>({id});
        return found.isEmpty() ? nullptr : found.first();
    }

    TempHome home;
    LibraryContainer opened;
    std::unique_ptr<StoreWriterConnection> writer;
    Followed followed;
};

} // namespace

TEST_F(SecondWriterTest, TheMainContextTakesInWhatTheOtherConnectionWrote)
{
    auto kept = makeRecord(QStringLiteral("/a/kept"));
    auto busy = makeRecord(QStringLiteral("/a/busy"));
    main().insert(kept);
    main().insert(busy);
    main().save();
    followed = {};

    // The second connection changes both saved records and adds one.
    auto added = makeRecord(QStringLiteral("/a/added"), 7);
    const ModelContext::WrittenRows rows = writeSecond([&] {
        second().objects<FileRecord>({kept->id()}).first()->setByteSize(20);
        second().objects<FileRecord>({busy->id()}).first()->setByteSize(30);
        second().insert(added);
        second().save();
    });
    EXPECT_EQ(rows.ids.size(), 3);
    // Meanwhile the main context changed one of them itself.
    busy->setDisplayName(QStringLiteral("renamed"));
    followed = {};

    QSignalSpy changed(&main(), &ModelContext::modelsChanged);
    main().adoptWritten<FileRecord>(rows);
    EXPECT_EQ(kept->byteSize(), 20);          // a live object takes the values
    EXPECT_EQ(busy->byteSize(), 10);          // one with pending work keeps its own
    EXPECT_EQ(QSet<QUuid>(followed.saved.begin(), followed.saved.end()), (QSet<QUuid>{kept->id(), added->id()}));
    EXPECT_EQ(followed.touched, followed.saved);
    EXPECT_EQ(followed.sizes.value(added->id()), 7);
    QCoreApplication::processEvents();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(changed.first().first().value<QSet<QUuid>>().contains(kept->id()));
    // The record the main context did not hold is read as the other connection wrote it.
    EXPECT_EQ(stored(main(), added->id())->byteSize(), 7);
}

TEST_F(SecondWriterTest, ARecordDeletedBeforeItIsTakenInIsNotBroughtBack)
{
    auto record = makeRecord(QStringLiteral("/a/file"));
    main().insert(record);
    main().save();
    const QUuid id = record->id();
    record.reset();

    const ModelContext::WrittenRows rows =
        writeSecond([&] { second().objects<FileRecord>({id}).first()->setByteSize(99); second().save(); });
    main().removeByID(FileRecord::modelSchema(), {id});
    main().save();
    followed = {};
    main().adoptWritten<FileRecord>(rows);
    EXPECT_TRUE(followed.saved.isEmpty());
    EXPECT_EQ(stored(main(), id), nullptr);

    // With saves enough since that the log no longer reaches back, the store is asked instead.
    auto other = makeRecord(QStringLiteral("/a/other"));
    const ModelContext::WrittenRows late = writeSecond([&] { second().insert(other); second().save(); });
    for (int i = 0; i < int(ModelCommitLog::kLength) + 1; ++i) {
        main().insert(makeRecord(QStringLiteral("/b/%1").arg(i)));
        main().save();
    }
    followed = {};
    main().adoptWritten<FileRecord>(late);
    EXPECT_EQ(followed.saved, QList<QUuid>{other->id()});
}

// Taking in what the other connection wrote never waits for a commit under way on a third one
// (which can take a while on a busy disk): the GUI thread goes on meanwhile.
TEST_F(SecondWriterTest, TakingInDoesNotWaitForACommitUnderWay)
{
    auto record = makeRecord(QStringLiteral("/a/file"));
    const ModelContext::WrittenRows rows = writeSecond([&] { second().insert(record); second().save(); });
    // A commit begins elsewhere and lasts until the taking in is over, or ten seconds at most.
    std::promise<void> begun;
    std::promise<void> over;
    std::thread committing([log = main().commitLog(), &begun, future = over.get_future()] {
        const std::unique_lock held = log->hold();
        begun.set_value();
        future.wait_for(std::chrono::seconds(10));
    });
    begun.get_future().wait();
    QElapsedTimer timer;
    timer.start();
    main().adoptWritten<FileRecord>(rows);
    const qint64 waited = timer.elapsed();
    over.set_value();
    committing.join();
    EXPECT_LT(waited, 5000);
    EXPECT_EQ(followed.saved, QList<QUuid>{record->id()});
}

TEST_F(SecondWriterTest, BothConnectionsCountTheirSavesInOneLog)
{
    auto record = makeRecord(QStringLiteral("/a/file"));
    main().insert(record);
    main().save();
    const qint64 before = main().commitCounter()->load();
    EXPECT_TRUE(second().untouchedSince(before, {record->id()}));
    writeSecond([&] { second().objects<FileRecord>({record->id()}).first()->setByteSize(5); second().save(); });
    EXPECT_EQ(main().commitCounter()->load(), before + 1);
    EXPECT_FALSE(main().untouchedSince(before, {record->id()}));
    record->setByteSize(6);
    main().save();
    EXPECT_FALSE(second().untouchedSince(before + 1, {record->id()}));
}

// What the work reads is what it writes over: the main connection cannot write in between, and
// work that fails leaves the store as it was.
TEST_F(SecondWriterTest, WorkIsOneTransactionThatFailsWhole)
{
    auto record = makeRecord(QStringLiteral("/a/file"));
    main().insert(record);
    main().save();
    const qint64 before = main().commitCounter()->load();

    auto added = makeRecord(QStringLiteral("/a/added"));
    EXPECT_THROW(writeSecond([&] {
        second().insert(added);
        second().save();
        // The main connection waits for the write lock, and gives up after its timeout.
        record->setByteSize(1);
        EXPECT_ANY_THROW(main().save());
        throw std::runtime_error("the work failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(stored(main(), added->id()), nullptr);
    // The failed work is counted (the main connection's attempt wrote nothing), and what it wrote
    // is not known to readers of the log.
    EXPECT_EQ(main().commitCounter()->load(), before + 1);
    EXPECT_FALSE(main().untouchedSince(before, {QUuid::createUuid()}));
    main().save(); // the main context's own change is still pending, and saved now
    EXPECT_EQ(stored(second(), record->id())->byteSize(), 1);
}

// What is handed on is what the last save wrote: an object saved by work that failed and changed
// before the next work goes over with its new values.
TEST_F(SecondWriterTest, TheRowsHandedOnAreThoseTheLastSaveWrote)
{
    auto added = makeRecord(QStringLiteral("/a/added"), 7);
    EXPECT_THROW(writeSecond([&] {
        second().insert(added);
        second().save();
        throw std::runtime_error("the work failed");
    }),
                 std::runtime_error);
    added->setByteSize(8);
    const ModelContext::WrittenRows rows = writeSecond([&] { second().save(); });
    ASSERT_EQ(rows.ids, QList<QUuid>{added->id()});
    main().adoptWritten<FileRecord>(rows);
    EXPECT_EQ(followed.sizes.value(added->id()), 8);
    EXPECT_EQ(stored(main(), added->id())->byteSize(), 8);
}
