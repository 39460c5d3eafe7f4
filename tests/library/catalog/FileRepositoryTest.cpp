// Roots, records, batch upsert, reconcile and availability on a real store.

#include "FileRepositoryFixture.h"

#include "store/SqliteDatabase.h"
#include "store/SqliteError.h"

using namespace repositorytest;

namespace {

using FileRepositoryTest = RepositoryTest;

// What listeners of one type learn: ids removed, and ids saved with the availability they had.
class RecordingListener : public ModelChangeListener
{
public:
    void modelTouched(const std::shared_ptr<PersistentModel> &) override { }
    void modelRemoved(const QUuid &id) override { removed.insert(id); }
    void modelSaved(const PersistentModel &model) override
    {
        // The listener serves records and memberships alike. A membership has no availability, so
        // a fixed value fills the hash and only its key means anything.
        if (const auto *record = dynamic_cast<const FileRecord *>(&model))
            saved.insert(model.id(), record->availability());
        else
            saved.insert(model.id(), AvailabilityState::available);
    }

    // Both containers hold one entry per id, so their sizes count distinct objects and not calls.
    QSet<QUuid> removed;
    QHash<QUuid, AvailabilityState> saved;
};

} // namespace

TEST_F(FileRepositoryTest, RootsAreListedInStandardOrderAndSavedWhenInserted)
{
    // Inserted out of order on purpose. Plain character order would give "Folder 10", "Folder 2",
    // "apple"; the expected list needs an order that ignores case and compares 10 and 2 as
    // numbers.
    const auto ten = addRoot(QStringLiteral("/r/Folder 10"));
    const auto two = addRoot(QStringLiteral("/r/Folder 2"));
    const auto apple = addRoot(QStringLiteral("/r/apple"));
    const QUuid twoID = two->id();

    reopen();
    QStringList order;
    for (const auto &root : repository->allRoots())
        order.append(root->displayName());
    EXPECT_EQ(order, (QStringList{QStringLiteral("apple"), QStringLiteral("Folder 2"), QStringLiteral("Folder 10")}));
    ASSERT_TRUE(repository->root(twoID));
    EXPECT_EQ(repository->root(twoID)->lastKnownPath(), QStringLiteral("/r/Folder 2"));
    // An unknown id gives a null pointer, for roots and files alike, and does not throw.
    EXPECT_EQ(repository->root(QUuid::createUuid()), nullptr);
    EXPECT_EQ(repository->file(QUuid::createUuid()), nullptr);
}

// The same file seen through two roots is one record with one membership per root; a rescan
// rewrites the scanned fields and keeps the id and the recognised text.
TEST_F(FileRepositoryTest, TwoRootsThatContainTheSameFileGiveOneRecordAndTwoMemberships)
{
    const auto outer = addRoot(QStringLiteral("/home/u"));
    const auto inner = addRoot(QStringLiteral("/home/u/Downloads"));
    IndexedFile file = scanned(QStringLiteral("/home/u/Downloads/report.pdf"), QStringLiteral("/home/u"));
    // These three optional values are set only in the first scan. The second scan leaves them
    // empty, which must clear them in the record.
    file.downloadSource = QStringLiteral("example.com");
    file.downloadAgent = QStringLiteral("Firefox");
    file.lastUsedAt = utc(2024, 2, 1);
    const auto first = repository->upsert(batch(outer->id(), 1, {file}));
    ASSERT_EQ(first.size(), 1);
    const QUuid id = first[0]->id();
    first[0]->setOcrText(QStringLiteral("recognised"));
    repository->save();

    // The same absolute path seen from the inner root: the path finds the existing record, while
    // the relative path becomes "report.pdf" for the new membership.
    IndexedFile again = scanned(file.path, QStringLiteral("/home/u/Downloads"));
    again.byteSize = 2048;
    again.category = FileCategory::images;
    again.availability = AvailabilityState::cloudOnly;
    again.isScreenshot = true;
    // Generation 7 belongs to the inner root's own counter. The record takes it although the outer
    // root last wrote 1, since a record carries the generation of whichever scan wrote it last.
    const auto second = repository->upsert(batch(inner->id(), 7, {again}));
    ASSERT_EQ(second.size(), 1);
    // Compares pointers: the upsert returns the very object the first call gave, not a second one
    // for the same row.
    EXPECT_EQ(second[0].get(), first[0].get());

    reopen();
    const auto records = context().fetch(FetchDescriptor<FileRecord>());
    ASSERT_EQ(records.size(), 1);
    const FileRecord &record = *records[0];
    EXPECT_EQ(record.id(), id);
    EXPECT_EQ(record.ocrText(), QStringLiteral("recognised"));
    EXPECT_EQ(record.byteSize(), 2048);
    EXPECT_EQ(record.category(), FileCategory::images);
    EXPECT_EQ(record.availability(), AvailabilityState::cloudOnly);
    EXPECT_TRUE(record.isScreenshot());
    EXPECT_EQ(record.lastSeenGeneration(), 7);
    // Absent values overwrite stored ones.
    EXPECT_EQ(record.downloadSource(), std::nullopt);
    EXPECT_EQ(record.downloadAgent(), std::nullopt);
    EXPECT_EQ(record.lastUsedAt(), std::nullopt);
    EXPECT_EQ(relativePaths(outer->id()), std::vector<std::string>{"Downloads/report.pdf"});
    EXPECT_EQ(relativePaths(inner->id()), std::vector<std::string>{"report.pdf"});
}

