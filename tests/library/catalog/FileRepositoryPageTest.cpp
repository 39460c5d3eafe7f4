// The queries behind a folder's list, the screenshot and large-file pages and the duplicate
// search: the same records in the same order as reading every record would give, over saved
// rows and pending work alike.

#include "FileRepositoryFixture.h"

#include "domain/StandardOrder.h"

using namespace repositorytest;

namespace {

// The reference and the list under test are both asked with this one cut-off, so a difference
// between them cannot come from the date window.
const QDateTime kCutoff = utc(2024, 2, 25, 10);

// Pages are compared by id rather than by name: two records below are both called a.png, and a
// swap of the two would not show in a list of names.
std::vector<QUuid> ids(const Records &records)
{
    std::vector<QUuid> result;
    for (const auto &record : records)
        result.push_back(record->id());
    return result;
}

// Each expectation works the answer out a second way, through the repository's plain queries and a
// filter of its own, and compares ids and order. The references read the same context, pending
// work included, so they can be asked again after each change without a save.
class FileRepositoryPageTest : public RepositoryTest
{
protected:
    // The folder's list read the long way: every match of the library, then the folder's own.
    std::vector<QUuid> folderReference(const QUuid &rootID, const ParsedQuery &parsed, SortOption sort, qint64 limit)
    {
        // A set, so that a file with several memberships in the folder still counts once.
        QSet<QUuid> members;
        for (const auto &membership : memberships(rootID))
            members.insert(membership->fileID());
        std::vector<QUuid> result;
        // The query runs without a practical limit and the loop below cuts the list. Limiting here
        // would let newer files of other folders use up the places before the folder's own are
        // picked out.
        for (const auto &record :
             repository->query(FileCategory::all, parsed, sort, kCutoff, std::numeric_limits<qint64>::max())) {
            if (members.contains(record->id()) && qint64(result.size()) < limit)
                result.push_back(record->id());
        }
        return result;
    }

    // The limit of 4 is smaller than the folder's list, so a limit applied too early changes the
    // result. The keyword drops the "other" files, which shows that the membership test and the
    // keyword test work together.
    void expectFolderLists(const QUuid &rootID, const char *when)
    {
        SCOPED_TRACE(when);
        ParsedQuery word;
        word.keywords = {QStringLiteral("report")};
        for (const SortOption sort : {SortOption::modifiedDescending, SortOption::nameAscending}) {
            for (const ParsedQuery &parsed : {ParsedQuery(), word}) {
                const std::vector<QUuid> expected = folderReference(rootID, parsed, sort, 4);
                EXPECT_EQ(ids(repository->queryInRoot(rootID, FileCategory::all, parsed, sort, kCutoff, 4)), expected);
            }
        }
    }

    // The tool pages read the long way: every available record, kept, then ordered stably.
    template <typename Keep>
    std::vector<QUuid> pageReference(const Keep &keep, SortOption sort)
    {
        Records kept;
        for (const auto &record : repository->allAvailableFiles()) {
            if (keep(*record))
                kept.append(record);
        }
        // The comparator names no tie-break and the sort is stable, so equal keys stay in the
        // order allAvailableFiles gives. The pages are held to that order, unlike query results,
        // whose ties go to names and ids.
        std::stable_sort(kept.begin(), kept.end(), [sort](const auto &a, const auto &b) {
            switch (sort) {
            case SortOption::modifiedDescending:
                return a->modifiedAt() > b->modifiedAt();
            case SortOption::modifiedAscending:
                return a->modifiedAt() < b->modifiedAt();
            case SortOption::nameAscending:
                return StandardOrder::compare(a->displayName(), b->displayName()) < 0;
            case SortOption::nameDescending:
                return StandardOrder::compare(a->displayName(), b->displayName()) > 0;
            case SortOption::sizeDescending:
                return a->byteSize() > b->byteSize();
            case SortOption::sizeAscending:
                return a->byteSize() < b->byteSize();
            }
            return false;
        });
        return ids(kept);
    }

