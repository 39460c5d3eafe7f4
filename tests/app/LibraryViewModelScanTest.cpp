// Adding folders and scanning them into the store and the index, on real temporary folders.

#include "LibraryViewModelFixture.h"
#include "platform/core/Executors.h"
#include "support/EventLoopTurns.h"
#include "support/QtPrinters.h"

#include "domain/IndexBatch.h"
#include "library/catalog/LibraryContainer.h"
#include "library/scan/FileIndexer.h"
#include "library/search/SearchIndexService.h"
#include "platform/fs/Bookmark.h"
#include "store/ModelContainer.h"
#include "store/SqliteDatabase.h"
#include "support/StoredNames.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class LibraryViewModelScanTest : public LibraryViewModelTest
{
protected:
    LibraryViewModelScanTest()
        : container(LibraryContainer::inMemory()), repository(*container),
          indexQueue(executors.serialQueue(QStringLiteral("full-text index"))),
          index(indexQueue,
                indexDir.filePath(QStringLiteral("search.sqlite")))
    {
        useSearchIndex(index);
        model->attach(*container);
        model->setSelectedCategory(FileCategory::all);
    }
    ~LibraryViewModelScanTest() override
    {
        model.reset();
        // Work the model left waiting (a reload behind the portions of a store job, a job
        // between its portions, a reload behind a search) finds it gone at its next turn and
        // ends; with no more turns it would stay suspended. The model's own executors went with
        // it; the index's searches end first, then the turns they and the model left run.
        EXPECT_TRUE(indexQueue.waitForDone(5000));
        EXPECT_TRUE(runDueTurns());
    }

    // Writes a small file below the tree's folder, making the folders on the way.
    QString write(const QString &relativePath, const QByteArray &content = "data")
    {
        const QString path = tree.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    static ResolvedFolder folder(const QString &path)
    {
        return {QUrl::fromLocalFile(path), *Bookmark::create(path), QFileInfo(path).fileName()};
    }

    void add(const QString &path) { QCoro::waitFor(model->addFolder(folder(path))); }

    // The services of the fixture's model, with the full-text index, for a model of a test's own.
    LibraryEnvironment environmentWithIndex()
    {
        LibraryEnvironment services = environment;
        services.searchIndex = &index;
        return services;
    }

    void waitForScans()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isIndexing(); }, 20'000));
    }

    // Waits for `done` while the model's clock keeps pace with the real one, so that the changes
    // the folder watcher delivers get their quiet period.
    bool waitAsTimePasses(const std::function<bool()> &done, int timeoutMs)
    {
        return QTest::qWaitFor(
            [&] {
                clock.advance(std::chrono::milliseconds(10));
                return done();
            },
            timeoutMs);
    }

    // Hands the model changed paths as the folder watcher would and lets their quiet period pass.
    void deliverChanges(const QStringList &paths)
    {
        model->receive(paths);
        clock.advance(std::chrono::milliseconds(ScanCoordinator::changeDebounceMs));
    }

    std::shared_ptr<FolderRoot> rootAt(const QString &path) const
    {
        for (const auto &root : model->roots())
            if (root->lastKnownPath() == path)
                return root;
        return nullptr;
    }

    QStringList storedNames() const { return ::storedNames(repository); }

    qsizetype hitCount(const QString &word) { return QCoro::waitFor(index.search(word, 1000)).size(); }

    QTemporaryDir tree;
    QTemporaryDir indexDir;
    std::unique_ptr<ModelContainer> container;
    mutable FileRepository repository;
    Executors executors;
    WorkerPool &indexQueue;
    SearchIndexService index;
};

TEST_F(LibraryViewModelScanTest, AddedFolderIsScannedIntoStoreIndexAndResults)
{
    write(QStringLiteral("alpha.txt"));
    write(QStringLiteral("sub/beta.txt"));
    write(QStringLiteral("sub/deeper/gamma.txt"));
    QStringList messages;
    QObject::connect(model.get(), &LibraryViewModel::indexingMessageChanged,
                     [&] { messages.append(model->indexingMessage().value_or(QStringLiteral("-"))); });

    add(tree.path());
    ASSERT_EQ(model->roots().size(), 1);
    const auto root = model->roots().first();
    EXPECT_EQ(root->accessState(), AccessState::scanning);
    EXPECT_EQ(root->lastScanGeneration(), 1);
    EXPECT_FALSE(model->showWelcome());
    EXPECT_TRUE(model->isIndexing());

    waitForScans();
    EXPECT_EQ(messages,
              (QStringList{QStringLiteral("Scanning \u00B7 0 files found"),
                           QStringLiteral("Scanning \u00B7 3 files found"), QStringLiteral("-")}));
    EXPECT_EQ(rootAt(tree.path())->accessState(), AccessState::available);
    EXPECT_TRUE(rootAt(tree.path())->lastCompletedScanAt());
    EXPECT_FALSE(rootAt(tree.path())->lastScanError());
    EXPECT_EQ(model->indexingCount(), 3);
    EXPECT_EQ(storedNames(), (QStringList{"alpha.txt", "beta.txt", "gamma.txt"}));
    EXPECT_EQ(hitCount(QStringLiteral("gamma")), 1);
    EXPECT_EQ(model->files().size(), 3);
    EXPECT_EQ(model->count(FileCategory::all), 3);
    EXPECT_FALSE(model->errorMessage());

    // A second start-up scans again under a new generation and keeps every file once.
    QCoro::waitFor(model->restoreFolders());
    EXPECT_EQ(rootAt(tree.path())->lastScanGeneration(), 2);
    waitForScans();
    EXPECT_EQ(storedNames(), (QStringList{"alpha.txt", "beta.txt", "gamma.txt"}));
    EXPECT_EQ(model->indexingCount(), 3);
}