TEST_F(FileRepositoryTest, UpsertKeepsOneRecordPerPathAndKeepsExistingIdsAndText)
{
    const auto root = addRoot(QStringLiteral("/d"));
    const auto existing = repository->upsert(batch(root->id(), 1, {scanned(QStringLiteral("/d/old.txt"), "/d")}));
    const QUuid existingID = existing[0]->id();
    existing[0]->setOcrText(QStringLiteral("kept text"));
    repository->save();

    // Two entries of one batch share a path that is not stored yet. They must become a single
    // record, with the later entry winning: size 999 and relative path "second".
    IndexedFile firstCopy = scanned(QStringLiteral("/d/new.txt"), "/d");
    firstCopy.relativePath = QStringLiteral("first");
    IndexedFile secondCopy = firstCopy;
    secondCopy.relativePath = QStringLiteral("second");
    secondCopy.byteSize = 999;
    IndexedFile oldAgain = scanned(QStringLiteral("/d/old.txt"), "/d");
    // The result follows the input entry by entry, duplicates included. Four entries give two
    // records, at positions 0 and 2 and at 1 and 3.
    const auto result = repository->upsert(batch(root->id(), 2, {firstCopy, oldAgain, secondCopy, oldAgain}));
    ASSERT_EQ(result.size(), 4);
    EXPECT_EQ(result[0].get(), result[2].get());
    EXPECT_EQ(result[1].get(), result[3].get());
    EXPECT_EQ(result[1]->id(), existingID);
    // The upsert has saved its own batch; no separate save() is needed.
    EXPECT_FALSE(context().hasChanges());

    reopen();
    EXPECT_EQ(repository->fileCount(), 2);
    EXPECT_EQ(repository->file(existingID)->ocrText(), QStringLiteral("kept text"));
    EXPECT_EQ(relativePaths(root->id()), (std::vector<std::string>{"old.txt", "second"}));
    const auto added = context().fetch(FetchDescriptor<FileRecord>(
        Predicate::equal(FileRecord::normalizedPathAttribute, QStringLiteral("/d/new.txt"))));
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0]->byteSize(), 999);
}

TEST_F(FileRepositoryTest, AnEmptyBatchSavesWhatIsPending)
{
    const auto root = addRoot(QStringLiteral("/d"));
    // An unrelated unsaved change makes it visible whether the empty batch saves: it returns no
    // records, yet the change is no longer pending afterwards.
    root->setLastScanError(QStringLiteral("earlier failure"));
    ASSERT_TRUE(context().hasChanges());
    EXPECT_TRUE(repository->upsert(batch(root->id(), 1, {})).isEmpty());
    EXPECT_FALSE(context().hasChanges());
}

// A failed save leaves the batch pending; the next successful save writes it.
TEST_F(FileRepositoryTest, AFailedUpsertStaysPendingForTheNextSave)
{
    const auto root = addRoot(QStringLiteral("/d"));
    const QString path = opened.container->path();
    // A second connection to the same database file installs a trigger that aborts inserts into
    // RootMembership. The upsert then fails in its save, after the records and memberships have
    // been made in memory.
    SqliteDatabase(path).execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON RootMembership BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_THROW(repository->upsert(batch(root->id(), 1, {scanned(QStringLiteral("/d/a.txt"), "/d")})), SqliteError);
    EXPECT_TRUE(context().hasChanges());
    SqliteDatabase(path).execute(QStringLiteral("DROP TRIGGER refuse"));
    // With the trigger gone, a plain save() writes the batch. The file is not handed in again, so
    // what the reopened library shows can only come from the pending objects.
    repository->save();

    reopen();
    EXPECT_EQ(repository->fileCount(), 1);
    EXPECT_EQ(relativePaths(root->id()), std::vector<std::string>{"a.txt"});
}

// A rescan whose save fails keeps the generations it saw pending: the reconcile after it
// judges the files by them, so a file the rescan saw is not taken for gone. (The file changed:
// a rescan that changes nothing saves nothing.)
TEST_F(FileRepositoryTest, AFailedRescanStillCountsForTheReconcile)
{
    const auto root = addRoot(QStringLiteral("/d"));
    const IndexedFile kept = scanned(QStringLiteral("/d/kept.txt"), "/d");
    const IndexedFile gone = scanned(QStringLiteral("/d/gone.txt"), "/d");
    repository->upsert(batch(root->id(), 1, {kept, gone}));
    const QString path = opened.container->path();
    // Refuses updates this time, not inserts: the files are already stored, and a rescan writes
    // their memberships' new generation as an update.
    SqliteDatabase(path).execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON RootMembership BEGIN "
                                                "SELECT RAISE(ABORT, 'disk full'); END"));
    IndexedFile keptChanged = kept;
    // One byte more is enough to count as a change and make the upsert save, which is where the
    // trigger stops it.
    keptChanged.byteSize += 1;
    EXPECT_THROW(repository->upsert(batch(root->id(), 2, {keptChanged})), SqliteError);
    EXPECT_TRUE(context().hasChanges());
    SqliteDatabase(path).execute(QStringLiteral("DROP TRIGGER refuse"));

    // kept.txt has generation 2 only in memory at this point. Judged by the stored rows both files
    // would still be at 1 and two records would go; only gone.txt may. The reconcile's save also
    // writes the pending generation, as the reopened library shows.
    ASSERT_EQ(repository->reconcile(root->id(), 2).size(), 1);
    EXPECT_FALSE(context().hasChanges());
    reopen();
    EXPECT_EQ(relativePaths(root->id()), std::vector<std::string>{"kept.txt"});
    EXPECT_EQ(memberships(root->id())[0]->lastSeenGeneration(), 2);
}

