// Result lists worked out beside the GUI thread over the catalogue lent to the query queue: a
// pass sees the library whole as it was when it began, never half of a save; the saves made
// meanwhile reach the next pass; and the newest call wins.

#include "FileRepositoryFixture.h"

#include "library/catalog/FileCatalog.h"
#include "library/search/ParsedQuery.h"
#include "platform/core/WorkerPool.h"
#include "support/JobLatch.h"

#include <QCoro/QCoroTask>
#include <QScopedValueRollback>

using namespace repositorytest;

namespace {

ParsedQuery keywords(const QString &text)
{
    ParsedQuery parsed;
    parsed.keywords = {text};
    return parsed;
}

FileRecord::Values named(const QString &name)
{
    FileRecord::Values values;
    values.displayName = name;
    return values;
}

QList<QUuid> idsOf(const Records &records)
{
    QList<QUuid> ids;
    for (const auto &record : records)
        ids.append(record->id());
    return ids;
}

class FileRepositoryQueryAsideTest : public RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        aside = std::make_unique<FileRepository>(*opened.container, nullptr, &queries);
        alpha = addRecord(named(QStringLiteral("alpha.txt")));
        beta = addRecord(named(QStringLiteral("beta.txt")));
        addRecord(named(QStringLiteral("gamma.txt")));
    }

    void TearDown() override
    {
        latch.release();
        aside.reset();
    }

    // Holds the query queue until the latch is released: passes asked for meanwhile wait.
    void holdQueue()
    {
        queries.run([this] { latch.wait(); });
    }

    QCoro::Task<std::optional<Records>> search(const QString &text)
    {
        return aside->queryAside(FileCategory::all, keywords(text), SortOption::nameAscending, utc(2000, 1, 1),
                                 FileRepository::defaultResultLimit, std::nullopt, std::nullopt);
    }

    // One save that swaps the names of the two records.
    void swapNames()
    {
        const QString alphaName = alpha->displayName();
        alpha->setDisplayName(beta->displayName());
        beta->setDisplayName(alphaName);
        context().save();
    }

    // Every library is worked out beside the GUI thread, however small.
    QScopedValueRollback<qsizetype> everyLibraryAside{FileRepositoryQueries::queryAsideFromFiles, 0};
    WorkerPool queries{1};
    JobLatch latch;
    std::unique_ptr<FileRepository> aside;
    std::shared_ptr<FileRecord> alpha;
    std::shared_ptr<FileRecord> beta;
};

} // namespace

TEST_F(FileRepositoryQueryAsideTest, ASaveIsSeenWholeByThePassesThatBeginAfterItAndNotAtAllByOneUnderWay)
{
    struct Case
    {
        const char *when;
        bool beforeTheCall;
        bool holdThePass;
        // The record named alpha.txt in the list: the one before the swap, or the other.
        bool listsTheRenamed;
    };
    const Case cases[] = {
        {"saved before the call", true, false, true},
        {"saved while the pass waits for the queue", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.when);
        if (c.beforeTheCall)
            swapNames();
        if (c.holdThePass)
            holdQueue();
        QCoro::Task<std::optional<Records>> call = search(QStringLiteral("alpha"));
        if (!c.beforeTheCall)
            swapNames();
        latch.release();
        const std::optional<Records> listed = QCoro::waitFor(std::move(call));
        ASSERT_TRUE(listed);
        const QUuid expected = (c.listsTheRenamed ? beta : alpha)->id();
        EXPECT_EQ(idsOf(*listed), QList<QUuid>{expected});

        // The save reaches the catalogue once the table is back: the next pass and the GUI
        // thread's own queries list the record that holds the name now.
        const std::optional<Records> next = QCoro::waitFor(search(QStringLiteral("alpha")));
        ASSERT_TRUE(next);
        EXPECT_EQ(idsOf(*next), QList<QUuid>{beta->id()});
        EXPECT_EQ(idsOf(aside->query(FileCategory::all, keywords(QStringLiteral("alpha")), SortOption::nameAscending,
                                     utc(2000, 1, 1))),
                  QList<QUuid>{beta->id()});
        // Back as it was for the next case.
        swapNames();
        latch.semaphore.acquire(latch.semaphore.available());
    }
}

TEST_F(FileRepositoryQueryAsideTest, AQueryOnTheGuiThreadTakesTheTableBackAndThePassStaysWhole)
{
    // The pass is lent the table, a save waits aside, then the GUI thread needs the table as the
    // context sees it: the pass is asked back (or ends first), the save is applied, and the pass
    // that lists at last has seen the save whole or not at all.
    holdQueue();
    QCoro::Task<std::optional<Records>> call = search(QStringLiteral("alpha"));
    swapNames();
    latch.release();
    EXPECT_EQ(idsOf(aside->query(FileCategory::all, keywords(QStringLiteral("alpha")), SortOption::nameAscending,
                                 utc(2000, 1, 1))),
              QList<QUuid>{beta->id()});
    const std::optional<Records> listed = QCoro::waitFor(std::move(call));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1);
    EXPECT_TRUE(listed->first()->id() == alpha->id() || listed->first()->id() == beta->id());
}

TEST_F(FileRepositoryQueryAsideTest, ASaveAfterTheTableCameBackIsNeverUndoneByOnesKeptAsideBeforeIt)
{
    holdQueue();
    QCoro::Task<std::optional<Records>> call = search(QStringLiteral("alpha"));
    swapNames();
    latch.release();
    // The pass ends and lets the table go before the catalogue's thread hears of it; the names
    // are swapped back meanwhile.
    ASSERT_TRUE(queries.waitForDone(5000));
    swapNames();
    const QList<QUuid> expected{alpha->id()};
    EXPECT_EQ(idsOf(aside->query(FileCategory::all, keywords(QStringLiteral("alpha")), SortOption::nameAscending,
                                 utc(2000, 1, 1))),
              expected);
    const std::optional<Records> listed = QCoro::waitFor(std::move(call));
    ASSERT_TRUE(listed);
    EXPECT_EQ(idsOf(*listed), expected);
    const std::optional<Records> next = QCoro::waitFor(search(QStringLiteral("alpha")));
    ASSERT_TRUE(next);
    EXPECT_EQ(idsOf(*next), expected);
}

TEST_F(FileRepositoryQueryAsideTest, TheNewestCallWinsAndAnOlderOneGivesNothing)
{
    holdQueue();
    QCoro::Task<std::optional<Records>> older = search(QStringLiteral("alpha"));
    QCoro::Task<std::optional<Records>> newer = search(QStringLiteral("beta"));
    latch.release();
    const std::optional<Records> newest = QCoro::waitFor(std::move(newer));
    ASSERT_TRUE(newest);
    EXPECT_EQ(idsOf(*newest), QList<QUuid>{beta->id()});
    EXPECT_FALSE(QCoro::waitFor(std::move(older)));
}

TEST_F(FileRepositoryQueryAsideTest, ACallWhoseRepositoryGoesGivesNothing)
{
    holdQueue();
    QCoro::Task<std::optional<Records>> call = search(QStringLiteral("alpha"));
    aside.reset();
    latch.release();
    EXPECT_FALSE(QCoro::waitFor(std::move(call)));
    // The context's saves reach the repository that is left.
    swapNames();
    EXPECT_EQ(names(repository->query(FileCategory::all, keywords(QStringLiteral("alpha")), SortOption::nameAscending,
                                      utc(2000, 1, 1))),
              std::vector<std::string>{"alpha.txt"});
}