TEST_F(LibraryViewModelScanTest, FoldersThatCannotBeOpenedNeedReconnecting)
{
    const QString file = write(QStringLiteral("plain.txt"));
    const QString gone = tree.filePath(QStringLiteral("gone"));
    for (const QString &path : {file, gone}) {
        SCOPED_TRACE(path.toStdString());
        model->setErrorMessage(std::nullopt);
        add(path);
        const auto root = rootAt(path);
        ASSERT_TRUE(root);
        EXPECT_EQ(root->accessState(), AccessState::needsReconnect);
        EXPECT_TRUE(root->lastScanError());
        EXPECT_EQ(model->errorMessage(), root->lastScanError());
        // No scan runs, so the model does not claim one.
        EXPECT_FALSE(model->isIndexing());
        EXPECT_FALSE(model->indexingMessage());
    }
    EXPECT_TRUE(storedNames().isEmpty());
}

TEST_F(LibraryViewModelScanTest, RootRemovedDuringItsScanLeavesNoRecord)
{
    for (int i = 0; i < 400; ++i)
        write(QStringLiteral("d%1/f%2.txt").arg(i % 20).arg(i));
    add(tree.path());
    repository.removeRoot(repository.root(model->roots().first()->id()));
    waitForScans();
    EXPECT_EQ(repository.fileCount(), 0);
    EXPECT_EQ(hitCount(QStringLiteral("f1")), 0);
    EXPECT_TRUE(model->roots().isEmpty());
    EXPECT_FALSE(model->indexingMessage());
}

TEST_F(LibraryViewModelScanTest, NestedRootsKeepAllTheirFiles)
{
    write(QStringLiteral("top.txt"));
    write(QStringLiteral("in/inner.txt"));
    add(tree.path());
    add(tree.filePath(QStringLiteral("in")));
    waitForScans();
    EXPECT_EQ(storedNames(), (QStringList{"inner.txt", "top.txt"}));
    for (const auto &root : model->roots())
        EXPECT_EQ(root->accessState(), AccessState::available);

    model->setSelectedRootID(rootAt(tree.filePath(QStringLiteral("in")))->id());
    QCoro::waitFor(model->restoreFolders());
    waitForScans();
    EXPECT_EQ(storedNames(), (QStringList{"inner.txt", "top.txt"}));
    ASSERT_EQ(model->files().size(), 1);
    EXPECT_EQ(model->files().first()->displayName(), QStringLiteral("inner.txt"));
}

