// Files looked up in the store beside the scan, then taken in with their batch after the store
// may have changed: the outcome must be exactly what the batch alone would have given.

#include "FileRepositoryFixture.h"
#include "RepositoryStore.h"

#include "domain/StoredFileLookup.h"

#include <functional>
#include <map>
#include <set>
#include <tuple>

using namespace repositorytest;

namespace {

const QString kRoot = QStringLiteral("/r");
const QString kNested = QStringLiteral("/r/n");

IndexedFile inRoot(const QString &name, qint64 size = 100)
{
    IndexedFile f = scanned(kRoot + u'/' + name, kRoot);
    f.byteSize = size;
    return f;
}

const QUuid kRootID = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-000000000001}"));
const QUuid kNestedID = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-000000000002}"));

// A store as a first scan of both roots left it: "/r/z.txt" came first, so its record is first
// in the store's order; "/r/n/x.txt" is in both roots; "/r/a.txt" has recognised text.
void firstScans(Store &store)
{
    store.addRoot(kRootID, kRoot);
    store.addRoot(kNestedID, kNested);
    store.repository->upsertSearchable(
        batch(kRootID, 1,
              {inRoot(QStringLiteral("z.txt")), inRoot(QStringLiteral("a.txt")), inRoot(QStringLiteral("b.txt")),
               inRoot(QStringLiteral("c.txt")), inRoot(QStringLiteral("n/x.txt"))}));
    store.repository->upsertSearchable(batch(
        kNestedID, 1,
        {scanned(kNested + QStringLiteral("/x.txt"), kNested), scanned(kNested + QStringLiteral("/y.txt"), kNested)}));
    store.record(kRoot + QStringLiteral("/a.txt"))->setOcrText(QStringLiteral("recognised"));
    store.repository->save();
}

class FileRepositoryLookupTest : public ::testing::Test
{
protected:
    PinnedLocale locale;
    TempHome home;
};

