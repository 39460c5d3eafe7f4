// Rescans that find files as they were write nothing, not even a save: neither records nor the
// memberships' seen generation. What changed, appeared or went is still written and swept.

#include "FileRepositoryFixture.h"
#include "RepositoryStore.h"

#include "domain/StoredFileLookup.h"
#include "store/SqliteDatabase.h"
#include "store/SqliteStatement.h"

#include <QCoro/QCoroTask>

using namespace repositorytest;

namespace {

const QUuid kRootID = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-000000000001}"));
const QUuid kNestedID = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-000000000002}"));
const QUuid kOtherID = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-000000000003}"));

// Every row written to records and memberships, by any connection, as "<what> <path>".
class WriteLog
{
public:
    explicit WriteLog(const QString &storePath) : m_db(storePath)
    {
        m_db.execute(QStringLiteral("CREATE TABLE Written (entry TEXT)"));
        const char *events[] = {"INSERT", "UPDATE", "DELETE"};
        for (const char *event : events) {
            const QString row = QLatin1String(event) == QLatin1String("DELETE") ? QStringLiteral("old") : QStringLiteral("new");
            m_db.execute(QStringLiteral("CREATE TRIGGER record_%1 AFTER %1 ON FileRecord BEGIN INSERT INTO Written "
                                        "VALUES ('record %1 ' || %2.normalizedPath); END")
                             .arg(QLatin1String(event), row));
            m_db.execute(QStringLiteral("CREATE TRIGGER membership_%1 AFTER %1 ON RootMembership BEGIN INSERT INTO "
                                        "Written VALUES ('membership %1 ' || %2.relativePath); END")
                             .arg(QLatin1String(event), row));
        }
        m_version = commitsByOthers();
    }

    // The rows written since the last call, sorted.
    QStringList take()
    {
        QStringList written;
        SqliteStatement entries = m_db.prepare(QStringLiteral("SELECT entry FROM Written"));
        while (entries.step())
            written.append(entries.text(0));
        entries.reset();
        m_db.execute(QStringLiteral("DELETE FROM Written"));
        written.sort();
        return written;
    }

    // Whether any other connection committed since the last call.
    bool committed()
    {
        const qint64 version = commitsByOthers();
        return std::exchange(m_version, version) != version;
    }

private:
    qint64 commitsByOthers() { return m_db.queryInt(QStringLiteral("PRAGMA data_version")); }

    SqliteDatabase m_db;
    qint64 m_version = 0;
};

// How a scan's batches reach the store.
enum class Way { atOnce, lookedUp, lookedUpAside };

const char *nameOf(Way way)
{
    switch (way) {
    case Way::atOnce:
        return "at once, without a lookup";
    case Way::lookedUp:
        return "looked up beside the walk";
    case Way::lookedUpAside:
        return "looked up, and written aside";
    }
    return "";
}

IndexedFile fileIn(const QString &root, const QString &relative, qint64 size = 100)
{
    IndexedFile f = scanned(root + u'/' + relative, root);
    f.byteSize = size;
    return f;
}

// One scan of a root: its batches, the last complete, each counting the files before it; then
// the reconcile. What the index was handed, the rows the batches and the reconcile wrote (when
// logged), and the records the reconcile deleted.
struct Scanned
{
    QList<FileRepository::Searchable> handed;
    QStringList batchesWrote;
    QStringList sweepWrote;
    QList<QUuid> deleted;
};

Scanned scan(Store &store, const QUuid &rootID, qint64 generation, const QList<QList<IndexedFile>> &batches, Way way,
             WriteLog *log = nullptr)
{
    Scanned result;
    qint64 seen = 0;
    for (qsizetype b = 0; b < batches.size(); ++b) {
        IndexBatch one = batch(rootID, generation, batches[b], b == batches.size() - 1);
        seen += batches[b].size();
        one.totalSeen = seen;
        if (way != Way::atOnce) {
            if (const auto lookup = store.repository->storedFileLookup(rootID))
                one.unchanged = lookup->lookUp(rootID, one.files);
        }
        result.handed += way == Way::lookedUpAside ? QCoro::waitFor(store.repository->upsertSearchableAside(one))
                                                   : store.repository->upsertSearchable(one);
    }
    if (log)
        result.batchesWrote = log->take();
    result.deleted = way == Way::lookedUpAside ? QCoro::waitFor(store.repository->reconcileAside(rootID, generation))
                                               : store.repository->reconcile(rootID, generation);
    if (log)
        result.sweepWrote = log->take();
    return result;
}