TEST_F(LibraryViewModelScanTest, AwkwardNamesAndUnreadableFolders)
{
    write(QStringLiteral("fine.txt"));
    write(QStringLiteral("two\nlines.txt"));
    const QByteArray invalid = QFile::encodeName(tree.path()) + "/bad-\xff-name.txt";
    const int fd = ::open(invalid.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    write(QStringLiteral("locked/hidden.txt"));
    const QByteArray locked = QFile::encodeName(tree.filePath(QStringLiteral("locked")));
    ::chmod(locked.constData(), 0);

    add(tree.path());
    waitForScans();
    ::chmod(locked.constData(), 0755);
    const auto root = rootAt(tree.path());
    EXPECT_EQ(root->accessState(), AccessState::available);
    const QStringList names = storedNames();
    EXPECT_TRUE(names.contains(QStringLiteral("fine.txt")));
    EXPECT_TRUE(names.contains(QStringLiteral("two\nlines.txt")));
    if (::geteuid() != 0) {
        EXPECT_FALSE(names.contains(QStringLiteral("hidden.txt")));
    }
}

TEST_F(LibraryViewModelScanTest, DuplicateScanFeedsTheCleanupCards)
{
    write(QStringLiteral("one.txt"), "same content");
    write(QStringLiteral("two.txt"), "same content");
    write(QStringLiteral("other.txt"), "else content");
    add(tree.path());
    waitForScans();

    QCoro::waitFor(model->scanDuplicates());
    EXPECT_FALSE(model->isScanningDuplicates());
    ASSERT_EQ(model->duplicateGroups().size(), 1);
    EXPECT_EQ(model->duplicateGroups().first().fileIDs.size(), 2);
    ASSERT_FALSE(model->cleanupCards().isEmpty());
    EXPECT_EQ(model->cleanupCards().first().id, CleanupCard::Kind::duplicates);

    // A scan that finds none empties the groups and the card.
    write(QStringLiteral("two.txt"), "now different");
    QCoro::waitFor(model->scanDuplicates());
    EXPECT_TRUE(model->duplicateGroups().isEmpty());
    for (const CleanupCard &c : model->cleanupCards())
        EXPECT_NE(c.id, CleanupCard::Kind::duplicates);
}

QStringList namesOf(const LibraryViewModel::Records &records)
{
    QStringList names;
    for (const auto &record : records)
        names.append(record->displayName());
    names.sort();
    return names;
}

TEST_F(LibraryViewModelScanTest, FollowsDeletionsAndNewFilesOnDisk)
{
    const QString doomed = write(QStringLiteral("doomed.txt"));
    write(QStringLiteral("kept.txt"));
    write(QStringLiteral("sub/other.txt"));
    add(tree.path());
    waitForScans();
    ASSERT_EQ(model->files().size(), 3);
    const QUuid doomedID = [&] {
        for (const auto &record : model->files())
            if (record->displayName() == QStringLiteral("doomed.txt"))
                return record->id();
        return QUuid();
    }();
    const QUuid keptID =
        model->files().first()->id() == doomedID ? model->files()[1]->id() : model->files().first()->id();
    model->select(doomedID);
    model->toggleSelection(keptID);
    ASSERT_EQ(model->selectedFileIDs().size(), 2);

    // A deleted file leaves the results, the selection, the index and the store.
    ASSERT_TRUE(QFile::remove(doomed));
    ASSERT_TRUE(waitAsTimePasses([this] { return model->files().size() == 2; }, 10'000));
    EXPECT_EQ(namesOf(model->files()), (QStringList{"kept.txt", "other.txt"}));
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{keptID});
    EXPECT_EQ(model->selectedFileID(), keptID);
    ASSERT_TRUE(QTest::qWaitFor([this] { return storedNames() == QStringList{"kept.txt", "other.txt"}; }, 5'000));
    EXPECT_EQ(hitCount(QStringLiteral("doomed")), 0);

    // A new file is picked up by a scan of its folder alone: the root is not scanned again.
    write(QStringLiteral("sub/fresh.txt"));
    ASSERT_TRUE(waitAsTimePasses([this] { return storedNames().contains(QStringLiteral("fresh.txt")); }, 10'000));
    waitForScans();
    EXPECT_EQ(rootAt(tree.path())->lastScanGeneration(), 1);
    // The list shows it once the reload after the folder's scan has run.
    EXPECT_TRUE(QTest::qWaitFor([this] { return namesOf(model->files()).contains(QStringLiteral("fresh.txt")); }, 5'000));
    EXPECT_EQ(hitCount(QStringLiteral("fresh")), 1);

    // A folder that disappears takes its files with it.
    ASSERT_TRUE(QDir(tree.filePath(QStringLiteral("sub"))).removeRecursively());
    ASSERT_TRUE(waitAsTimePasses([this] { return storedNames() == QStringList{"kept.txt"}; }, 10'000));
}

TEST_F(LibraryViewModelScanTest, ChangesDuringAScanWaitForItsEnd)
{
    for (int i = 0; i < 600; ++i)
        write(QStringLiteral("d%1/f%2.txt").arg(i % 30).arg(i));
    const QString early = write(QStringLiteral("early.txt"));
    add(tree.path());
    waitForScans();

    // A rescan runs; a file deleted and one created meanwhile are both followed once it ends.
    QCoro::waitFor(model->restoreFolders());
    ASSERT_TRUE(model->isIndexing());
    ASSERT_TRUE(QFile::remove(early));
    write(QStringLiteral("late.txt"));
    ASSERT_TRUE(waitAsTimePasses(
        [this] {
            const QStringList names = storedNames();
            return !model->isIndexing() && names.contains(QStringLiteral("late.txt"))
                && !names.contains(QStringLiteral("early.txt"));
        },
        15'000));
    EXPECT_EQ(storedNames().size(), 601);
}

TEST_F(LibraryViewModelScanTest, RootWhoseFolderDisappearsNeedsReconnecting)
{
    const QString folderPath = tree.filePath(QStringLiteral("media"));
    write(QStringLiteral("media/song.mp3"));
    add(folderPath);
    waitForScans();
    ASSERT_EQ(storedNames(), QStringList{"song.mp3"});

    ASSERT_TRUE(QDir(folderPath).removeRecursively());
    QCoro::waitFor(model->restoreFolders());
    waitForScans();
    const auto root = rootAt(folderPath);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->accessState(), AccessState::needsReconnect);
    EXPECT_TRUE(model->errorMessage());
    // Nothing is deleted; the files are only unavailable.
    EXPECT_EQ(repository.fileCount(), 1);
}

TEST_F(LibraryViewModelScanTest, BatchesOfReplacedOrRemovedScansAreDropped)
{
    write(QStringLiteral("a.txt"));
    add(tree.path());
    waitForScans();
    const auto root = rootAt(tree.path());
    ASSERT_EQ(root->lastScanGeneration(), 1);

    IndexedFile late;
    late.path = tree.filePath(QStringLiteral("late.txt"));
    late.relativePath = QStringLiteral("late.txt");
    late.displayName = late.relativePath;
    late.createdAt = QDateTime::currentDateTimeUtc();
    late.modifiedAt = late.createdAt;
    struct Case
    {
        const char *what;
        QUuid rootID;
        qint64 generation;
    };
    const Case cases[] = {
        {"an earlier generation", root->id(), 0},
        {"a later generation", root->id(), 2},
        {"a removed root", QUuid::createUuid(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IndexBatch batch;
        batch.rootID = c.rootID;
        batch.generation = c.generation;
        batch.files = {late};
        batch.totalSeen = 500;
        batch.isComplete = true;
        QCoro::waitFor(model->handle(batch));
        EXPECT_EQ(storedNames(), QStringList{"a.txt"});
        EXPECT_EQ(model->indexingCount(), 1);
        EXPECT_EQ(rootAt(tree.path())->accessState(), AccessState::available);
        EXPECT_FALSE(model->isIndexing());
    }
}

// Roots added or removed beside the model between two batches of a scan: each batch is judged,
// and the roots shown, by what the store holds at that moment.
TEST_F(LibraryViewModelScanTest, BatchesFollowRootsWrittenBetweenThem)
{
    const auto insertRoot = [this](const QString &name) {
        auto root =
            std::make_shared<FolderRoot>(QByteArray("bookmark"), name, tree.filePath(name), AccessState::scanning);
        root->setLastScanGeneration(1);
        repository.insertRoot(root);
        return root;
    };
    const auto batchOf = [this](const FolderRoot &root, const QString &name, bool complete = false) {
        IndexBatch batch;
        batch.rootID = root.id();
        batch.generation = root.lastScanGeneration();
        batch.files = {scannedTextFile(tree.filePath(root.displayName() + u'/' + name), 10)};
        batch.totalSeen = 1;
        batch.isComplete = complete;
        return batch;
    };
    const auto shownRoots = [this] {
        QStringList names;
        for (const auto &root : model->roots())
            names.append(root->displayName());
        return names;
    };
    const auto a = insertRoot(QStringLiteral("a"));
    QCoro::waitFor(model->handle(batchOf(*a, QStringLiteral("a1.txt"))));
    EXPECT_EQ(storedNames(), QStringList{"a1.txt"});
    EXPECT_EQ(shownRoots(), QStringList{"a"});

    const auto b = insertRoot(QStringLiteral("b"));
    QCoro::waitFor(model->handle(batchOf(*a, QStringLiteral("a2.txt"))));
    EXPECT_EQ(storedNames(), (QStringList{"a1.txt", "a2.txt"}));
    EXPECT_EQ(shownRoots(), (QStringList{"a", "b"}));

    // A batch of a root removed since the last one is dropped, and the root leaves the list.
    repository.removeRoot(a);
    QCoro::waitFor(model->handle(batchOf(*a, QStringLiteral("a3.txt"))));
    QCoro::waitFor(model->handle(batchOf(*a, QStringLiteral("a4.txt"), true)));
    EXPECT_TRUE(storedNames().isEmpty());
    EXPECT_EQ(shownRoots(), QStringList{"b"});
    EXPECT_TRUE(model->isIndexing()) << "b is still scanning";

    QCoro::waitFor(model->handle(batchOf(*b, QStringLiteral("b1.txt"))));
    EXPECT_EQ(storedNames(), QStringList{"b1.txt"});
    EXPECT_EQ(shownRoots(), QStringList{"b"});
}

// A scan's batches go on while their index writes are held up, up to the queue's depth, each
// stored at once; the last batch ends the scan only once every file of it is searchable.
TEST_F(LibraryViewModelScanTest, BatchesGoOnWhileTheirIndexWritesQueueAndTheScanEndsSearchable)
{
    auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("Queued"), tree.path(),
                                             AccessState::scanning);
    root->setLastScanGeneration(1);
    repository.insertRoot(root);
    repository.save();
    const qsizetype held = qsizetype(ScanCoordinator::indexWritesAhead);
    qsizetype handed = 0;
    const auto batchOf = [&](bool complete) {
        IndexBatch batch;
        batch.rootID = root->id();
        batch.generation = 1;
        for (int n = 0; n < 3; ++n)
            batch.files.append(scannedTextFile(tree.filePath(QStringLiteral("queued%1.txt").arg(handed++)), 10));
        batch.totalSeen = handed;
        batch.isComplete = complete;
        return batch;
    };
    SqliteDatabase locker(indexDir.filePath(QStringLiteral("search.sqlite")));
    locker.execute(QStringLiteral("BEGIN EXCLUSIVE;")); // the index writes wait behind it
    for (qsizetype n = 0; n < held; ++n) {
        QCoro::Task<> handler = model->handle(batchOf(false));
        ASSERT_TRUE(handler.isReady()) << "batch " << n << " waits for no index write";
        QCoro::waitFor(std::move(handler));
    }
    EXPECT_EQ(storedNames().size(), handed);
    // The writes go on a while after the last batch came, well within the index's busy wait.
    QTimer::singleShot(300, [&locker] { locker.execute(QStringLiteral("ROLLBACK;")); });
    QCoro::waitFor(model->handle(batchOf(true)));
    // Committed when the handler returns, as another connection sees it, before any search.
    EXPECT_EQ(locker.queryInt(QStringLiteral("SELECT count(*) FROM docs;")), handed);
    EXPECT_EQ(hitCount(QStringLiteral("queued")), handed);
    EXPECT_EQ(storedNames().size(), handed);
    EXPECT_EQ(rootAt(tree.path())->accessState(), AccessState::available);
}

TEST_F(LibraryViewModelScanTest, ProgressReloadsShowTheFilesStoredSoFar)
{
    auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("tree"), tree.path(),
                                             AccessState::scanning);
    root->setLastScanGeneration(1);
    repository.insertRoot(root);
    repository.save();
    const auto batchOf = [&](const QStringList &names, qint64 seen) {
        IndexBatch batch;
        batch.rootID = root->id();
        batch.generation = 1;
        for (const QString &name : names) {
            IndexedFile file;
            file.path = tree.filePath(name);
            file.relativePath = name;
            file.displayName = name;
            file.createdAt = QDateTime::currentDateTimeUtc();
            file.modifiedAt = file.createdAt;
            batch.files.append(file);
        }
        batch.totalSeen = seen;
        return batch;
    };
    const auto names = [this] {
        QStringList list;
        for (const auto &record : model->files())
            list.append(record->displayName());
        list.sort();
        return list;
    };

    // The first batch of a scan reloads at once; the list and the counts follow the store.
    QCoro::waitFor(model->handle(batchOf({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, 2)));
    EXPECT_EQ(names(), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(model->count(FileCategory::all), 2);
    EXPECT_EQ(model->indexingMessage(), QStringLiteral("Scanning \u00B7 2 files found"));
    // A reload right after, with nothing written in between, shows the same.
    QCoro::waitFor(model->reloadResults(false));
    EXPECT_EQ(names(), (QStringList{"a.txt", "b.txt"}));

    // The last batch settles the root and shows everything the scan stored.
    IndexBatch last = batchOf({QStringLiteral("c.txt")}, 3);
    last.isComplete = true;
    write(QStringLiteral("a.txt"));
    write(QStringLiteral("b.txt"));
    write(QStringLiteral("c.txt"));
    QCoro::waitFor(model->handle(last));
    EXPECT_EQ(names(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(model->count(FileCategory::all), 3);
    EXPECT_EQ(rootAt(tree.path())->accessState(), AccessState::available);
    EXPECT_FALSE(model->isIndexing());
}

// Records of files that are no longer on disk, stored as a batch of the root's current scan.
void storeVanished(TestableLibraryViewModel &model, const FolderRoot &root, const QStringList &paths)
{
    IndexBatch batch;
    batch.rootID = root.id();
    batch.generation = root.lastScanGeneration();
    for (const QString &path : paths) {
        IndexedFile file;
        file.path = path;
        file.displayName = QFileInfo(path).fileName();
        file.relativePath = file.displayName;
        file.createdAt = QDateTime::currentDateTimeUtc();
        file.modifiedAt = file.createdAt;
        batch.files.append(file);
    }
    QCoro::waitFor(model.handle(batch));
}

TEST_F(LibraryViewModelScanTest, DeliveriesHalfASecondApartAreAppliedOnceAfterAQuietSecond)
{
    write(QStringLiteral("kept.txt"));
    add(tree.path());
    waitForScans();
    // The files are gone already, so the folder watcher itself reports nothing of them.
    const QStringList gone = {tree.filePath(QStringLiteral("a.txt")), tree.filePath(QStringLiteral("b.txt")),
                              tree.filePath(QStringLiteral("c.txt"))};
    storeVanished(*model, *rootAt(tree.path()), gone);
    ASSERT_EQ(storedNames(), (QStringList{"a.txt", "b.txt", "c.txt", "kept.txt"}));

    // The store is sampled as the model's time passes, a millisecond at a time with the events
    // that came meanwhile handled, and while the removals finish: when the first record left it,
    // and every count seen.
    using std::chrono::milliseconds;
    std::optional<qint64> removedAt;
    QSet<qsizetype> countsSeen;
    const auto sample = [&] {
        const qsizetype count = storedNames().size();
        countsSeen.insert(count);
        if (count < 4 && !removedAt)
            removedAt = clock.elapsed().count();
        return count;
    };
    const auto pass = [&](milliseconds span) {
        for (milliseconds passed{0}; passed < span; ++passed) {
            clock.advance(milliseconds(1));
            QCoreApplication::processEvents();
            sample();
        }
    };
    qint64 lastDelivery = 0;
    for (const QString &path : gone) {
        if (path != gone.first())
            pass(milliseconds(500));
        lastDelivery = clock.elapsed().count();
        model->receive({path});
    }
    pass(milliseconds(ScanCoordinator::changeDebounceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sample() == 1 && storedNames() == QStringList{"kept.txt"}; }, 10'000));
    ASSERT_TRUE(removedAt);
    EXPECT_GE(*removedAt - lastDelivery, 1000);
    EXPECT_FALSE(countsSeen.contains(3) || countsSeen.contains(2)) << "the deliveries were applied one by one";
    EXPECT_EQ(hitCount(QStringLiteral("txt")), 1);
}

// A change scans the folders it touched and nothing else of the root: a record whose file went
// without notice elsewhere stays (a scan of the root would have let it go), the root keeps its
// generation, and the library never shows as scanning.
TEST_F(LibraryViewModelScanTest, ChangesScanTheChangedFoldersOnly)
{
    write(QStringLiteral("kept.txt"));
    write(QStringLiteral("sub/old.txt"));
    add(tree.path());
    waitForScans();
    storeVanished(*model, *rootAt(tree.path()), {tree.filePath(QStringLiteral("unnoticed.txt"))});
    bool scanning = false;
    QObject::connect(model.get(), &LibraryViewModel::isIndexingChanged, model.get(), [&] {
        scanning = scanning || model->isIndexing();
    });

    // A new file in a folder, and a new folder with a tree of its own.
    write(QStringLiteral("sub/fresh.txt"));
    write(QStringLiteral("new/a.txt"));
    write(QStringLiteral("new/deeper/bravo.txt"));
    deliverChanges({tree.filePath(QStringLiteral("sub/fresh.txt")), tree.filePath(QStringLiteral("new"))});
    const QStringList expected = {"a.txt", "bravo.txt", "fresh.txt", "kept.txt", "old.txt", "unnoticed.txt"};
    ASSERT_TRUE(waitAsTimePasses([&] { return storedNames() == expected; }, 10'000)) << storedNames().join(u',').toStdString();
    ASSERT_TRUE(waitAsTimePasses([&] { return hitCount(QStringLiteral("bravo")) == 1; }, 10'000));
    EXPECT_EQ(hitCount(QStringLiteral("fresh")), 1);
    EXPECT_EQ(rootAt(tree.path())->lastScanGeneration(), 1);
    EXPECT_EQ(rootAt(tree.path())->accessState(), AccessState::available);
    EXPECT_FALSE(scanning);

    // A file changed in place is read again from its folder.
    write(QStringLiteral("sub/old.txt"), QByteArray(5000, 'x'));
    deliverChanges({tree.filePath(QStringLiteral("sub/old.txt"))});
    const auto sizeOfOld = [this] {
        for (const auto &record : repository.allAvailableFiles())
            if (record->displayName() == QLatin1String("old.txt"))
                return record->byteSize();
        return qint64(-1);
    };
    ASSERT_TRUE(waitAsTimePasses([&] { return sizeOfOld() == 5000; }, 10'000));
    EXPECT_EQ(storedNames(), expected);
    EXPECT_EQ(rootAt(tree.path())->lastScanGeneration(), 1);
}

TEST_F(LibraryViewModelScanTest, ChangesUnderHiddenOrSkippedFoldersAreIgnored)
{
    write(QStringLiteral("kept.txt"));
    QDir().mkpath(tree.filePath(QStringLiteral("src")));
    add(tree.path());
    waitForScans();
    const QStringList ignored = {write(QStringLiteral(".hidden/secret.txt")),
                                 write(QStringLiteral("node_modules/pkg/index.js")),
                                 write(QStringLiteral("src/.cache/blob.bin"))};
    deliverChanges(ignored);
    EXPECT_EQ(rootAt(tree.path())->lastScanGeneration(), 1);
    EXPECT_FALSE(model->isIndexing());

    // An ordinary new file, delivered the same way, starts a scan of its folder that finds it alone.
    deliverChanges({write(QStringLiteral("src/fresh.txt"))});
    ASSERT_TRUE(QTest::qWaitFor([this] { return storedNames().contains(QStringLiteral("fresh.txt")); }, 10'000));
    waitForScans();
    EXPECT_EQ(rootAt(tree.path())->lastScanGeneration(), 1) << "its folder alone was scanned";
    EXPECT_EQ(storedNames(), (QStringList{"fresh.txt", "kept.txt"}));
}

TEST_F(LibraryViewModelScanTest, FolderRemovedDuringItsScanNeedsReconnectingAndKeepsItsFiles)
{
    const QString folderPath = tree.filePath(QStringLiteral("media"));
    for (int i = 0; i < 600; ++i)
        write(QStringLiteral("media/d%1/f%2.txt").arg(i % 30).arg(i));
    // The folder goes while the scan waits for its first batch to be handled.
    bool removed = false;
    QObject::connect(model.get(), &LibraryViewModel::indexingCountChanged, [&] {
        if (!removed && model->indexingCount() > 0)
            removed = QDir(folderPath).removeRecursively();
    });
    add(folderPath);
    waitForScans();
    ASSERT_TRUE(removed);

    const auto root = rootAt(folderPath);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->accessState(), AccessState::needsReconnect);
    EXPECT_EQ(root->lastScanError(), QStringLiteral("The folder \u201Cmedia\u201D couldn\u2019t be found."));
    EXPECT_EQ(model->errorMessage(), root->lastScanError());
    EXPECT_FALSE(model->indexingMessage());
    // What the scan stored stays, unavailable, also once the deletions the watcher saw are due.
    const qint64 stored = repository.fileCount();
    EXPECT_GE(stored, FileIndexer::kBatchSize);
    deliverChanges({folderPath, folderPath + QStringLiteral("/d0"), folderPath + QStringLiteral("/d0/f0.txt")});
    EXPECT_EQ(repository.fileCount(), stored);
}

TEST_F(LibraryViewModelScanTest, CancelledFolderChoiceSetsNoErrorAndAddsNothing)
{
    chooser.setAnswer(std::nullopt);
    model->presentFolderPicker(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return chooser.requests().size() == 1; }, 5'000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->errorMessage());
    EXPECT_TRUE(model->roots().isEmpty());
    EXPECT_TRUE(repository.allRoots().isEmpty());

    // The same road with a chosen folder adds it.
    write(QStringLiteral("a.txt"));
    chooser.setAnswer(tree.path());
    model->presentFolderPicker(false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->roots().size() == 1; }, 5'000));
    waitForScans();
    EXPECT_EQ(storedNames(), QStringList{"a.txt"});
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(LibraryViewModelScanTest, StartUpShowsTheStoredLibraryBeforeItsRescan)
{
    for (int i = 0; i < 5; ++i)
        write(QStringLiteral("sub/f%1.txt").arg(i));
    add(tree.path());
    waitForScans();
    ASSERT_EQ(model->count(FileCategory::all), 5);
    const QString summary = model->librarySummary();

    // The next start: a new model over the same store, on the dashboard.
    TestableLibraryViewModel next(environmentWithIndex());
    next.attach(*container);
    // What the window shows when the roots arrive (the splash goes then) and when the rescan
    // starts.
    struct Shown
    {
        QString summary;
        qsizetype recent = 0;
        bool indexing = false;
    };
    const auto shown = [&next] {
        return Shown{next.librarySummary(), next.recentPreviews().size(), next.isIndexing()};
    };
    std::optional<Shown> withRoots;
    std::optional<Shown> atRescan;
    QObject::connect(&next, &LibraryViewModel::rootsChanged, &next, [&] {
        if (!withRoots)
            withRoots = shown();
    });
    QObject::connect(&next, &LibraryViewModel::isIndexingChanged, &next, [&] {
        if (next.isIndexing() && !atRescan)
            atRescan = shown();
    });
    QCoro::waitFor(next.restoreFolders());

    ASSERT_TRUE(withRoots);
    EXPECT_EQ(withRoots->summary, summary);
    EXPECT_EQ(withRoots->recent, 5);
    EXPECT_FALSE(withRoots->indexing);
    ASSERT_TRUE(atRescan);
    EXPECT_EQ(atRescan->summary, summary);
    EXPECT_EQ(atRescan->recent, 5);
    ASSERT_TRUE(QTest::qWaitFor([&next] { return !next.isIndexing(); }, 10'000));
    EXPECT_EQ(next.librarySummary(), summary);
}

// A scan frees much that the allocator would keep: once the library has been quiet for the
// given time after a scan, that memory goes back, once per scan and never while one runs.
TEST_F(LibraryViewModelScanTest, TheMemoryAScanFreedGoesBackOnceTheLibraryIsQuietAfterIt)
{
    std::atomic_int givenBack = 0;
    LibraryEnvironment giving = environmentWithIndex();
    giving.giveBackMemory = [&givenBack] { ++givenBack; };
    giving.giveBackMemoryAfter = std::chrono::milliseconds(0);
    TestableLibraryViewModel next(giving);
    next.attach(*container);
    QList<int> atScanStarts;
    QObject::connect(&next, &LibraryViewModel::isIndexingChanged, &next, [&] {
        if (next.isIndexing())
            atScanStarts.append(givenBack);
    });
    const auto settled = [&] {
        QThreadPool::globalInstance()->waitForDone();
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
    };

    write(QStringLiteral("alpha.txt"));
    QCoro::waitFor(next.addFolder(folder(tree.path())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !next.isIndexing() && givenBack == 1; }, 20'000));
    settled();
    EXPECT_EQ(givenBack, 1);

    write(QStringLiteral("beta.txt"));
    QCoro::waitFor(next.refresh());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !next.isIndexing() && givenBack == 2; }, 20'000));
    settled();
    EXPECT_EQ(givenBack, 2);
    EXPECT_EQ(atScanStarts, (QList<int>{0, 1}));
}

TEST_F(LibraryViewModelScanTest, ARootThatGoesAwayWhileWatchedNeedsReconnectingAtOnce)
{
    const struct
    {
        const char *name;
        bool move; // moved away, else deleted with everything in it
    } cases[] = {{"deleted", false}, {"moved away", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = tree.filePath(QString::fromLatin1(c.name));
        write(QString::fromLatin1(c.name) + QStringLiteral("/a.txt"));
        write(QString::fromLatin1(c.name) + QStringLiteral("/sub/b.txt"));
        add(folder);
        waitForScans();
        const auto root = rootAt(folder);
        ASSERT_TRUE(root);
        ASSERT_EQ(root->accessState(), AccessState::available);
        const qint64 stored = repository.fileCount();
        model->setErrorMessage(std::nullopt);
        QSignalSpy rootsShown(model.get(), &LibraryViewModel::rootsChanged);

        if (c.move)
            ASSERT_TRUE(QFile::rename(folder, folder + QStringLiteral(" elsewhere")));
        else
            ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QTest::qWaitFor([&] { return root->accessState() == AccessState::needsReconnect; }, 5000));
        EXPECT_GT(rootsShown.size(), 0);
        EXPECT_TRUE(root->lastScanError());
        EXPECT_TRUE(model->errorMessage());
        EXPECT_FALSE(model->isIndexing());

        // Its files stay in the store, unavailable, also once the deletions' quiet second is over.
        deliverChanges({folder, folder + QStringLiteral("/a.txt"), folder + QStringLiteral("/sub/b.txt")});
        EXPECT_EQ(root->accessState(), AccessState::needsReconnect);
        EXPECT_EQ(repository.fileCount(), stored);
    }

    // A folder put in its place straight away is scanned instead, and watched from then on.
    const QString folder = tree.filePath(QStringLiteral("swapped"));
    write(QStringLiteral("swapped/old.txt"));
    add(folder);
    waitForScans();
    ASSERT_TRUE(QFile::rename(folder, folder + QStringLiteral(" before")));
    write(QStringLiteral("swapped/new.txt"));
    ASSERT_TRUE(waitAsTimePasses(
        [&] { return !model->isIndexing() && storedNames().contains(QStringLiteral("new.txt")); }, 10'000));
    EXPECT_EQ(rootAt(folder)->accessState(), AccessState::available);
    EXPECT_FALSE(storedNames().contains(QStringLiteral("old.txt")));
    write(QStringLiteral("swapped/later.txt"));
    EXPECT_TRUE(waitAsTimePasses([&] { return storedNames().contains(QStringLiteral("later.txt")); }, 10'000));
}

} // namespace