TEST_F(FileRepositoryTest, ReconcileDeletesExactlyTheStaleMembershipsAndTheRecordsLeftInNoRoot)
{
    const auto a = addRoot(QStringLiteral("/a"));
    const auto b = addRoot(QStringLiteral("/b"));
    const auto kept = scanned(QStringLiteral("/a/kept.txt"), "/a");
    const auto gone = scanned(QStringLiteral("/a/gone.txt"), "/a");
    const auto shared = scanned(QStringLiteral("/a/shared.txt"), "/a");
    const auto renamedBefore = scanned(QStringLiteral("/a/before.txt"), "/a");
    // The order matters below: index 1 is gone.txt and index 3 is before.txt, the two records
    // expected to be deleted.
    const auto firstScan = repository->upsert(batch(a->id(), 1, {kept, gone, shared, renamedBefore}));
    // Gives shared.txt a second membership, in b, that keeps its record when a no longer sees the
    // file.
    repository->upsert(batch(b->id(), 1, {scanned(shared.path, "/b")}));
    EXPECT_TRUE(repository->reconcile(a->id(), 1).isEmpty());

    // The rescan misses gone.txt and shared.txt, and finds before.txt under a new name.
    const auto renamedAfter = scanned(QStringLiteral("/a/after.txt"), "/a");
    const QDateTime cutoff = utc(2000, 1, 1);
    // Five memberships but four files: the shared one is counted once.
    EXPECT_EQ(repository->libraryStats(cutoff).counts.value(FileCategory::all), 4);
    // One scan in two batches. kept.txt must not be lost because the second batch does not mention
    // it: both share generation 2, and that is what the reconcile goes by.
    repository->upsert(batch(a->id(), 2, {kept}, false));
    repository->upsert(batch(a->id(), 2, {renamedAfter}));
    // Three memberships of a are stale, but only two records go, since shared.txt is still held by
    // b. The count falls from 4 to 3: two deleted, after.txt added.
    const QList<QUuid> deleted = repository->reconcile(a->id(), 2);
    EXPECT_EQ(QSet<QUuid>(deleted.begin(), deleted.end()), (QSet<QUuid>{firstScan[1]->id(), firstScan[3]->id()}));
    EXPECT_FALSE(context().hasChanges());
    // The queries follow at once.
    EXPECT_EQ(repository->libraryStats(cutoff).counts.value(FileCategory::all), 3);
    EXPECT_EQ(names(repository->query(FileCategory::all, {}, SortOption::nameAscending, cutoff)),
              (std::vector<std::string>{"after.txt", "kept.txt", "shared.txt"}));

    reopen();
    EXPECT_EQ(relativePaths(a->id()), (std::vector<std::string>{"after.txt", "kept.txt"}));
    EXPECT_EQ(relativePaths(b->id()), std::vector<std::string>{"shared.txt"});
    EXPECT_EQ(sortedPaths(repository->allAvailableFiles()),
              (std::vector<std::string>{"/a/after.txt", "/a/kept.txt", "/a/shared.txt"}));

    // Nothing stale: nothing changes and nothing is saved.
    repository->root(a->id())->setLastScanError(QStringLiteral("pending"));
    EXPECT_TRUE(repository->reconcile(a->id(), 2).isEmpty());
    EXPECT_TRUE(context().hasChanges());
}