// Each case runs on two stores given the same work: one takes the rescan's batch with what was
// looked up before the work in between, with every looked-up text marked, the other the batch
// alone. A mark in what the index is handed shows the lookup was used; either way both stores
// must end the same and hand the index the same.
TEST_F(FileRepositoryLookupTest, WhatWasLookedUpIsUsedOnlyWhileNoSaveSinceCouldHaveChangedIt)
{
    const IndexedFile a = inRoot(QStringLiteral("a.txt")), b = inRoot(QStringLiteral("b.txt")),
                      c = inRoot(QStringLiteral("c.txt")), x = inRoot(QStringLiteral("n/x.txt"));
    struct Case
    {
        const char *name;
        QList<IndexedFile> files;
        // What happens in the store between the lookup and the batch.
        std::function<void(Store &)> between;
        bool lookupUsed;
    };
    const std::vector<Case> cases{
        {"nothing in between", {a, b, c, x}, [](Store &) {}, true},
        {"the record of a scanned file renamed",
         {a, b, c},
         [](Store &s) {
             s.record(kRoot + QStringLiteral("/b.txt"))->setNormalizedPath(kRoot + QStringLiteral("/renamed.txt"));
             s.repository->save();
         },
         false},
        {"a record that comes first in the store moved onto a scanned path",
         {a, b, c},
         [](Store &s) {
             s.record(kRoot + QStringLiteral("/z.txt"))->setNormalizedPath(kRoot + QStringLiteral("/b.txt"));
             s.repository->save();
         },
         false},
        {"a scanned file's record moved to the trash",
         {a, b, c},
         [](Store &s) { s.repository->deleteFile(s.record(kRoot + QStringLiteral("/c.txt"))); },
         false},
        {"a batch of the nested root that changes a shared file",
         {a, x},
         [](Store &s) {
             IndexedFile changed = scanned(kNested + QStringLiteral("/x.txt"), kNested);
             changed.byteSize = 555;
             s.repository->upsertSearchable(batch(kNestedID, 2, {changed}));
         },
         false},
        {"a scan of the nested root that leaves the shared file out, and its reconcile",
         {a, b, x},
         [](Store &s) {
             s.repository->upsertSearchable(
                 batch(kNestedID, 2, {scanned(kNested + QStringLiteral("/y.txt"), kNested)}));
             s.repository->reconcile(kNestedID, 2);
         },
         true},
        {"the batch before, which named a file of this one",
         {a, b},
         [b](Store &s) { s.repository->upsertSearchable(batch(kRootID, 2, {b})); },
         false},
        {"a file named twice in the batch", {a, b, a}, [](Store &) {}, false},
        {"a file changed on disk since the last scan",
         {a, inRoot(QStringLiteral("b.txt"), 999), c},
         [](Store &) {},
         false},
        {"a scanned file's record renamed and not saved yet",
         {a, b},
         [](Store &s) {
             s.record(kRoot + QStringLiteral("/b.txt"))->setNormalizedPath(kRoot + QStringLiteral("/pending.txt"));
         },
         false},
    };

    int number = 0;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const QString folder = home.dataHome() + u'/' + QString::number(++number);
        Store looked(folder + QStringLiteral("/looked"));
        Store plain(folder + QStringLiteral("/plain"));
        firstScans(looked);
        firstScans(plain);

        IndexBatch withLookup = batch(kRootID, 2, test.files);
        withLookup.unchanged = looked.repository->storedFileLookup(kRootID)->lookUp(kRootID, test.files);
        ASSERT_EQ(withLookup.unchanged.size(), test.files.size());
        for (std::optional<IndexBatch::Unchanged> &found : withLookup.unchanged) {
            if (found)
                found->ocrText += QStringLiteral(" (looked up)");
        }
        test.between(looked);
        test.between(plain);

        const auto written = looked.repository->upsertSearchable(withLookup);
        const auto expected = plain.repository->upsertSearchable(batch(kRootID, 2, test.files));
        const bool used = std::any_of(written.begin(), written.end(), [](const FileRepository::Searchable &file) {
            return file.ocrText.endsWith(QStringLiteral(" (looked up)"));
        });
        EXPECT_EQ(used, test.lookupUsed);
        // Unmarked, what the index is handed is the same either way.
        QList<FileRepository::Searchable> unmarked = written;
        for (FileRepository::Searchable &file : unmarked)
            file.ocrText.remove(QStringLiteral(" (looked up)"));
        EXPECT_EQ(described(looked, unmarked), described(plain, expected));
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_EQ(looked.contents(), plain.contents());
        // The reconcile after the complete scan finds the same stale memberships.
        EXPECT_EQ(looked.repository->reconcile(kRootID, 2).size(), plain.repository->reconcile(kRootID, 2).size());
        EXPECT_EQ(looked.contents(), plain.contents());
    }
}

// The lookup's own verdict: a file is found unchanged only when the scan would change nothing of
// its record nor of its membership in the root, and then with what the index keeps of it.
TEST_F(FileRepositoryLookupTest, ALookupFindsExactlyTheFilesTheScanLeavesUnchanged)
{
    Store store(home.dataHome() + QStringLiteral("/store"));
    firstScans(store);
    IndexedFile moved = inRoot(QStringLiteral("c.txt"));
    moved.relativePath = QStringLiteral("elsewhere/c.txt");
    IndexedFile touched = inRoot(QStringLiteral("b.txt"));
    touched.modifiedAt = utc(2025, 5, 5);
    const QList<IndexedFile> files{inRoot(QStringLiteral("a.txt")),
                                   touched,
                                   moved,
                                   inRoot(QStringLiteral("new.txt")),
                                   scanned(kNested + QStringLiteral("/y.txt"), kNested),
                                   inRoot(QStringLiteral("a.txt"))};
    // A root with nothing stored yet (its first scan) has nothing to look up.
    EXPECT_EQ(store.repository->storedFileLookup(QUuid::createUuid()), nullptr);
    const auto found = store.repository->storedFileLookup(kRootID)->lookUp(kRootID, files);
    ASSERT_EQ(found.size(), files.size());
    const auto recordA = store.record(kRoot + QStringLiteral("/a.txt"));
    for (const qsizetype i : {0, 5}) {
        ASSERT_TRUE(found[i]) << i;
        EXPECT_EQ(found[i]->recordID, recordA->id());
        EXPECT_EQ(found[i]->ocrText, QStringLiteral("recognised"));
        EXPECT_EQ(found[i]->lastSeenGeneration, 1);
    }
    // Changed on disk, moved within the root, not in the store, and in the store but not in
    // this root (the nested root holds it).
    for (const qsizetype i : {1, 2, 3, 4})
        EXPECT_FALSE(found[i]) << i;
    EXPECT_EQ(store.context().hasChanges(), false);
}

