// Work the model waits for (index writes, the clean-up cards worked out beside the GUI thread),
// held while the model changes or goes away. Run under AddressSanitizer, a member touched after
// the model is gone fails the test.

#include "LibraryViewModelFixture.h"

#include "app/ScanCoordinator.h"
#include "domain/IndexBatch.h"
#include "library/catalog/LibraryContainer.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/Executors.h"
#include "platform/fs/Bookmark.h"
#include "store/ModelContainer.h"
#include "store/SqliteDatabase.h"
#include "support/TempHome.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <vector>

namespace {

class LibraryViewModelSuspendedWorkTest : public LibraryViewModelTest
{
protected:
    LibraryViewModelSuspendedWorkTest()
        : library(LibraryContainer::open(home.dataHome())), repository(*library.container),
          index(executors.serialQueue(QStringLiteral("full-text index")),
                home.path() + QStringLiteral("/search.sqlite"))
    {
        useSearchIndex(index);
        model->attach(*library.container);
        model->setSelectedCategory(FileCategory::all);
    }
    ~LibraryViewModelSuspendedWorkTest() override
    {
        model.reset();
    }

    // A new model over the same store, in place of the one before.
    void renewModel()
    {
        LibraryEnvironment environment;
        environment.fileActions = &fileActions;
        environment.clipboard = &clipboard;
        environment.folderChooser = &chooser;
        environment.sound = &sound;
        environment.clock = &clock;
        environment.searchIndex = &index;
        model = std::make_unique<TestableLibraryViewModel>(environment);
        model->attach(*library.container);
    }

    // A folder under the home with the files in it, each holding the given content.
    QString makeFolder(const QString &name, const QList<std::pair<QString, QByteArray>> &files) const
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        for (const auto &[file, content] : files) {
            QFile out(path + QLatin1Char('/') + file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        return path;
    }

    TempHome home;
    LibraryContainer library;
    mutable FileRepository repository;
    Executors executors;
    SearchIndexService index;
};

// A scan's batch waits for an index write: the oldest of those queued before it once too many are
// queued, or for the last batch its own.
// The write ends only in a later turn of the event loop, so the handlers stay suspended until
// the test runs one; the model is destroyed meanwhile.
TEST_F(LibraryViewModelSuspendedWorkTest, AModelDestroyedWhileABatchWaitsForAnIndexWriteIsLeftAlone)
{
    const QString folder = makeFolder(QStringLiteral("Scanned"), {});
    struct Case
    {
        const char *what;
        QList<bool> completeBatches; // one batch each, handed in one after the other
    };
    const Case cases[] = {
        {"a batch waiting for the oldest write queued before it",
         QList<bool>(qsizetype(ScanCoordinator::indexWritesAhead) + 1, false)},
        {"the last batch waiting for its own write", {true}},
    };
    int generation = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        renewModel();
        auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("Scanned"), folder,
                                                 AccessState::scanning);
        root->setLastScanGeneration(++generation);
        repository.insertRoot(root);
        repository.save();

        std::vector<QCoro::Task<>> handlers;
        for (qsizetype n = 0; n < c.completeBatches.size(); ++n) {
            IndexBatch batch;
            batch.rootID = root->id();
            batch.generation = root->lastScanGeneration();
            batch.files = {scannedTextFile(folder + QStringLiteral("/file%1.txt").arg(n), 10)};
            batch.totalSeen = n + 1;
            batch.isComplete = c.completeBatches[n];
            handlers.push_back(model->handle(batch));
        }
        ASSERT_FALSE(handlers.back().isReady()) << "the last batch waits for an index write";

        model.reset();
        for (QCoro::Task<> &handler : handlers)
            QCoro::waitFor(std::move(handler));
    }
}

// A duplicate scan shows its groups, then waits for the clean-up cards, which are worked out in
// a turn of the event loop of their own. A slot queued by the groups' signal runs while the scan
// waits. (The test also holds the store's write lock meanwhile: the cards need no store.)
class DuplicateScanWaitTest : public LibraryViewModelSuspendedWorkTest
{
protected:
    DuplicateScanWaitTest()
    {
        const QString path = makeFolder(QStringLiteral("Copies"), {{QStringLiteral("one.txt"), "same content"},
                                                                    {QStringLiteral("two.txt"), "same content"},
                                                                    {QStringLiteral("other.txt"), "else content"}});
        QCoro::waitFor(
            model->addFolder({QUrl::fromLocalFile(path), *Bookmark::create(path), QFileInfo(path).fileName()}));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !model->isIndexing(); }, 20'000));
        EXPECT_FALSE(library.container->isInMemory());
        renewModel();
    }

    // Runs `whileWaiting` while the scan waits for its cards, then lets the scan end.
    void scanDuplicates(const std::function<void()> &whileWaiting)
    {
        auto gate = std::make_unique<SqliteDatabase>(library.container->path());
        gate->execute(QStringLiteral("BEGIN IMMEDIATE"));
        bool ran = false;
        QObject context;
        QObject::connect(
            model.get(), &LibraryViewModel::duplicateGroupsChanged, &context,
            [&] {
                if (std::exchange(ran, true))
                    return;
                // The cards still wait for the event loop once the lock is gone.
                gate.reset();
                ASSERT_TRUE(model->isScanningDuplicates()) << "the scan waits for the cards";
                whileWaiting();
            },
            Qt::QueuedConnection);
        QCoro::waitFor(model->scanDuplicates());
        EXPECT_TRUE(ran);
    }
};

TEST_F(DuplicateScanWaitTest, ChangesWhileTheCardsAreWorkedOutAreAnnouncedAtOnce)
{
    QSignalSpy selection(model.get(), &LibraryViewModel::selectionChanged);
    QSignalSpy navigation(model.get(), &LibraryViewModel::navigationChanged);
    scanDuplicates([&] {
        const QUuid picked = QUuid::createUuid();
        model->select(picked);
        EXPECT_EQ(selection.size(), 1);
        EXPECT_EQ(model->selectedFileID(), picked);
        model->selectCategory(FileCategory::images);
        EXPECT_EQ(navigation.size(), 1);
        EXPECT_EQ(selection.size(), 2) << "the category clears the selection";
    });
    EXPECT_FALSE(model->isScanningDuplicates());
    ASSERT_EQ(model->duplicateGroups().size(), 1);
    ASSERT_FALSE(model->cleanupCards().isEmpty());
    EXPECT_EQ(model->cleanupCards().first().id, CleanupCard::Kind::duplicates);
    EXPECT_EQ(selection.size(), 2) << "nothing held back comes later";
}

TEST_F(DuplicateScanWaitTest, AModelDestroyedWhileTheCardsAreWorkedOutIsLeftAlone)
{
    scanDuplicates([&] { model.reset(); });
    EXPECT_FALSE(model);
}

} // namespace