// Nested roots, and one folder added twice, keep all their files through repeated rescans
// whatever order the scans come in and however far apart the roots' counters are.
TEST_F(FileRepositoryTest, OverlappingRootsKeepAllTheirFilesInEitherScanOrder)
{
    // The generations are the counters the roots start from. They lie far apart so that comparing
    // one root's generation with the other's would make files look stale, or seen, when they are
    // not.
    const struct
    {
        const char *name;
        QString outerPath, innerPath;
        qint64 outerGeneration, innerGeneration;
        bool innerFirst;
    } cases[] = {
        {"nested, outer first", "/n1/outer", "/n1/outer/in", 5, 0, false},
        {"nested, inner first", "/n2/outer", "/n2/outer/in", 5, 0, true},
        {"nested, inner ahead", "/n3/outer", "/n3/outer/in", 0, 9, false},
        {"added twice", "/n4/same", "/n4/same", 3, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto outer = addRoot(c.outerPath, c.outerGeneration);
        const auto inner = addRoot(c.innerPath, c.innerGeneration);
        const QString outerOnly = c.outerPath + QStringLiteral("/top.txt");
        const QString deep = c.innerPath + QStringLiteral("/deep.txt");
        // A whole scan as the test models it: raise the root's counter, upsert what is seen,
        // reconcile with the same number. Starting at 5, the first round runs at generation 6. The
        // deleted ids are returned so that the caller can require none.
        const auto scanOuter = [&] {
            outer->setLastScanGeneration(outer->lastScanGeneration() + 1);
            const qint64 g = outer->lastScanGeneration();
            repository->upsert(batch(outer->id(), g, {scanned(outerOnly, c.outerPath), scanned(deep, c.outerPath)}));
            return repository->reconcile(outer->id(), g);
        };
        const auto scanInner = [&] {
            inner->setLastScanGeneration(inner->lastScanGeneration() + 1);
            const qint64 g = inner->lastScanGeneration();
            QList<IndexedFile> files{scanned(deep, c.innerPath)};
            // When both roots name one folder, the inner scan must report top.txt too; otherwise
            // the inner root would have one membership and not two.
            if (c.innerPath == c.outerPath)
                files.prepend(scanned(outerOnly, c.innerPath));
            repository->upsert(batch(inner->id(), g, files));
            return repository->reconcile(inner->id(), g);
        };
        const qsizetype innerCount = c.innerPath == c.outerPath ? 2 : 1;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            // The pair of lines runs each scan once per round and only swaps their order. No scan
            // may delete anything, since both see the files they hold.
            EXPECT_TRUE(c.innerFirst ? scanInner().isEmpty() : scanOuter().isEmpty());
            EXPECT_TRUE(c.innerFirst ? scanOuter().isEmpty() : scanInner().isEmpty());
            EXPECT_EQ(memberships(outer->id()).size(), 2);
            EXPECT_EQ(memberships(inner->id()).size(), innerCount);
            // Two records however many memberships there are: four when the folder is added twice,
            // three when nested.
            EXPECT_EQ(repository->filesAtPathsOrUnder({c.outerPath}).size(), 2);
        }
        // A file that goes away leaves both roots after their next scans, and the store after
        // the last of them.
        repository->upsert(batch(outer->id(), outer->lastScanGeneration() + 1, {scanned(outerOnly, c.outerPath)}));
        // The outer root loses its membership of deep.txt, but the record stays because the inner
        // root still holds it. It is deleted, and reported, by the inner reconcile that follows.
        EXPECT_TRUE(repository->reconcile(outer->id(), outer->lastScanGeneration() + 1).isEmpty());
        const qint64 g = inner->lastScanGeneration() + 1;
        // For a nested root nothing is left to see, so the batch is empty. The reconcile still has
        // to find deep.txt stale by its older generation.
        repository->upsert(
            batch(inner->id(), g,
                  innerCount == 2 ? QList<IndexedFile>{scanned(outerOnly, c.innerPath)} : QList<IndexedFile>{}));
        EXPECT_EQ(repository->reconcile(inner->id(), g).size(), 1);
        EXPECT_EQ(sortedPaths(repository->filesAtPathsOrUnder({c.outerPath})),
                  std::vector<std::string>{outerOnly.toStdString()});
    }
}

TEST_F(FileRepositoryTest, ReconcileChecksManyStaleFilesInSlices)
{
    const auto a = addRoot(QStringLiteral("/a"));
    const auto b = addRoot(QStringLiteral("/b"));
    QList<IndexedFile> files;
    for (int i = 0; i < 1200; ++i)
        files.append(scanned(QStringLiteral("/a/f%1.txt").arg(i), "/a"));
    repository->upsert(batch(a->id(), 1, files));
    // Every third file is also in another root.
    QList<IndexedFile> shared;
    // Takes indexes 0, 3, 6 and so on up to 1197, which makes 400 shared files.
    for (int i = 0; i < 1200; i += 3)
        shared.append(scanned(files[i].path, "/b"));
    repository->upsert(batch(b->id(), 1, shared));

    // No batch was upserted at generation 2, so all 1200 memberships of a are stale. The 400 files
    // also in b keep their records, leaving 800 to delete.
    const QList<QUuid> deleted = repository->reconcile(a->id(), 2);
    EXPECT_EQ(deleted.size(), 800);
    EXPECT_EQ(repository->fileCount(), 400);
    EXPECT_TRUE(memberships(a->id()).isEmpty());
    EXPECT_EQ(memberships(b->id()).size(), 400);
}

