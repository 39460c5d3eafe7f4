// Folder maintenance: reconnecting, removing and rescanning roots, and clearing the derived
// content, on real folders with a store on disk.

#include "LibraryViewModelFixture.h"

#include "library/catalog/LibraryContainer.h"
#include "library/search/SearchIndexService.h"
#include "platform/fs/Bookmark.h"
#include "store/ModelContainer.h"
#include "store/SqliteDatabase.h"
#include "support/TempHome.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const QString kCleared = QStringLiteral("Derived content cleared. Rebuilding the index\u2026");

class LibraryViewModelMaintenanceTest : public LibraryViewModelTest
{
protected:
    LibraryViewModelMaintenanceTest()
        : library(LibraryContainer::open(home.dataHome())), repository(*library.container),
          index(home.path() + QStringLiteral("/search.sqlite"))
    {
        SearchIndexService::installShared(&index);
        model->attach(*library.container);
        model->setSelectedCategory(FileCategory::all);
    }
    ~LibraryViewModelMaintenanceTest() override
    {
        model.reset();
        SearchIndexService::installShared(nullptr);
    }

    // A folder under the home with the files in it.
    QString makeFolder(const QString &name, const QStringList &files) const
    {
        const QString path = home.path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        for (const QString &file : files) {
            QFile out(path + QLatin1Char('/') + file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.toUtf8());
        }
        return path;
    }

    std::shared_ptr<FolderRoot> add(const QString &path)
    {
        QCoro::waitFor(
            model->addFolder({QUrl::fromLocalFile(path), *Bookmark::create(path), QFileInfo(path).fileName()}));
        waitForScans();
        for (const auto &root : model->roots())
            if (root->lastKnownPath() == path)
                return root;
        return nullptr;
    }

    void waitForScans()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isIndexing(); }, 20'000));
        QCoro::waitFor(model->reloadResults(true));
    }

    QStringList storedNames() const
    {
        QStringList names;
        for (const auto &record : repository.allAvailableFiles())
            names.append(record->displayName());
        names.sort();
        return names;
    }

    qsizetype hits(const QString &word) { return QCoro::waitFor(index.search(word, 100)).size(); }

    // Gives every stored record recognised text and indexes it, as Copy Text would.
    void recogniseEverything()
    {
        for (const auto &record : repository.allAvailableFiles()) {
            record->setOcrText(QStringLiteral("zebracrossing"));
            QCoro::waitFor(index.upsert(record->id(), record->normalizedPath(), record->displayName(),
                                        QStringLiteral("zebracrossing"), QString()));
        }
        repository.save();
    }

    TempHome home;
    LibraryContainer library;
    mutable FileRepository repository;
    SearchIndexService index;
};

