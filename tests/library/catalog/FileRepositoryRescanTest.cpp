// A rescan that finds files changed in every way among unchanged ones: what it stores, what it
// hands to the full-text index, and what listeners learn.

#include "FileRepositoryFixture.h"

#include <QCoreApplication>
#include <QSignalSpy>

using namespace repositorytest;

namespace {

// Stores eleven files under /r at generation 1, then rescans them at generation 2 in two batches
// with files changed, renamed, moved, replaced, added and missing. It compares what
// upsertSearchable hands back, the ids in the modelsChanged notices and what reconcile deletes,
// then reads records, memberships and queries before and after a reopen. The ids noted by path
// after the first scan tie the phases together: they tell a kept record from a new one. Batches
// must come before the reconcile of their generation, which judges files by it.
class FileRepositoryRescanTest : public RepositoryTest
{
protected:
    // Runs the scenario; with `pendingWork`, the context holds an unsaved change to a record of
    // another folder when the rescan starts, so stored rows are looked up the long way.
    void rescanEveryKindOfChange(bool pendingWork);
};

// The inode goes into the resource identifier, so 5 gives "2049:5". Two files built with one inode
// but different paths therefore stand for a rename or move, and one path with two inodes for a
// replaced file.
IndexedFile file(const QString &path, int inode, qint64 size = 100)
{
    IndexedFile f = scanned(path, QStringLiteral("/r"));
    f.resourceIdentifier = QStringLiteral("2049:%1").arg(inode);
    f.volumeIdentifier = QStringLiteral("8:1");
    f.byteSize = size;
    return f;
}

// Every value a scan sets, as the record holds it.
void expectScannedValues(const FileRecord &record, const IndexedFile &f)
{
    // Added to the failure messages because the caller runs this in a loop, where a bare value
    // mismatch would not tell which file it belongs to.
    const std::string path = f.path.toStdString();
    EXPECT_EQ(record.normalizedPath(), f.path);
    EXPECT_EQ(record.displayName(), f.displayName) << path;
    EXPECT_EQ(record.pathExtension(), f.pathExtension) << path;
    EXPECT_EQ(record.contentTypeIdentifier(), f.contentTypeIdentifier) << path;
    EXPECT_EQ(record.category(), f.category) << path;
    EXPECT_EQ(record.byteSize(), f.byteSize) << path;
    EXPECT_EQ(record.createdAt(), f.createdAt) << path;
    EXPECT_EQ(record.modifiedAt(), f.modifiedAt) << path;
    EXPECT_EQ(record.resourceIdentifier(), f.resourceIdentifier) << path;
    EXPECT_EQ(record.volumeIdentifier(), f.volumeIdentifier) << path;
    EXPECT_EQ(record.downloadSource(), f.downloadSource) << path;
    EXPECT_EQ(record.downloadAgent(), f.downloadAgent) << path;
    EXPECT_EQ(record.availability(), f.availability) << path;
    EXPECT_EQ(record.isScreenshot(), f.isScreenshot) << path;
    EXPECT_EQ(record.lastUsedAt(), f.lastUsedAt) << path;
}

void FileRepositoryRescanTest::rescanEveryKindOfChange(bool pendingWork)
{
    const auto other = addRoot(QStringLiteral("/o"), 1);
    // A file outside /r supplies the record for the pending change, so the unsaved text cannot
    // disturb what is expected of /r. It also shows up later as x.txt in the queries over the
    // whole library.
    const auto elsewhere = repository->upsertSearchable(batch(other->id(), 1, {scanned(QStringLiteral("/o/x.txt"))}));
    const auto root = addRoot(QStringLiteral("/r"), 1);

    IndexedFile same = file(QStringLiteral("/r/same.txt"), 1);
    same.downloadSource = QStringLiteral("example.com");
    same.downloadAgent = QStringLiteral("Firefox");
    // The 250 ms matter: if the store dropped the fraction, the value read back would differ from
    // the scanned one.
    same.lastUsedAt = utc(2024, 3, 1, 12, 0, 0, 250);
    const IndexedFile sized = file(QStringLiteral("/r/size.txt"), 2);
    const IndexedFile modified = file(QStringLiteral("/r/modified.txt"), 3);
    const IndexedFile created = file(QStringLiteral("/r/created.txt"), 4);
    const IndexedFile renamedFrom = file(QStringLiteral("/r/old name.txt"), 5);
    const IndexedFile movedFrom = file(QStringLiteral("/r/a/moved.txt"), 6);
    const IndexedFile replaced = file(QStringLiteral("/r/replaced.txt"), 7);
    const IndexedFile gone = file(QStringLiteral("/r/gone.txt"), 8);
    const IndexedFile inVanished1 = file(QStringLiteral("/r/sub/x.txt"), 9);
    const IndexedFile inVanished2 = file(QStringLiteral("/r/sub/y.txt"), 10);
    IndexedFile screenshot = file(QStringLiteral("/r/Screenshot 1.png"), 11);
    screenshot.category = FileCategory::images;
    screenshot.isScreenshot = true;
    const QList<IndexedFile> before{same,     sized,      modified,    created, renamedFrom, movedFrom,
                                    replaced, screenshot, inVanished1, gone,    inVanished2};
    QHash<QString, QUuid> firstIDs;
    for (const auto &stored : repository->upsertSearchable(batch(root->id(), 1, before)))
        firstIDs.insert(stored.path, stored.id);
    // Paths are the keys, so equal sizes show that eleven different paths came back.
    ASSERT_EQ(firstIDs.size(), before.size());
    ASSERT_TRUE(repository->reconcile(root->id(), 1).isEmpty());
    // Text is given to an unchanged file and to one that will be replaced at its path. Both must
    // keep it, since a scan carries no recognised text. It is saved here so that the later pending
    // state comes only from `pendingWork`.
    for (const QString &path : {same.path, replaced.path}) {
        repository->file(firstIDs.value(path))->setOcrText(QStringLiteral("kept words"));
        repository->save();
    }

    IndexedFile sizedAfter = sized;
    sizedAfter.byteSize = 5'000'000;
    IndexedFile modifiedAfter = modified;
    // One millisecond is the smallest step these times can hold, so a comparison by whole seconds
    // would miss this change.
    modifiedAfter.modifiedAt = modified.modifiedAt.addMSecs(1);
    IndexedFile createdAfter = created;
    createdAfter.createdAt = created.createdAt.addSecs(-3600);
    // Same inode as the old name but a new path. Records are matched by path, so this is expected
    // to end as a new record, and the old one goes at the reconcile.
    IndexedFile renamedTo = file(QStringLiteral("/r/new name.txt"), 5);
    IndexedFile movedTo = file(QStringLiteral("/r/b/moved.txt"), 6);
    IndexedFile replacedBy = file(QStringLiteral("/r/replaced.txt"), 99, 7);
    const IndexedFile added = file(QStringLiteral("/r/added.txt"), 12);
    // Unchanged files sit between changed ones, and the order differs from the first scan, so
    // results cannot be right merely by position.
    const QList<IndexedFile> first{same, sizedAfter, renamedTo, screenshot, modifiedAfter};
    const QList<IndexedFile> second{movedTo, createdAfter, replacedBy, added};

    std::shared_ptr<FileRecord> unsaved;
    if (pendingWork) {
        unsaved = repository->file(elsewhere[0].id);
        unsaved->setOcrText(QStringLiteral("unsaved words"));
        ASSERT_TRUE(context().hasChanges());
    }
    // Delivers notices still queued from the setup before the spy exists; otherwise ids from the
    // first scan could be counted as touched by the rescan.
    QCoreApplication::processEvents();
    QSignalSpy notices(&context(), &ModelContext::modelsChanged);
    const auto handedFirst = repository->upsertSearchable(batch(root->id(), 2, first, false));
    QCoreApplication::processEvents();
    const auto handedSecond = repository->upsertSearchable(batch(root->id(), 2, second));
    QCoreApplication::processEvents();
    // Holds with pending work too: saving the rescan also saves the unsaved text on the record in
    // /o.
    EXPECT_FALSE(context().hasChanges());

    // What the index is handed: every file of the batch, in its order, with the record's id and
    // recognised text; a path seen before keeps its record, a new path has a new one.
    QList<FileRepository::Searchable> handed = handedFirst + handedSecond;
    const QList<IndexedFile> rescanned = first + second;
    ASSERT_EQ(handed.size(), rescanned.size());
    // Three paths are new: "new name.txt", "b/moved.txt" and "added.txt". Collecting their ids in
    // a set means a shared id would leave fewer than three.
    QSet<QUuid> newIDs;
    for (qsizetype i = 0; i < handed.size(); ++i) {
        const IndexedFile &f = rescanned[i];
        const FileRepository::Searchable &h = handed[i];
        EXPECT_EQ(h.path, f.path);
        EXPECT_EQ(h.displayName, f.displayName) << f.path.toStdString();
        EXPECT_EQ(h.downloadSource, f.downloadSource.value_or(QString())) << f.path.toStdString();
        const bool kept = firstIDs.contains(f.path);
        if (kept) {
            EXPECT_EQ(h.id, firstIDs.value(f.path)) << f.path.toStdString();
        } else {
            newIDs.insert(h.id);
        }
        const bool hasText = f.path == same.path || f.path == replaced.path;
        EXPECT_EQ(h.ocrText, hasText ? QStringLiteral("kept words") : QString()) << f.path.toStdString();
    }
    EXPECT_EQ(newIDs.size(), 3);

    // The change notices name the stored records the rescan changed, and no record it found
    // unchanged (new records reach the catalogue, checked below, as inserts).
    QSet<QUuid> noticed;
    // Ids are united over the notices, so the test does not depend on how many notices the changes
    // are spread over.
    for (const QList<QVariant> &notice : std::as_const(notices))
        noticed.unite(notice.at(0).value<QSet<QUuid>>());
    const QSet<QUuid> unchanged{firstIDs.value(same.path), firstIDs.value(screenshot.path)};
    QSet<QUuid> written;
    // Only files whose path was there before are listed; a new path has no entry in `firstIDs` and
    // would look up a null id.
    for (const IndexedFile &f : {sizedAfter, modifiedAfter, createdAfter, replacedBy})
        written.insert(firstIDs.value(f.path));
    for (const QUuid &id : written)
        EXPECT_TRUE(noticed.contains(id)) << id.toString().toStdString();
    for (const QUuid &id : unchanged)
        EXPECT_FALSE(noticed.contains(id)) << id.toString().toStdString();

    // Reconcile removes what the rescan did not see: the old places of the renamed and moved
    // files, the removed file and the vanished folder's files.
    QList<QUuid> deleted = repository->reconcile(root->id(), 2);
    std::sort(deleted.begin(), deleted.end());
    QList<QUuid> expectedDeleted;
    for (const IndexedFile &f : {renamedFrom, movedFrom, gone, inVanished1, inVanished2})
        expectedDeleted.append(firstIDs.value(f.path));
    std::sort(expectedDeleted.begin(), expectedDeleted.end());
    EXPECT_EQ(deleted, expectedDeleted);

    const QDateTime cutoff = utc(2000, 1, 1);
    // Runs once on the open library and once after reopen(), so it fetches afresh instead of
    // holding records. A failed ASSERT leaves only this lambda, and the steps after the call still
    // run.
    const auto check = [&] {
        SCOPED_TRACE(pendingWork ? "with pending work" : "without pending work");
        const auto records = context().fetch(FetchDescriptor<FileRecord>(
            Predicate::startsWith(FileRecord::normalizedPathAttribute, QStringLiteral("/r/")),
            {SortDescriptor::forward(FileRecord::normalizedPathAttribute)}));
        QList<IndexedFile> expected = rescanned;
        // Must give the same order as the fetch, as the two lists are compared by index. Plain
        // comparison puts "Screenshot 1.png" before the lower-case names.
        std::sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) { return a.path < b.path; });
        ASSERT_EQ(records.size(), expected.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            expectScannedValues(*records[i], expected[i]);
            // A record keeps the generation of the scan that last wrote it.
            const bool untouched = unchanged.contains(records[i]->id());
            EXPECT_EQ(records[i]->lastSeenGeneration(), untouched ? 1 : 2) << expected[i].path.toStdString();
        }
        const auto seen = memberships(root->id());
        ASSERT_EQ(seen.size(), expected.size());
        QHash<QUuid, QString> relative;
        for (const auto &membership : seen) {
            // Unlike the records, memberships of unchanged files must reach generation 2 as well,
            // or the reconcile would have taken those files for gone.
            EXPECT_EQ(membership->lastSeenGeneration(), 2) << membership->relativePath().toStdString();
            relative.insert(membership->fileID(), membership->relativePath());
        }
        for (qsizetype i = 0; i < records.size(); ++i)
            EXPECT_EQ(relative.value(records[i]->id()), expected[i].relativePath);
        ASSERT_EQ(memberships(other->id()).size(), 1);