    // Candidates are collected and their sizes counted in one pass, then sizes held by a single
    // record are dropped. In the first saved state 2000 is held by b.png, c.png and the second
    // a.png, and 500 by the first a.png and photo.png, which leaves five candidates.
    QList<FileRepository::DuplicateCandidate> candidatesReference()
    {
        QList<FileRepository::DuplicateCandidate> all;
        QHash<qint64, int> sizes;
        for (const auto &record : repository->allAvailableFiles()) {
            if (record->availability() != AvailabilityState::cloudOnly && record->byteSize() > 0) {
                all.append({record->id(), record->normalizedPath(), record->byteSize()});
                ++sizes[record->byteSize()];
            }
        }
        // Runs after the counting is complete, because the second record of a size may come long
        // after the first.
        all.removeIf([&](const auto &c) { return sizes.value(c.byteSize) < 2; });
        return all;
    }

    void expectPagesMatch(const char *when)
    {
        SCOPED_TRACE(when);
        // Both the flag and the category must hold for the screenshot page; photo.png below has
        // the category without the flag and stays off it.
        const auto screenshot = [](const FileRecord &r) {
            return r.isScreenshot() && r.category() == FileCategory::images;
        };
        const auto large = [](const FileRecord &r) { return r.byteSize() >= 1000; };
        for (const SortOption sort : allCases<SortOption>()) {
            SCOPED_TRACE(caseName(sort).toStdString());
            EXPECT_EQ(ids(repository->screenshotFiles(sort)), pageReference(screenshot, sort));
            EXPECT_EQ(ids(repository->filesOfAtLeast(1000, sort)), pageReference(large, sort));
        }
        EXPECT_EQ(repository->duplicateCandidates(), candidatesReference());
    }

    // With save false the record stays a pending insert in the context. The path is built from the
    // name, so the two a.png records share one path as well.
    std::shared_ptr<FileRecord> add(const QString &name, qint64 size, const QDateTime &modified, bool screenshot = true,
                                    bool save = true)
    {
        FileRecord::Values v;
        v.displayName = name;
        v.normalizedPath = QStringLiteral("/shots/") + name;
        v.byteSize = size;
        v.modifiedAt = modified;
        v.createdAt = modified;
        v.category = FileCategory::images;
        v.isScreenshot = screenshot;
        auto record = std::make_shared<FileRecord>(v);
        context().insert(record);
        if (save)
            context().save();
        return record;
    }
};

} // namespace

