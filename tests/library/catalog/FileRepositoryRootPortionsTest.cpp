// A large root's removal and the marking of its files unavailable, in portions as the view model
// runs them: each portion is saved on its own, tells listeners of each change once, and leaves a
// library that opens consistent wherever the work stops.

#include "FileRepositoryFixture.h"

#include <QCoro/QCoroTask>

using namespace repositorytest;

namespace {

using FileRepositoryRootPortionsTest = RepositoryTest;

class CountingListener : public ModelChangeListener
{
public:
    void modelTouched(const std::shared_ptr<PersistentModel> &) override { }
    void modelRemoved(const QUuid &id) override { removed.append(id); }
    void modelSaved(const PersistentModel &model) override
    {
        if (const auto *record = dynamic_cast<const FileRecord *>(&model))
            saved.append({model.id(), record->availability()});
    }

    QList<QUuid> removed;
    QList<std::pair<QUuid, AvailabilityState>> saved;
};

QSet<QUuid> setOf(const QList<QUuid> &ids)
{
    return QSet<QUuid>(ids.begin(), ids.end());
}

// "/a/f0.txt" onwards, `count` files of the root at "/a".
QList<IndexedFile> filesInA(int count)
{
    QList<IndexedFile> files;
    for (int i = 0; i < count; ++i)
        files.append(scanned(QStringLiteral("/a/f%1.txt").arg(i), "/a"));
    return files;
}

QSet<QUuid> idsOf(const Records &records)
{
    QSet<QUuid> ids;
    for (const auto &record : records)
        ids.insert(record->id());
    return ids;
}

} // namespace

TEST_F(FileRepositoryRootPortionsTest, ARemovalStoppedAnywhereLeavesNoOrphanAndCanBeFinished)
{
    const auto a = addRoot(QStringLiteral("/a"));
    const auto b = addRoot(QStringLiteral("/b"));
    const QList<IndexedFile> files = filesInA(1200);
    const QSet<QUuid> inA = idsOf(repository->upsert(batch(a->id(), 1, files)));
    // Every third file is also in b, and stays.
    QList<IndexedFile> shared;
    for (int i = 0; i < 1200; i += 3)
        shared.append(scanned(files[i].path, "/b"));
    const QSet<QUuid> inB = idsOf(repository->upsert(batch(b->id(), 1, shared)));

    const QList<QUuid> ids = QCoro::waitFor(repository->rootFileIDs(a->id()));
    ASSERT_EQ(ids.size(), 1200) << "each file once";
    EXPECT_EQ(setOf(ids), inA);

    CountingListener records, links;
    context().addListener(FileRecord::modelSchema(), &records);
    context().addListener(RootMembership::modelSchema(), &links);
    const QList<QUuid> first = repository->removeRootFiles(a->id(), ids.mid(0, 500));
    const QSet<QUuid> expectedFirst = setOf(ids.mid(0, 500)).subtract(inB);
    EXPECT_EQ(first.size(), expectedFirst.size());
    EXPECT_EQ(setOf(first), expectedFirst);
    EXPECT_EQ(records.removed.size(), first.size()) << "each deleted record told once";
    EXPECT_EQ(setOf(records.removed), expectedFirst);
    EXPECT_EQ(links.removed.size(), 500);
    EXPECT_FALSE(context().hasChanges()) << "the portion is saved";
    context().removeListener(FileRecord::modelSchema(), &records);
    context().removeListener(RootMembership::modelSchema(), &links);

    // The work stops here, as when the application quits: the root is still there, with the
    // files of the portions left, and every record is held by a membership.
    reopen();
    EXPECT_EQ(repository->allRoots().size(), 2);
    EXPECT_EQ(memberships(a->id()).size(), 700);
    EXPECT_EQ(repository->fileCount(), 1200 - expectedFirst.size());
    QSet<QUuid> held;
    for (const auto &membership : context().fetch(FetchDescriptor<RootMembership>()))
        held.insert(membership->fileID());
    EXPECT_TRUE(held.contains(idsOf(repository->allAvailableFiles())));

    // Finished after the reopen.
    const QList<QUuid> rest = QCoro::waitFor(repository->rootFileIDs(a->id()));
    EXPECT_EQ(rest.size(), 700);
    EXPECT_FALSE(setOf(rest).intersects(setOf(ids.mid(0, 500))));
    QList<QUuid> deleted = first;
    deleted.append(repository->removeRootFiles(a->id(), rest));
    EXPECT_TRUE(repository->removeRoot(a).isEmpty()) << "the portions left nothing of the root";
    EXPECT_EQ(setOf(deleted), QSet<QUuid>(inA).subtract(inB));
    EXPECT_EQ(deleted.size(), 800);

    reopen();
    EXPECT_EQ(repository->allRoots().size(), 1);
    EXPECT_TRUE(memberships(a->id()).isEmpty());
    EXPECT_EQ(idsOf(repository->allAvailableFiles()), inB);
}

