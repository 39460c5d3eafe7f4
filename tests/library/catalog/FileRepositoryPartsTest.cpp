// The parts of the repository on their own, over one shared state.

#include "FileRepositoryFixture.h"

#include "library/catalog/FileRepositoryQueries.h"
#include "library/catalog/FileRepositoryRoots.h"
#include "library/catalog/FileRepositoryScanWriter.h"
#include "library/catalog/FileRepositoryState.h"
#include "library/catalog/RootMembershipSweep.h"

using namespace repositorytest;

namespace {

class FileRepositoryPartsTest : public RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // The parts get a state of their own, beside none of the door's.
        repository.reset();
    }
};

} // namespace

// What one part writes, the others see through the state they share: the catalogue the queries
// read and the index of a root's files follow the writer's and the roots' changes.
TEST_F(FileRepositoryPartsTest, PartsOverOneStateSeeEachOthersWork)
{
    FileRepositoryState state(*opened.container);
    FileRepositoryRoots roots(state);
    FileRepositoryScanWriter writer(state);
    FileRepositoryQueries queries(state);
    const QDateTime cutoff = utc(2024, 1, 1);

    auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("lib"), QStringLiteral("/lib"));
    roots.insertRoot(root);
    const QList<IndexedFile> files{scanned(QStringLiteral("/lib/a.txt"), QStringLiteral("/lib")),
                                   scanned(QStringLiteral("/lib/b.txt"), QStringLiteral("/lib"))};
    ASSERT_EQ(writer.upsertSearchable(batch(root->id(), 1, files)).size(), 2);
    EXPECT_EQ(names(queries.queryInRoot(root->id(), FileCategory::all, {}, SortOption::nameAscending, cutoff)),
              (std::vector<std::string>{"a.txt", "b.txt"}));

    ASSERT_EQ(writer.upsertSearchable(batch(root->id(), 2, {files[1]})).size(), 1);
    EXPECT_EQ(writer.reconcile(root->id(), 2).size(), 1);
    EXPECT_EQ(names(queries.query(FileCategory::all, {}, SortOption::nameAscending, cutoff)),
              (std::vector<std::string>{"b.txt"}));

    roots.markUnavailable(root->id());
    const Records left = queries.query(FileCategory::all, {}, SortOption::nameAscending, cutoff);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]->availability(), AvailabilityState::unavailable);
    EXPECT_EQ(roots.removeRoot(root).size(), 1);
    EXPECT_EQ(queries.libraryStats(cutoff).totalBytes, 0);
    EXPECT_EQ(queries.fileCount(), 0);
}

// Id lists are cut into slices of at most one fetch's worth, in order, with nothing lost.
TEST(RootMembershipSweepTest, SlicesHoldEveryIdInOrder)
{
    const qsizetype chunk = FileRepositoryState::inClauseChunk;
    for (const qsizetype count : {qsizetype(0), qsizetype(1), chunk, chunk + 1, 2 * chunk + 7}) {
        QList<QUuid> ids;
        for (qsizetype i = 0; i < count; ++i)
            ids.append(QUuid::createUuid());
        const QList<QList<QUuid>> slices = RootMembershipSweep::slices(ids);
        EXPECT_EQ(slices.size(), (count + chunk - 1) / chunk) << count;
        QList<QUuid> joined;
        for (const QList<QUuid> &slice : slices) {
            EXPECT_LE(slice.size(), chunk);
            EXPECT_FALSE(slice.isEmpty());
            joined.append(slice);
        }
        EXPECT_EQ(joined, ids) << count;
    }
}