// Whole roots are handled without building their memberships: listeners still learn of every
// deleted record and membership and of every changed availability, whether anyone holds the
// objects or not, and objects that are held read their values after they are deleted.
TEST_F(FileRepositoryTest, ListenersLearnOfEveryChangeToARootsFiles)
{
    const auto a = addRoot(QStringLiteral("/a"));
    const auto b = addRoot(QStringLiteral("/b"));
    QList<IndexedFile> files;
    for (int i = 0; i < 12; ++i)
        files.append(scanned(QStringLiteral("/a/f%1.txt").arg(i), "/a"));
    QList<QUuid> ids;
    std::shared_ptr<FileRecord> held, heldShared;
    {
        const auto records = repository->upsert(batch(a->id(), 1, files));
        for (const auto &record : records)
            ids.append(record->id());
        // f1 is only in a and will be deleted with it; f3 is also in b and survives.
        held = records[1];
        heldShared = records[3];
    }
    // Every third file is also in b.
    QList<IndexedFile> shared;
    for (int i = 0; i < 12; i += 3)
        shared.append(scanned(files[i].path, "/b"));
    repository->upsert(batch(b->id(), 1, shared));
    // Noted while they exist, so that the ids of removed memberships can later be told from those
    // of b.
    QSet<QUuid> membershipsOfA;
    for (const auto &membership : memberships(a->id()))
        membershipsOfA.insert(membership->id());
    QSet<QUuid> onlyInA;
    for (int i = 0; i < 12; ++i) {
        if (i % 3 != 0)
            onlyInA.insert(ids[i]);
    }

    RecordingListener records, links;
    context().addListener(FileRecord::modelSchema(), &records);
    context().addListener(RootMembership::modelSchema(), &links);
    // Empties the listeners by assignment, not by making new ones: the context was given their
    // addresses, and these stay the same.
    const auto forget = [&] {
        records = {};
        links = {};
    };

    repository->markUnavailable(a->id());
    // Files shared with b are marked as well, so all twelve are told.
    EXPECT_EQ(records.saved.size(), 12);
    for (const QUuid &id : ids)
        EXPECT_EQ(records.saved.value(id), AvailabilityState::unavailable);
    EXPECT_EQ(held->availability(), AvailabilityState::unavailable);
    forget();
    repository->markUnavailable(a->id());
    EXPECT_TRUE(records.saved.isEmpty()) << "nothing changes the second time";

    // A rescan that sees only the files 0-5 of a: 6-11 are stale, and those not in b go.
    repository->upsert(batch(a->id(), 2, files.mid(0, 6)));
    // Drops what the rescan itself reported, so that the checks below see the reconcile alone.
    forget();
    const QList<QUuid> stale = repository->reconcile(a->id(), 2);
    // Files 6 and 9 are stale in a but held by b, which leaves 7, 8, 10 and 11. The lists are
    // compared as they come, so the order of the returned ids counts too.
    const QList<QUuid> expectedStale{ids[7], ids[8], ids[10], ids[11]};
    EXPECT_EQ(stale, expectedStale);
    EXPECT_EQ(records.removed, QSet<QUuid>(expectedStale.begin(), expectedStale.end()));
    // Six memberships go, for files 6 to 11, although only four records do.
    EXPECT_EQ(links.removed.size(), 6);
    EXPECT_TRUE(membershipsOfA.contains(links.removed)) << "only a's memberships";
    EXPECT_FALSE(context().hasChanges());

    forget();
    // a still has files 0 to 5. Of these 0 and 3 are in b, so four records and six memberships go.
    const QList<QUuid> removed = repository->removeRoot(a);
    EXPECT_EQ(QSet<QUuid>(removed.begin(), removed.end()), (QSet<QUuid>{ids[1], ids[2], ids[4], ids[5]}));
    EXPECT_EQ(records.removed, QSet<QUuid>(removed.begin(), removed.end()));
    EXPECT_EQ(links.removed.size(), 6);
    EXPECT_EQ(held->normalizedPath(), QStringLiteral("/a/f1.txt")) << "a deleted object keeps its values";
    EXPECT_EQ(heldShared->normalizedPath(), QStringLiteral("/a/f3.txt"));
    EXPECT_TRUE(repository->files({held->id()}, SortOption::nameAscending).isEmpty());
    // What is left are the shared files 0, 3, 6 and 9.
    EXPECT_EQ(repository->fileCount(), 4);
    // The listeners are local objects known to the context by address, so they are taken off while
    // both still exist.
    context().removeListener(FileRecord::modelSchema(), &records);
    context().removeListener(RootMembership::modelSchema(), &links);

    reopen();
    EXPECT_EQ(repository->fileCount(), 4);
    EXPECT_EQ(context().fetchCount(FetchDescriptor<RootMembership>()), 4);
}

TEST_F(FileRepositoryTest, RemovingARootDeletesOnlyItsOrphans)
{
    const auto a = addRoot(QStringLiteral("/a"));
    const auto b = addRoot(QStringLiteral("/b"));
    // A root without files covers the case where there is nothing to collect: removeRoot returns
    // an empty list and still removes the root.
    const auto empty = addRoot(QStringLiteral("/empty"));
    const auto onlyA = repository->upsert(batch(
        a->id(), 1, {scanned(QStringLiteral("/a/only.txt"), "/a"), scanned(QStringLiteral("/a/both.txt"), "/a")}));
    repository->upsert(batch(b->id(), 1, {scanned(QStringLiteral("/a/both.txt"), "/b")}));
    // A membership whose record is already gone.
    const QUuid dangling = QUuid::createUuid();
    context().insert(std::make_shared<RootMembership>(a->id(), dangling, QStringLiteral("lost.txt")));
    repository->save();

    // The id of the missing record is not reported as deleted, though its membership goes with the
    // root. both.txt stays because b holds it.
    EXPECT_EQ(repository->removeRoot(a), QList<QUuid>{onlyA[0]->id()});
    EXPECT_TRUE(repository->removeRoot(empty).isEmpty());
    EXPECT_FALSE(context().hasChanges());

    reopen();
    EXPECT_EQ(repository->allRoots().size(), 1);
    EXPECT_EQ(sortedPaths(repository->allAvailableFiles()), std::vector<std::string>{"/a/both.txt"});
    EXPECT_TRUE(memberships(a->id()).isEmpty());
    EXPECT_EQ(relativePaths(b->id()), std::vector<std::string>{"both.txt"});
}