        // The catalogue the queries read follows: names, sizes, dates, the screenshot.
        EXPECT_EQ(names(repository->query(FileCategory::all, {}, SortOption::nameAscending, cutoff)),
                  (std::vector<std::string>{"added.txt", "created.txt", "modified.txt", "moved.txt", "new name.txt",
                                            "replaced.txt", "same.txt", "Screenshot 1.png", "size.txt", "x.txt"}));
        ParsedQuery large;
        large.minBytes = 1'000'000;
        EXPECT_EQ(names(repository->query(FileCategory::all, large, SortOption::nameAscending, cutoff)),
                  std::vector<std::string>{"size.txt"});
        EXPECT_EQ(names(repository->query(FileCategory::all, {}, SortOption::modifiedDescending, cutoff, 1)),
                  std::vector<std::string>{"modified.txt"});
        EXPECT_EQ(names(repository->screenshotFiles(SortOption::nameAscending)),
                  std::vector<std::string>{"Screenshot 1.png"});
        ParsedQuery words;
        words.keywords = {QStringLiteral("kept")};
        EXPECT_EQ(names(repository->query(FileCategory::all, words, SortOption::nameAscending, cutoff)),
                  (std::vector<std::string>{"replaced.txt", "same.txt"}));
        // The 5,000,000 bytes are size.txt and the 7 are replaced.txt. The eight files of 100
        // bytes are the other seven under /r and x.txt in /o, which makes 5,000,807.
        EXPECT_EQ(repository->libraryStats(cutoff).totalBytes, 5'000'000 + 7 + 100 * 8);
    };
    check();
    reopen();
    check();
    if (pendingWork) {
        // Nothing here saved this text explicitly; it reached the store with the rescan's save.
        EXPECT_EQ(repository->file(elsewhere[0].id)->ocrText(), QStringLiteral("unsaved words"));
    }
}

} // namespace

TEST_F(FileRepositoryRescanTest, EveryKindOfChangeAmongUnchangedFiles)
{
    rescanEveryKindOfChange(false);
}

// Same expectations as without pending work, so both ways of looking up stored rows must agree on
// what changed.
TEST_F(FileRepositoryRescanTest, EveryKindOfChangeWhileOtherWorkIsPending)
{
    rescanEveryKindOfChange(true);
}