TEST_F(LibraryViewModelMaintenanceTest, ReconnectingPointsTheRootAtThePickedFolder)
{
    const auto root = add(makeFolder(QStringLiteral("Old"), {"old.txt"}));
    ASSERT_TRUE(root);
    const QUuid rootID = root->id();

    // A cancelled choice changes nothing and says nothing.
    model->reconnect(root);
    QTest::qWait(50);
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(root->lastKnownPath(), home.path() + QStringLiteral("/Old"));

    const QString moved = makeFolder(QStringLiteral("Moved"), {"new.txt"});
    chooser.setAnswer(moved);
    model->reconnect(root);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->lastKnownPath() == moved; }, 5'000));
    EXPECT_FALSE(chooser.requests().last().startFolder);
    waitForScans();
    ASSERT_EQ(model->roots().size(), 1);
    EXPECT_EQ(model->roots().first()->id(), rootID);
    EXPECT_EQ(model->roots().first()->displayName(), QStringLiteral("Moved"));
    EXPECT_EQ(model->roots().first()->accessState(), AccessState::available);
    EXPECT_EQ(storedNames(), QStringList{"new.txt"});
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(LibraryViewModelMaintenanceTest, RemovingRootsForgetsTheirFilesAndEndsInTheWelcome)
{
    const QString first = makeFolder(QStringLiteral("First"), {"own.txt"});
    const QString second = makeFolder(QStringLiteral("Second"), {"theirs.txt"});
    const auto firstRoot = add(first);
    const auto secondRoot = add(second);
    ASSERT_EQ(storedNames(), (QStringList{"own.txt", "theirs.txt"}));
    model->selectRoot(*firstRoot);

    QCoro::waitFor(model->remove(firstRoot));
    EXPECT_FALSE(model->selectedRootID());
    EXPECT_EQ(model->roots().size(), 1);
    EXPECT_FALSE(model->showWelcome());
    EXPECT_EQ(storedNames(), QStringList{"theirs.txt"});
    EXPECT_EQ(hits(QStringLiteral("own")), 0);
    EXPECT_EQ(model->files().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(first + QStringLiteral("/own.txt")));

    QCoro::waitFor(model->remove(secondRoot));
    EXPECT_TRUE(model->roots().isEmpty());
    EXPECT_TRUE(model->showWelcome());
    EXPECT_TRUE(model->files().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(second + QStringLiteral("/theirs.txt")));
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(LibraryViewModelMaintenanceTest, RefreshRescansEveryRoot)
{
    // Without roots only the results reload.
    QCoro::waitFor(model->refresh());
    EXPECT_FALSE(model->isIndexing());
    EXPECT_FALSE(model->errorMessage());

    const QString path = makeFolder(QStringLiteral("Docs"), {"a.txt"});
    const auto root = add(path);
    makeFolder(QStringLiteral("Docs"), {"b.txt"});
    QCoro::waitFor(model->refresh());
    EXPECT_EQ(root->lastScanGeneration(), 2);
    waitForScans();
    EXPECT_EQ(storedNames(), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(model->files().size(), 2);
}

TEST_F(LibraryViewModelMaintenanceTest, ClearingDerivedContentRebuildsTheIndexFromTheFolders)
{
    const auto root = add(makeFolder(QStringLiteral("Pictures"), {"beach.png", "mountain.png"}));
    recogniseEverything();
    ASSERT_EQ(hits(QStringLiteral("zebracrossing")), 2);

    QCoro::waitFor(model->clearCaches());
    EXPECT_EQ(model->statusMessage(), kCleared);
    EXPECT_EQ(root->lastScanGeneration(), 2);
    waitForScans();
    EXPECT_EQ(hits(QStringLiteral("zebracrossing")), 0);
    EXPECT_EQ(hits(QStringLiteral("beach")), 1);
    EXPECT_EQ(hits(QStringLiteral("mountain")), 1);
    for (const auto &record : repository.allAvailableFiles())
        EXPECT_FALSE(record->ocrText());
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(LibraryViewModelMaintenanceTest, ClearingWithoutRootsStillClearsAndSaysSo)
{
    QCoro::waitFor(index.upsert(QUuid::createUuid(), QStringLiteral("/x/left.png"), QStringLiteral("left.png"),
                                QStringLiteral("zebracrossing"), QString()));
    QCoro::waitFor(model->clearCaches());
    EXPECT_EQ(model->statusMessage(), kCleared);
    EXPECT_EQ(hits(QStringLiteral("zebracrossing")), 0);
    EXPECT_FALSE(model->errorMessage());
}

TEST_F(LibraryViewModelMaintenanceTest, AStoreThatFailsEndsTheResetBeforeAnyScan)
{
    const auto root = add(makeFolder(QStringLiteral("Pictures"), {"beach.png"}));
    recogniseEverything();
    SqliteDatabase(library.container->path())
        .execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON FileRecord BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

    QCoro::waitFor(model->clearCaches());
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->contains(QStringLiteral("disk full")));
    EXPECT_FALSE(model->statusMessage());
    EXPECT_EQ(hits(QStringLiteral("beach")), 0);
    EXPECT_EQ(root->lastScanGeneration(), 1);
    EXPECT_FALSE(model->isIndexing());
}

} // namespace