// One folder's list is checked after each way its memberships can change: a batch, a reconcile, an
// unsaved insert, an unsaved deletion and a reopened store.
TEST_F(FileRepositoryPageTest, AFolderListsItsOwnRecordsBeforeTheLimitAsItsMembershipsChange)
{
    const auto a = addRoot(QStringLiteral("/a"), 1);
    const auto b = addRoot(QStringLiteral("/b"), 1);
    QList<IndexedFile> inA, inB;
    for (int i = 0; i < 7; ++i) {
        IndexedFile file = scanned(QStringLiteral("/a/report %1.txt").arg(i), QStringLiteral("/a"));
        file.modifiedAt = utc(2023, 1, 1 + i);
        inA.append(file);
        // Even numbers add an "other" file dated a year earlier, so inA holds 11 files: seven
        // reports and four others.
        if (i % 2 == 0) {
            IndexedFile other = scanned(QStringLiteral("/a/other %1.txt").arg(i), QStringLiteral("/a"));
            other.modifiedAt = utc(2022, 1, 1 + i);
            inA.append(other);
        }
    }
    // Newer than every file of /a, so an unrestricted list of 4 holds none of them.
    for (int i = 0; i < 5; ++i) {
        IndexedFile file = scanned(QStringLiteral("/b/report b%1.txt").arg(i), QStringLiteral("/b"));
        file.modifiedAt = utc(2024, 2, 1 + i);
        inB.append(file);
    }
    repository->upsert(batch(a->id(), 1, inA));
    repository->upsert(batch(b->id(), 1, inB));
    expectFolderLists(a->id(), "saved");
    // The reports of /a are dated 1 to 7 January 2023, so report 6 is its newest, although all
    // five files of /b are newer still.
    ASSERT_EQ(repository->queryInRoot(a->id(), FileCategory::all, {}, SortOption::modifiedDescending, kCutoff, 4)
                  .first()
                  ->displayName(),
              QStringLiteral("report 6.txt"));

    // A file of /b scanned into /a too (nested roots): it joins /a's list once.
    repository->upsert(batch(a->id(), 1, {scanned(QStringLiteral("/b/report b4.txt"), QStringLiteral("/a"))}, false));
    expectFolderLists(a->id(), "after a batch");

    // Files the next scan of /a does not see leave it.
    repository->upsert(batch(a->id(), 2, inA.mid(3)));
    repository->reconcile(a->id(), 2);
    expectFolderLists(a->id(), "after a reconcile");
    expectFolderLists(b->id(), "the other folder");

    // Memberships inserted and deleted without a save.
    const auto pending = std::make_shared<RootMembership>(
        QUuid::createUuid(), a->id(),
        repository->query(FileCategory::all, {}, SortOption::modifiedDescending, kCutoff, 1).first()->id(),
        QStringLiteral("x"), 2);
    context().insert(pending);
    expectFolderLists(a->id(), "a pending membership");
    context().save();
    context().remove(memberships(a->id()).first());
    expectFolderLists(a->id(), "a pending deletion");
    context().save();
    const std::vector<QUuid> before =
        ids(repository->queryInRoot(a->id(), FileCategory::all, {}, SortOption::nameAscending, kCutoff, 4));
    reopen();
    EXPECT_EQ(ids(repository->queryInRoot(a->id(), FileCategory::all, {}, SortOption::nameAscending, kCutoff, 4)),
              before);
    // A root id that no folder has gives an empty list, not the unrestricted one.
    EXPECT_TRUE(repository->queryInRoot(QUuid::createUuid(), FileCategory::all, {}, SortOption::nameAscending, kCutoff)
                    .isEmpty());
}

TEST_F(FileRepositoryPageTest, ToolPagesAndDuplicateCandidatesKeepTheStoresOrderThroughPendingWork)
{
    // Equal dates, names and sizes, so that the pages' ties show the order the records come in.
    const QDateTime day = utc(2024, 1, 5, 9);
    add(QStringLiteral("b.png"), 2000, day);
    add(QStringLiteral("a.png"), 500, day);
    // One millisecond later than the rest, so the date orders must tell it apart while the other
    // records tie.
    add(QStringLiteral("c.png"), 2000, day.addMSecs(1));
    add(QStringLiteral("a.png"), 2000, day);
    add(QStringLiteral("photo.png"), 500, day, false);
    // Two records of equal size that are still no duplicates: size 0 is left out of the
    // candidates.
    add(QStringLiteral("empty.png"), 0, day);
    add(QStringLiteral("empty too.png"), 0, day);
    // Cloud-only at first, so its 500 bytes do not make it a candidate; once it turns available
    // further down, it joins the other records of that size.
    auto cloud = add(QStringLiteral("cloud.png"), 500, day);
    cloud->setAvailability(AvailabilityState::cloudOnly);
    auto gone = add(QStringLiteral("gone.png"), 2000, day);
    gone->setAvailability(AvailabilityState::missing);
    context().save();
    expectPagesMatch("saved");

    // New records listed before they are saved, and a changed one.
    auto late = add(QStringLiteral("late.png"), 2000, day, true, false);
    add(QStringLiteral("later.png"), 500, day, true, false);
    expectPagesMatch("pending inserts");
    // The date moves on a record that has not been saved yet, while the next line changes one that
    // has: both kinds of pending change must reach the pages.
    late->setModifiedAt(day.addDays(-1));
    cloud->setAvailability(AvailabilityState::available);
    expectPagesMatch("pending changes");
    // The two late records were already listed as pending inserts; becoming saved rows must
    // neither list them twice nor move them among their ties.
    context().save();
    expectPagesMatch("saved after being listed");
    reopen();
    expectPagesMatch("reopened");
}
