// The result list worked out beside the GUI thread: a search typed while a rescan writes lists
// the library as it was when its pass began, whole, and a newer search wins over an older one
// whose pass ends after it was asked for.

#include "app/LibraryState.h"
#include "app/ReloadScheduler.h"
#include "app/StoreJobs.h"
#include "domain/IndexBatch.h"
#include "library/catalog/FileRepository.h"
#include "library/catalog/LibraryContainer.h"
#include "library/search/ParsedQuery.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/Executors.h"
#include "platform/core/WorkerPool.h"
#include "store/ModelContainer.h"
#include "support/JobLatch.h"
#include "support/ManualClock.h"

#include <QCoro/QCoroTask>
#include <QScopedValueRollback>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file at /lib/`path` that a scan names `name`.
IndexedFile scannedFile(const QString &path, const QString &name)
{
    IndexedFile file;
    file.path = QStringLiteral("/lib/") + path;
    file.relativePath = path;
    file.displayName = name;
    file.pathExtension = QStringLiteral("txt");
    file.contentTypeIdentifier = QStringLiteral("public.data");
    file.category = FileCategory::documents;
    file.byteSize = 1000;
    file.createdAt = QDateTime::currentDateTimeUtc().addDays(-30);
    file.modifiedAt = file.createdAt;
    return file;
}

ParsedQuery keywords(const QString &text)
{
    ParsedQuery parsed;
    parsed.keywords = {text};
    return parsed;
}

class ReloadSchedulerAsideTest : public ::testing::Test
{
protected:
    ReloadSchedulerAsideTest()
        : container(LibraryContainer::inMemory()), repository(*container, nullptr, &queries),
          index(executors.serialQueue(QStringLiteral("full-text index")),
                indexDir.filePath(QStringLiteral("search.sqlite"))),
          state(&clock), jobs([this] {
              if (reloads)
                  reloads->overtake();
          })
    {
        ReloadScheduler::Hooks hooks;
        hooks.pruneSelection = [] {};
        hooks.clearSelection = [] {};
        // The index finds nothing: the list is the catalogue's name matches.
        hooks.fullTextHits = [](QString) -> QCoro::Task<QList<SearchIndexService::Hit>> { co_return {}; };
        reloads = std::make_unique<ReloadScheduler>(state, jobs, executors.cpu(), &index, hooks);
        reloads->attach(*container, repository);
        state.setSelectedCategory(FileCategory::all);
        root = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("lib"), QStringLiteral("/lib"));
        repository.insertRoot(root);
        repository.save();
    }

    ~ReloadSchedulerAsideTest() override
    {
        latch.release();
        reloads.reset();
    }

    // A scan's batch of `files`, written and saved as the rescan writes it.
    void scanBatch(const QList<IndexedFile> &files, qint64 generation)
    {
        IndexBatch batch;
        batch.rootID = root->id();
        batch.generation = generation;
        batch.files = files;
        batch.totalSeen = files.size();
        repository.upsert(batch);
    }

    // Holds the query queue until the latch is released: passes asked for meanwhile wait.
    void holdQueries()
    {
        queries.run([this] { latch.wait(); });
    }

    QStringList shownPaths() const
    {
        QStringList paths;
        for (const auto &record : state.files())
            paths.append(record->normalizedPath());
        return paths;
    }

    // Every library's list is worked out beside the GUI thread, however small.
    QScopedValueRollback<qsizetype> everyLibraryAside{FileRepositoryQueries::queryAsideFromFiles, 0};
    JobLatch latch;
    WorkerPool queries{1};
    QTemporaryDir indexDir;
    std::unique_ptr<ModelContainer> container;
    FileRepository repository;
    Executors executors;
    SearchIndexService index;
    ManualClock clock;
    LibraryState state;
    StoreJobs jobs;
    std::unique_ptr<ReloadScheduler> reloads;
    std::shared_ptr<FolderRoot> root;
};

} // namespace

TEST_F(ReloadSchedulerAsideTest, ASearchTypedWhileARescanWritesListsTheBatchWholeOrNotAtAll)
{
    scanBatch({scannedFile(QStringLiteral("one.txt"), QStringLiteral("alpha one.txt")),
               scannedFile(QStringLiteral("two.txt"), QStringLiteral("beta two.txt"))},
              1);
    state.setParsedQuery(keywords(QStringLiteral("alpha")));
    holdQueries();
    QCoro::Task<> typed = reloads->reloadResults(false);
    ASSERT_FALSE(typed.isReady()) << "the list is worked out beside the GUI thread";

    // The rescan's batch swaps the two names while the search's pass waits: the pass lists the
    // library as it was when it began.
    scanBatch({scannedFile(QStringLiteral("one.txt"), QStringLiteral("beta one.txt")),
               scannedFile(QStringLiteral("two.txt"), QStringLiteral("alpha two.txt"))},
              2);
    latch.release();
    QCoro::waitFor(std::move(typed));
    EXPECT_EQ(shownPaths(), QStringList{QStringLiteral("/lib/one.txt")});
    EXPECT_FALSE(state.errorMessage());

    // The next reload (the rescan's progress) lists the batch whole.
    QCoro::waitFor(reloads->reloadResults(false));
    EXPECT_EQ(shownPaths(), QStringList{QStringLiteral("/lib/two.txt")});
}

TEST_F(ReloadSchedulerAsideTest, ANewerSearchWinsOverAnOlderOneWhosePassEndsAfterIt)
{
    scanBatch({scannedFile(QStringLiteral("one.txt"), QStringLiteral("alpha.txt")),
               scannedFile(QStringLiteral("two.txt"), QStringLiteral("beta.txt"))},
              1);
    holdQueries();
    state.setParsedQuery(keywords(QStringLiteral("alpha")));
    QCoro::Task<> older = reloads->reloadResults(false);
    state.setParsedQuery(keywords(QStringLiteral("beta")));
    QCoro::Task<> newer = reloads->reloadResults(false);
    ASSERT_FALSE(older.isReady());
    ASSERT_FALSE(newer.isReady());

    QSignalSpy filesShown(&state, &LibraryState::filesChanged);
    latch.release();
    QCoro::waitFor(std::move(older));
    QCoro::waitFor(std::move(newer));
    EXPECT_EQ(shownPaths(), QStringList{QStringLiteral("/lib/two.txt")});
    EXPECT_EQ(filesShown.size(), 1) << "the older search's list is never shown";
}