TEST_F(FileRepositoryRootPortionsTest, MarkingFilesUnavailableTellsEachChangeOnce)
{
    const auto a = addRoot(QStringLiteral("/a"));
    const auto b = addRoot(QStringLiteral("/b"));
    const QList<IndexedFile> files = filesInA(600);
    repository->upsert(batch(a->id(), 1, files));
    const auto other = repository->upsert(batch(b->id(), 1, {scanned(QStringLiteral("/b/y.txt"), "/b")}));
    const QList<QUuid> ids = QCoro::waitFor(repository->rootFileIDs(a->id()));
    ASSERT_EQ(ids.size(), 600);

    CountingListener records;
    context().addListener(FileRecord::modelSchema(), &records);
    repository->markFilesUnavailable(ids.mid(0, 250));
    repository->markFilesUnavailable(ids); // the first 250 are already unavailable
    repository->markFilesUnavailable({});
    context().removeListener(FileRecord::modelSchema(), &records);
    EXPECT_FALSE(context().hasChanges());
    ASSERT_EQ(records.saved.size(), 600);
    QSet<QUuid> told;
    for (const auto &[id, availability] : std::as_const(records.saved)) {
        told.insert(id);
        EXPECT_EQ(availability, AvailabilityState::unavailable);
    }
    EXPECT_EQ(told, setOf(ids));
    EXPECT_EQ(other[0]->availability(), AvailabilityState::available);

    reopen();
    qsizetype unavailable = 0;
    for (const auto &record : repository->allAvailableFiles())
        unavailable += record->availability() == AvailabilityState::unavailable ? 1 : 0;
    EXPECT_EQ(unavailable, 600);
}

// With unsaved work the file is not what the context sees: a root's files come from the context.
TEST_F(FileRepositoryRootPortionsTest, RootFilesFollowUnsavedMemberships)
{
    const auto a = addRoot(QStringLiteral("/a"));
    const auto saved = repository->upsert(batch(a->id(), 1, {scanned(QStringLiteral("/a/x.txt"), "/a")}));
    FileRecord::Values values;
    values.displayName = QStringLiteral("loose.txt");
    const auto loose = addRecord(values);
    context().insert(std::make_shared<RootMembership>(a->id(), loose->id(), QStringLiteral("loose.txt")));

    EXPECT_EQ(setOf(QCoro::waitFor(repository->rootFileIDs(a->id()))), (QSet<QUuid>{saved[0]->id(), loose->id()}));
    EXPECT_TRUE(QCoro::waitFor(repository->rootFileIDs(QUuid::createUuid())).isEmpty());
}

// A reconcile that reads the stale memberships aside deletes what reconcile() would: the root's
// files the scan did not see, and of those only the records no other root holds.
TEST_F(FileRepositoryRootPortionsTest, AReconcileReadAsideDeletesWhatTheScanDidNotSee)
{
    const auto a = addRoot(QStringLiteral("/a"));
    const auto b = addRoot(QStringLiteral("/b"));
    const QList<IndexedFile> files = filesInA(300);
    const Records added = repository->upsert(batch(a->id(), 1, files));
    // The scan at generation 2 sees every file but the first ten; the second one is also in b.
    repository->upsert(batch(a->id(), 2, files.mid(10)));
    repository->upsert(batch(b->id(), 1, {scanned(files[1].path, "/b")}));

    const QList<QUuid> deleted = QCoro::waitFor(repository->reconcileAside(a->id(), 2));
    QSet<QUuid> expected;
    for (int i = 0; i < 10; ++i) {
        if (i != 1)
            expected.insert(added[i]->id());
    }
    EXPECT_EQ(setOf(deleted), expected);
    reopen();
    EXPECT_EQ(QCoro::waitFor(repository->rootFileIDs(a->id())).size(), 290);
    EXPECT_EQ(setOf(QCoro::waitFor(repository->rootFileIDs(b->id()))), QSet<QUuid>{added[1]->id()});
    EXPECT_TRUE(QCoro::waitFor(repository->reconcileAside(a->id(), 2)).isEmpty()) << "nothing stale is left";
}