// A scan's batch can arrive after its root was removed (or name a root never stored): it is
// dropped whole, for no reconcile would ever remove what it added.
TEST_F(FileRepositoryTest, ABatchForARootThatIsGoneAddsAndChangesNothing)
{
    const auto removed = addRoot(QStringLiteral("/a"));
    const auto other = addRoot(QStringLiteral("/b"));
    repository->upsert(batch(removed->id(), 1, {scanned(QStringLiteral("/a/early.txt"), "/a")}));
    repository->upsert(batch(other->id(), 1, {scanned(QStringLiteral("/a/shared.txt"), "/b")}));
    // Deletes early.txt with its root; shared.txt stays through b. The late batch below names
    // both, so it could bring back a deleted file or alter a living one.
    repository->removeRoot(removed);

    IndexedFile shared = scanned(QStringLiteral("/a/shared.txt"), "/a");
    // Differs from the stored 100 bytes, so the check after the reopen would show if the dropped
    // batch had still updated the record.
    shared.byteSize = 4242;
    const QList<IndexedFile> late{scanned(QStringLiteral("/a/early.txt"), "/a"),
                                  scanned(QStringLiteral("/a/late.txt"), "/a"), shared};
    // Covers a root that was stored and removed, and an id that never belonged to one.
    for (const QUuid &gone : {removed->id(), QUuid::createUuid()}) {
        EXPECT_TRUE(repository->upsert(batch(gone, 2, late, false)).isEmpty());
        EXPECT_FALSE(context().hasChanges());
        EXPECT_TRUE(memberships(gone).isEmpty());
    }

    reopen();
    EXPECT_EQ(sortedPaths(repository->allAvailableFiles()), std::vector<std::string>{"/a/shared.txt"});
    EXPECT_EQ(repository->allAvailableFiles()[0]->byteSize(), 100);
    EXPECT_TRUE(memberships(removed->id()).isEmpty());
    // The one membership left is b's for shared.txt.
    EXPECT_EQ(context().fetchCount(FetchDescriptor<RootMembership>()), 1);
}

TEST_F(FileRepositoryTest, MarkUnavailableTouchesOnlyTheRootsFilesUntilTheNextScan)
{
    const auto a = addRoot(QStringLiteral("/a"));
    const auto b = addRoot(QStringLiteral("/b"));
    const auto empty = addRoot(QStringLiteral("/empty"));
    const IndexedFile file = scanned(QStringLiteral("/a/x.txt"), "/a");
    const auto inA = repository->upsert(batch(a->id(), 1, {file}));
    const auto inB = repository->upsert(batch(b->id(), 1, {scanned(QStringLiteral("/b/y.txt"), "/b")}));

    repository->markUnavailable(a->id());
    // markUnavailable saves its own work when it changes something; with the empty root below it
    // leaves a pending change alone.
    EXPECT_FALSE(context().hasChanges());
    EXPECT_EQ(inA[0]->availability(), AvailabilityState::unavailable);
    EXPECT_EQ(inB[0]->availability(), AvailabilityState::available);

    empty->setLastScanError(QStringLiteral("pending"));
    repository->markUnavailable(empty->id());
    EXPECT_TRUE(context().hasChanges()) << "a root without files saves nothing";

    // The scan sets the availability again like any other scanned value, so no separate step is
    // needed when a root comes back.
    repository->upsert(batch(a->id(), 2, {file}));
    EXPECT_EQ(inA[0]->availability(), AvailabilityState::available);
}

TEST_F(FileRepositoryTest, DeletingFilesTakesTheirMembershipsAlong)
{
    const auto a = addRoot(QStringLiteral("/a"));
    const auto b = addRoot(QStringLiteral("/b"));
    const auto records =
        repository->upsert(batch(a->id(), 1,
                                 {scanned(QStringLiteral("/a/1.txt"), "/a"), scanned(QStringLiteral("/a/2.txt"), "/a"),
                                  scanned(QStringLiteral("/a/3.txt"), "/a")}));
    // 2.txt is held by two roots. Deleting the file must take both memberships, unlike removing a
    // root, which spares shared records.
    repository->upsert(batch(b->id(), 1, {scanned(QStringLiteral("/a/2.txt"), "/b")}));

    repository->deleteFile(records[0]);
    repository->deleteFiles({records[1], records[2]});
    EXPECT_FALSE(context().hasChanges());
    // Shows that deleteFiles saves even with an empty list, where markUnavailable on an empty root
    // does not.
    a->setLastScanError(QStringLiteral("pending"));
    repository->deleteFiles({});
    EXPECT_FALSE(context().hasChanges());

    reopen();
    EXPECT_EQ(repository->fileCount(), 0);
    EXPECT_TRUE(memberships(a->id()).isEmpty());
    EXPECT_TRUE(memberships(b->id()).isEmpty());
}