// Every value a scan sets takes part in the verdict: a file with all of them set is found
// unchanged, and a change to any one of them is seen.
TEST_F(FileRepositoryLookupTest, EveryValueTheScanSetsTakesPartInTheVerdict)
{
    Store store(home.dataHome() + QStringLiteral("/every"));
    store.addRoot(kRootID, kRoot);
    IndexedFile full = inRoot(QStringLiteral("full.pdf"), 123456);
    full.pathExtension = QStringLiteral("pdf");
    full.contentTypeIdentifier = QStringLiteral("application/pdf");
    full.category = FileCategory::documents;
    full.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    full.modifiedAt = QDateTime::fromMSecsSinceEpoch(1700000500456, Qt::UTC);
    full.resourceIdentifier = QStringLiteral("2049:123");
    full.volumeIdentifier = QStringLiteral("8:1");
    full.downloadSource = QStringLiteral("example.org");
    full.downloadAgent = QStringLiteral("Browser");
    full.isScreenshot = true;
    full.lastUsedAt = QDateTime::fromMSecsSinceEpoch(1700000900789, Qt::UTC);
    store.repository->upsertSearchable(batch(kRootID, 1, {full}));
    store.repository->save();
    const std::shared_ptr<StoredFileLookup> lookup = store.repository->storedFileLookup(kRootID);
    ASSERT_TRUE(lookup);
    EXPECT_TRUE(lookup->lookUp(kRootID, {full}).value(0));

    const std::vector<std::pair<const char *, std::function<void(IndexedFile &)>>> changes{
        {"name", [](IndexedFile &f) { f.displayName = QStringLiteral("Full.pdf"); }},
        {"extension", [](IndexedFile &f) { f.pathExtension = QStringLiteral("PDF"); }},
        {"type", [](IndexedFile &f) { f.contentTypeIdentifier = QStringLiteral("text/plain"); }},
        {"category", [](IndexedFile &f) { f.category = FileCategory::images; }},
        {"size", [](IndexedFile &f) { f.byteSize += 1; }},
        {"created", [](IndexedFile &f) { f.createdAt = f.createdAt.addMSecs(1); }},
        {"modified", [](IndexedFile &f) { f.modifiedAt = f.modifiedAt.addMSecs(1); }},
        {"identity", [](IndexedFile &f) { f.resourceIdentifier = QStringLiteral("2049:124"); }},
        {"no identity", [](IndexedFile &f) { f.resourceIdentifier.reset(); }},
        {"volume", [](IndexedFile &f) { f.volumeIdentifier = QStringLiteral("8:2"); }},
        {"source", [](IndexedFile &f) { f.downloadSource = QStringLiteral("example.com"); }},
        {"empty source", [](IndexedFile &f) { f.downloadSource = QStringLiteral(""); }},
        {"no source", [](IndexedFile &f) { f.downloadSource.reset(); }},
        {"agent", [](IndexedFile &f) { f.downloadAgent.reset(); }},
        {"screenshot", [](IndexedFile &f) { f.isScreenshot = false; }},
        {"last use", [](IndexedFile &f) { f.lastUsedAt = f.lastUsedAt->addSecs(60); }},
        {"no last use", [](IndexedFile &f) { f.lastUsedAt.reset(); }},
        {"availability", [](IndexedFile &f) { f.availability = AvailabilityState::unavailable; }},
    };
    for (const auto &[what, change] : changes) {
        IndexedFile changed = full;
        change(changed);
        EXPECT_FALSE(lookup->lookUp(kRootID, {changed}).value(0)) << what;
    }
}

} // namespace