// The read aside goes over the root's memberships in parts: stale files anywhere among them are
// found, first and last included, while another root's memberships lie in between.
TEST_F(FileRepositoryRootPortionsTest, AReconcileReadAsideFindsStaleFilesAnywhereInTheRoot)
{
    const auto a = addRoot(QStringLiteral("/a"));
    const auto b = addRoot(QStringLiteral("/b"));
    const QList<IndexedFile> files = filesInA(300);
    Records added;
    QList<IndexedFile> others;
    for (int part = 0; part < 6; ++part) {
        added.append(repository->upsert(batch(a->id(), 1, files.mid(part * 50, 50))));
        others.append(scanned(QStringLiteral("/b/g%1.txt").arg(part), "/b"));
        repository->upsert(batch(b->id(), 1, {others.constLast()}));
    }
    const QSet<int> unseen{0, 49, 50, 74, 75, 76, 149, 150, 151, 224, 225, 226, 298, 299};
    QList<IndexedFile> seen;
    for (int i = 0; i < files.size(); ++i) {
        if (!unseen.contains(i))
            seen.append(files[i]);
    }
    repository->upsert(batch(a->id(), 2, seen));

    QSet<QUuid> expected;
    for (const int i : unseen)
        expected.insert(added[i]->id());
    EXPECT_EQ(setOf(QCoro::waitFor(repository->reconcileAside(a->id(), 2))), expected);
    reopen();
    EXPECT_EQ(QCoro::waitFor(repository->rootFileIDs(a->id())).size(), 300 - unseen.size());
    EXPECT_EQ(QCoro::waitFor(repository->rootFileIDs(b->id())).size(), 6);
}

// The repository may go while its sweep reads aside: the sweep then ends with nothing, touching
// nothing of it.
TEST_F(FileRepositoryRootPortionsTest, AReconcileReadAsideOutlivedByItsRepositoryEndsWithNothing)
{
    const auto a = addRoot(QStringLiteral("/a"));
    const QList<IndexedFile> files = filesInA(300);
    repository->upsert(batch(a->id(), 1, files));
    repository->upsert(batch(a->id(), 2, files.mid(10)));

    QCoro::Task<QList<QUuid>> reconciling = repository->reconcileAside(a->id(), 2);
    repository.reset();
    EXPECT_TRUE(QCoro::waitFor(std::move(reconciling)).isEmpty());
}

// What was read aside is dropped when a save lands meanwhile or work is pending: the scan that
// wrote may have seen files again.
TEST_F(FileRepositoryRootPortionsTest, AReconcileReadAsideKeepsWhatTheScanSawMeanwhile)
{
    for (const bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved meanwhile" : "pending meanwhile");
        const QString folder = saved ? QStringLiteral("/s") : QStringLiteral("/p");
        const auto root = addRoot(folder);
        QList<IndexedFile> files;
        for (int i = 0; i < 20; ++i)
            files.append(scanned(folder + QStringLiteral("/f%1.txt").arg(i), folder));
        const Records added = repository->upsert(batch(root->id(), 1, files));

        QCoro::Task<QList<QUuid>> reconciling = repository->reconcileAside(root->id(), 2);
        // Once the read has begun, generation 2 sees the first five files (saved), or the first
        // file's membership takes it without a save.
        if (saved) {
            repository->upsert(batch(root->id(), 2, files.mid(0, 5)));
        } else {
            for (const auto &membership : context().fetch(FetchDescriptor<RootMembership>(
                     Predicate::equal(RootMembership::fileIDAttribute, added[0]->id()), {})))
                membership->setLastSeenGeneration(2);
        }
        const QList<QUuid> deleted = QCoro::waitFor(std::move(reconciling));
        EXPECT_EQ(deleted.size(), saved ? 15 : 19);
        EXPECT_FALSE(setOf(deleted).contains(added[0]->id()));
        repository->save();
    }
}