QList<QList<IndexedFile>> inBatches(const QList<IndexedFile> &files)
{
    QList<QList<IndexedFile>> batches;
    for (qsizetype i = 0; i < files.size(); i += 150)
        batches.append(files.mid(i, 150));
    return batches;
}

class FileRepositoryUnchangedRescanTest : public ::testing::Test
{
protected:
    PinnedLocale locale;
    TempHome home;
};

} // namespace

// An unchanged folder is rescanned without a write; a rescan that changes a file in size alone,
// another in its time alone, adds one and misses one writes those and leaves the batch of files
// as they were unwritten; the reconcile deletes exactly the file that went. Each way a batch can
// reach the store ends the same.
TEST_F(FileRepositoryUnchangedRescanTest, AnUnchangedFileCostsNoWriteAndChangesAreWrittenAsBefore)
{
    const QString root = QStringLiteral("/r");
    QList<IndexedFile> files;
    for (int i = 0; i < 320; ++i)
        files.append(fileIn(root, QStringLiteral("%1/f%2.txt").arg(i < 160 ? "a" : "b").arg(i)));
    std::optional<std::pair<std::multiset<Store::RecordRow>, std::multiset<Store::MembershipRow>>> first;
    int number = 0;
    for (const Way way : {Way::atOnce, Way::lookedUp, Way::lookedUpAside}) {
        SCOPED_TRACE(nameOf(way));
        Store store(home.dataHome() + QStringLiteral("/%1").arg(++number));
        store.addRoot(kRootID, root);
        scan(store, kRootID, 1, inBatches(files), way);
        WriteLog log(store.opened.container->path());

        const Scanned unchanged = scan(store, kRootID, 2, inBatches(files), way, &log);
        EXPECT_EQ(unchanged.batchesWrote, QStringList());
        EXPECT_EQ(unchanged.sweepWrote, QStringList());
        EXPECT_FALSE(log.committed()) << "nothing saved";
        EXPECT_TRUE(unchanged.deleted.isEmpty());
        ASSERT_EQ(unchanged.handed.size(), files.size());
        EXPECT_TRUE(std::all_of(unchanged.handed.cbegin(), unchanged.handed.cend(),
                                [](const auto &file) { return file.unchanged; }));

        // Batches of 150, 150 and 20: the first and the last as they were; in the second one
        // file grew, one was touched (the same size, a later time) and one is new; the last file
        // of the folder went.
        QList<IndexedFile> changed = files.mid(0, files.size() - 1);
        changed[200].byteSize = 4242;
        changed[201].modifiedAt = changed[201].modifiedAt.addSecs(1);
        changed.insert(210, fileIn(root, QStringLiteral("b/new.txt")));
        const Scanned rescan = scan(store, kRootID, 3, inBatches(changed), way, &log);
        QStringList records = rescan.batchesWrote.filter(QStringLiteral("record "));
        records.removeDuplicates();
        EXPECT_EQ(records, (QStringList{"record INSERT /r/b/new.txt", "record UPDATE /r/b/f200.txt",
                                        "record UPDATE /r/b/f201.txt"}));
        EXPECT_EQ(rescan.batchesWrote.filter(QStringLiteral("membership INSERT")),
                  QStringList{"membership INSERT b/new.txt"});
        // The batches as they were wrote nothing; the one that wrote took its memberships' seen
        // generation along.
        for (const qsizetype i : {qsizetype(0), qsizetype(149), qsizetype(300), qsizetype(319)}) {
            const QString suffix = u' ' + changed[i].relativePath;
            EXPECT_TRUE(std::none_of(rescan.batchesWrote.cbegin(), rescan.batchesWrote.cend(),
                                     [&](const QString &entry) { return entry.endsWith(suffix); }))
                << changed[i].relativePath.toStdString();
        }
        EXPECT_TRUE(rescan.batchesWrote.contains(QStringLiteral("membership UPDATE a/f150.txt")));
        EXPECT_EQ(rescan.sweepWrote.filter(QStringLiteral("DELETE")),
                  (QStringList{"membership DELETE b/f319.txt", "record DELETE /r/b/f319.txt"}));
        ASSERT_EQ(rescan.deleted.size(), 1);
        ASSERT_EQ(rescan.handed.size(), changed.size());
        for (qsizetype i = 0; i < rescan.handed.size(); ++i) {
            const bool isChanged = i == 200 || i == 201 || i == 210;
            EXPECT_EQ(rescan.handed[i].unchanged, !isChanged) << i;
        }

        // The store holds the same in every way, read again from the file, and a rescan of what
        // it holds now writes nothing again.
        store.repository.reset();
        store.opened = {};
        store.opened = LibraryContainer::open(home.dataHome() + QStringLiteral("/%1").arg(number));
        store.repository = std::make_unique<FileRepository>(*store.opened.container);
        const auto contents = store.contents();
        EXPECT_EQ(contents.first.size(), changed.size());
        EXPECT_EQ(contents.second.size(), changed.size());
        if (first)
            EXPECT_EQ(contents, *first);
        else
            first = contents;
        log.committed();
        const Scanned again = scan(store, kRootID, 4, inBatches(changed), way, &log);
        EXPECT_TRUE(again.deleted.isEmpty());
        EXPECT_EQ(again.batchesWrote + again.sweepWrote, QStringList());
        EXPECT_FALSE(log.committed());
    }
}