// Both ways of finding files at or under changed paths give the same records, each once,
// with paths whose characters would mean something to LIKE or to SQL quoting.
TEST_F(FileRepositoryTest, FilesAtPathsOrUnderTreatPathsLiterallyAtBothStrategies)
{
    // Paths that a loose match would confuse. As LIKE patterns, % and _ would let "/d/100%" or
    // "/d/100_" reach "/d/1000/a.txt", and LIKE ignores ASCII case, which would bring in
    // "/d/A/b/c.txt". The quotes would end an unescaped SQL string.
    const QStringList stored{
        QStringLiteral("/d/100%"),       QStringLiteral("/d/100%/a.txt"), QStringLiteral("/d/1000/a.txt"),
        QStringLiteral("/d/100_/a.txt"), QStringLiteral("/d/1x0_/a.txt"), QStringLiteral("/d/it's \"q\"/a.txt"),
        QStringLiteral("/d/it's/a.txt"), QStringLiteral("/d/a/b"),        QStringLiteral("/d/a/b/c.txt"),
        QStringLiteral("/d/a/bc.txt"),   QStringLiteral("/d/A/b/c.txt"),  QStringLiteral("/e/x.txt"),
    };
    const auto root = addRoot(QStringLiteral("/d"));
    QList<IndexedFile> files;
    for (const QString &path : stored)
        files.append(scanned(path, "/"));
    repository->upsert(batch(root->id(), 1, files));

    // The asked paths overlap: "/d/a/b/c.txt" is named itself and lies under "/d/a/b" and "/d/a",
    // yet may come back only once. "/d/100_" is not stored, only a file under it.
    const QSet<QString> asked{QStringLiteral("/d/100%"), QStringLiteral("/d/100_"), QStringLiteral("/d/it's \"q\""),
                              QStringLiteral("/d/a/b"),  QStringLiteral("/d/a"),    QStringLiteral("/d/a/b/c.txt")};
    // "/d/a/bc.txt" is here because of "/d/a"; being under "/d/a/b" needs a slash after the b.
    const std::vector<std::string> expected{"/d/100%",      "/d/100%/a.txt", "/d/100_/a.txt",      "/d/a/b",
                                            "/d/a/b/c.txt", "/d/a/bc.txt",   "/d/it's \"q\"/a.txt"};
    // Three sizes of the question: the six paths alone, exactly at the limit, and one above it,
    // where the other strategy takes over.
    for (const qsizetype total : {asked.size(), qsizetype(FileRepository::pathPrefixFetchLimit),
                                  qsizetype(FileRepository::pathPrefixFetchLimit + 1)}) {
        SCOPED_TRACE(total);
        QSet<QString> paths = asked;
        // Pads the set with paths that match nothing. The number asked grows to `total` while the
        // expected result stays the same.
        for (int i = 0; paths.size() < total; ++i)
            paths.insert(QStringLiteral("/nowhere/%1").arg(i));
        EXPECT_EQ(sortedPaths(repository->filesAtPathsOrUnder(paths)), expected);
    }
    EXPECT_TRUE(repository->filesAtPathsOrUnder({}).isEmpty());
}