// Two roots that share a folder (one inside the other) and a third: files found as they were
// write nothing in either root; a file moved from one root into the shared folder leaves the
// first and joins both others; a file gone from the shared folder keeps its record until the
// last root that held it has swept.
TEST_F(FileRepositoryUnchangedRescanTest, RootsSharingAFolderAndAFileMovedBetweenRoots)
{
    Store store(home.dataHome() + QStringLiteral("/shared"));
    store.addRoot(kRootID, QStringLiteral("/r"));
    store.addRoot(kNestedID, QStringLiteral("/r/n"));
    store.addRoot(kOtherID, QStringLiteral("/o"));
    const IndexedFile x = fileIn(QStringLiteral("/r"), QStringLiteral("x.txt"));
    const IndexedFile y = fileIn(QStringLiteral("/r"), QStringLiteral("n/y.txt"));
    const IndexedFile yNested = fileIn(QStringLiteral("/r/n"), QStringLiteral("y.txt"));
    const IndexedFile m = fileIn(QStringLiteral("/o"), QStringLiteral("m.txt"));
    const IndexedFile mMoved = fileIn(QStringLiteral("/r"), QStringLiteral("n/m.txt"));
    const IndexedFile mMovedNested = fileIn(QStringLiteral("/r/n"), QStringLiteral("m.txt"));
    const Way way = Way::lookedUp;
    scan(store, kRootID, 1, {{x, y}}, way);
    scan(store, kNestedID, 1, {{yNested}}, way);
    scan(store, kOtherID, 1, {{m}}, way);
    WriteLog log(store.opened.container->path());

    for (const auto &[rootID, files] : {std::pair{kRootID, QList<IndexedFile>{x, y}},
                                        std::pair{kNestedID, QList<IndexedFile>{yNested}},
                                        std::pair{kOtherID, QList<IndexedFile>{m}}}) {
        const Scanned again = scan(store, rootID, 2, {files}, way, &log);
        EXPECT_EQ(again.batchesWrote + again.sweepWrote, QStringList());
        EXPECT_TRUE(again.deleted.isEmpty());
    }
    EXPECT_FALSE(log.committed());

    // m.txt moves from /o into the shared folder.
    const Scanned leftOther = scan(store, kOtherID, 3, {{}}, way, &log);
    ASSERT_EQ(leftOther.deleted.size(), 1);
    const Scanned intoRoot = scan(store, kRootID, 3, {{x, y, mMoved}}, way, &log);
    EXPECT_TRUE(intoRoot.deleted.isEmpty());
    EXPECT_NE(intoRoot.handed[2].id, leftOther.deleted[0]) << "a new record at the new place";
    const Scanned intoNested = scan(store, kNestedID, 3, {{yNested, mMovedNested}}, way, &log);
    EXPECT_TRUE(intoNested.deleted.isEmpty());
    EXPECT_EQ(intoNested.handed[1].id, intoRoot.handed[2].id) << "one record in both roots";
    EXPECT_TRUE(intoNested.batchesWrote.contains(QStringLiteral("membership INSERT m.txt")));
    EXPECT_TRUE(intoNested.batchesWrote.filter(QStringLiteral("record ")).isEmpty());

    // y.txt goes: the outer root's sweep keeps its record, which the nested root still holds.
    const Scanned outerSwept = scan(store, kRootID, 4, {{x, mMoved}}, way, &log);
    EXPECT_EQ(outerSwept.batchesWrote, QStringList());
    EXPECT_TRUE(outerSwept.deleted.isEmpty());
    EXPECT_TRUE(outerSwept.sweepWrote.contains(QStringLiteral("membership DELETE n/y.txt")));
    const Scanned nestedSwept = scan(store, kNestedID, 4, {{mMovedNested}}, way, &log);
    EXPECT_EQ(nestedSwept.batchesWrote, QStringList());
    EXPECT_EQ(nestedSwept.deleted, QList<QUuid>{intoRoot.handed[1].id});
    EXPECT_EQ(sortedPaths(store.repository->allAvailableFiles()),
              (std::vector<std::string>{"/r/n/m.txt", "/r/x.txt"}));
}

// A reconcile that cannot know what its scan saw unwritten deletes nothing, and the next whole
// scan sweeps: when a newer scan of the root has begun, or when the scan's first batches never
// reached this repository.
TEST_F(FileRepositoryUnchangedRescanTest, ASweepThatCannotKnowWhatItsScanSawDeletesNothing)
{
    const QString root = QStringLiteral("/r");
    const IndexedFile a = fileIn(root, QStringLiteral("a.txt")), b = fileIn(root, QStringLiteral("b.txt")),
                      gone = fileIn(root, QStringLiteral("gone.txt"));
    Store store(home.dataHome() + QStringLiteral("/unknown"));
    store.addRoot(kRootID, root);
    scan(store, kRootID, 1, {{a, b, gone}}, Way::lookedUp);

    // Generation 2 saw a and b, unwritten; generation 3 began before its sweep.
    store.repository->upsertSearchable(batch(kRootID, 2, {a, b}));
    store.repository->upsertSearchable(batch(kRootID, 3, {a}, false));
    EXPECT_TRUE(store.repository->reconcile(kRootID, 2).isEmpty());
    EXPECT_TRUE(QCoro::waitFor(store.repository->reconcileAside(kRootID, 2)).isEmpty());

    // Generation 4 reaches this repository from its second batch on.
    IndexBatch later = batch(kRootID, 4, {b});
    later.totalSeen = 2;
    store.repository->upsertSearchable(later);
    EXPECT_TRUE(store.repository->reconcile(kRootID, 4).isEmpty());
    EXPECT_EQ(store.repository->allAvailableFiles().size(), 3);

    // The next whole scan sweeps.
    EXPECT_EQ(scan(store, kRootID, 5, {{a}, {b}}, Way::lookedUp).deleted.size(), 1);
    EXPECT_EQ(sortedPaths(store.repository->allAvailableFiles()), (std::vector<std::string>{"/r/a.txt", "/r/b.txt"}));
}