// A rescan that finds one file changed, one unchanged, one new and one gone: the store, the
// memberships, the generations and the queries end as the scan says, and of the unchanged file
// only the membership's seen generation is written (the store's own triggers log what is).
TEST_F(FileRepositoryTest, ARescanWritesOnlyTheSeenGenerationOfAnUnchangedFile)
{
    const auto root = addRoot(QStringLiteral("/r"));
    const auto other = addRoot(QStringLiteral("/o"));
    const IndexedFile same = scanned(QStringLiteral("/r/same.txt"), "/r");
    const IndexedFile before = scanned(QStringLiteral("/r/changed.txt"), "/r");
    const IndexedFile gone = scanned(QStringLiteral("/r/gone.txt"), "/r");
    const auto first = repository->upsert(batch(root->id(), 1, {same, before, gone}));
    // The unchanged file also belongs to another root, at generation 4. The rescan of /r must
    // leave that membership as it is.
    repository->upsert(batch(other->id(), 4, {scanned(same.path, "/o")}));
    first[0]->setOcrText(QStringLiteral("kept words"));
    repository->save();
    const std::shared_ptr<FileRecord> held = first[0];
    const QUuid sameID = held->id();

    // Logs every row written to the two tables: the row, and whether a value other than the
    // seen generation was assigned.
    const QString path = opened.container->path();
    // A connection of its own to the library's file. The triggers it creates belong to the
    // database, so they also fire for what the repository writes through its connection.
    SqliteDatabase log(path);
    log.execute(QStringLiteral("CREATE TABLE Written (entry TEXT)"));
    // Leaves out lastSeenGeneration, which has its own trigger. An UPDATE OF trigger fires when a
    // column is assigned, even with the value it already had, so needless rewrites are logged too.
    const QString recordValues = QStringLiteral(
        "\"normalizedPath\", \"resourceIdentifier\", \"volumeIdentifier\", \"displayName\", \"pathExtension\", "
        "\"contentTypeIdentifier\", \"categoryRaw\", \"byteSize\", \"createdAt\", \"modifiedAt\", "
        "\"availabilityRaw\", \"downloadSource\", \"ocrText\", \"isScreenshot\", \"lastUsedAt\", \"downloadAgent\"");
    // `row` is the SQL expression that becomes the log entry. `columns` is filled only for UPDATE
    // OF; inserts and deletes take no column list.
    struct Trigger
    {
        const char *name, *event, *row;
        QString columns;
    };
    const Trigger triggers[] = {
        {"record_values", "UPDATE OF", "'record values ' || new.normalizedPath", recordValues},
        {"record_generation", "UPDATE OF", "'record generation ' || new.normalizedPath", "\"lastSeenGeneration\""},
        {"record_insert", "INSERT", "'record insert ' || new.normalizedPath", QString()},
        {"record_delete", "DELETE", "'record delete ' || old.normalizedPath", QString()},
    };
    const Trigger membershipTriggers[] = {
        {"membership_values", "UPDATE OF", "'membership values ' || new.relativePath",
         "\"rootID\", \"fileID\", \"relativePath\""},
        {"membership_generation", "UPDATE OF", "'membership generation ' || new.relativePath",
         "\"lastSeenGeneration\""},
        {"membership_insert", "INSERT", "'membership insert ' || new.relativePath", QString()},
        {"membership_delete", "DELETE", "'membership delete ' || old.relativePath", QString()},
    };
    // The multi-argument arg() fills the places in one pass, so text already put in is not
    // searched for further places.
    for (const auto &t : triggers)
        log.execute(QStringLiteral("CREATE TRIGGER %1 AFTER %2 %3 ON FileRecord BEGIN INSERT INTO Written VALUES "
                                   "(%4); END")
                        .arg(QLatin1String(t.name), QLatin1String(t.event), t.columns, QLatin1String(t.row)));
    for (const auto &t : membershipTriggers)
        log.execute(QStringLiteral("CREATE TRIGGER %1 AFTER %2 %3 ON RootMembership BEGIN INSERT INTO Written VALUES "
                                   "(%4); END")
                        .arg(QLatin1String(t.name), QLatin1String(t.event), t.columns, QLatin1String(t.row)));

    IndexedFile changed = before;
    changed.byteSize = 5'000'000;
    const IndexedFile added = scanned(QStringLiteral("/r/added.txt"), "/r");
    // The order differs from the first scan, so the result must be matched by path: position 1 is
    // now the unchanged file.
    const auto rescan = repository->upsert(batch(root->id(), 2, {changed, same, added}));
    ASSERT_EQ(rescan.size(), 3);
    EXPECT_EQ(rescan[1], held) << "a record in use is that record";
    EXPECT_EQ(held->lastSeenGeneration(), 1) << "the record is not written";
    EXPECT_EQ(held->ocrText(), QStringLiteral("kept words"));
    EXPECT_FALSE(context().hasChanges());
    // Must come after the upsert has raised same.txt's membership to 2, or that file would be
    // stale as well.
    EXPECT_EQ(repository->reconcile(root->id(), 2), QList<QUuid>{first[2]->id()});

    QStringList written;
    SqliteStatement entries = log.prepare(QStringLiteral("SELECT entry FROM Written"));
    while (entries.step())
        written.append(entries.text(0));
    // Sorted because the order of the writes is not what is tested. It stays a list and not a set,
    // so a row written twice would show.
    written.sort();
    // same.txt appears once, with its membership's generation. changed.txt has entries for its
    // values, its record generation and its membership generation, but none for the membership's
    // own values.
    EXPECT_EQ(written,
              (QStringList{
                  QStringLiteral("membership delete gone.txt"),
                  QStringLiteral("membership generation changed.txt"),
                  QStringLiteral("membership generation same.txt"),
                  QStringLiteral("membership insert added.txt"),
                  QStringLiteral("record delete /r/gone.txt"),
                  QStringLiteral("record generation /r/changed.txt"),
                  QStringLiteral("record insert /r/added.txt"),
                  QStringLiteral("record values /r/changed.txt"),
              }));

    // The queries follow the changed, new and gone files before and after reopening.
    const QDateTime cutoff = utc(2000, 1, 1);
    ParsedQuery large;
    large.minBytes = 1'000'000;
    const auto check = [&] {
        EXPECT_EQ(names(repository->query(FileCategory::all, {}, SortOption::nameAscending, cutoff)),
                  (std::vector<std::string>{"added.txt", "changed.txt", "same.txt"}));
        EXPECT_EQ(names(repository->query(FileCategory::all, large, SortOption::nameAscending, cutoff)),
                  std::vector<std::string>{"changed.txt"});
        ParsedQuery words;
        words.keywords = {QStringLiteral("kept")};
        EXPECT_EQ(names(repository->query(FileCategory::all, words, SortOption::nameAscending, cutoff)),
                  std::vector<std::string>{"same.txt"});
        // 5,000,000 for changed.txt and 100 each for same.txt and added.txt. same.txt counts once
        // although two roots hold it.
        EXPECT_EQ(repository->libraryStats(cutoff).totalBytes, 5'000'200);
    };
    check();
    reopen();
    check();
    const auto records = context().fetch(
        FetchDescriptor<FileRecord>(Predicate(), {SortDescriptor::forward(FileRecord::normalizedPathAttribute)}));
    ASSERT_EQ(records.size(), 3);
    // A record's own generation is that of the scan that last wrote it.
    const qint64 recordGenerations[] = {2, 2, 1};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(records[i]->lastSeenGeneration(), recordGenerations[i]) << i;
    EXPECT_EQ(records[2]->id(), sameID);
    EXPECT_EQ(records[2]->ocrText(), QStringLiteral("kept words"));
    EXPECT_EQ(records[1]->byteSize(), 5'000'000);
    const auto seen = memberships(root->id());
    ASSERT_EQ(seen.size(), 3);
    for (const auto &membership : seen)
        EXPECT_EQ(membership->lastSeenGeneration(), 2) << membership->relativePath().toStdString();
    // The other root's membership of the unchanged file keeps its own generation.
    ASSERT_EQ(memberships(other->id()).size(), 1);
    EXPECT_EQ(memberships(other->id())[0]->lastSeenGeneration(), 4);
}
