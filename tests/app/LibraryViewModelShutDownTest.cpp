// Quitting while the library scans: the model's shutdown is bounded and leaves the store whole.

#include "LibraryViewModelFixture.h"
#include "support/QtPrinters.h"

#include "library/catalog/LibraryContainer.h"
#include "library/scan/FileIndexer.h"
#include "platform/fs/Bookmark.h"
#include "store/ModelContainer.h"
#include "store/SqliteDatabase.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

// The scan of a large folder is cut short by shutDown(): it returns within its deadline, the
// destructor after it waits for no thread, and the store file opens whole afterwards, holding
// whole batches of what the scan stored and nothing half written.
TEST_F(LibraryViewModelTest, ShutDownDuringTheScanOfALargeFolderIsBoundedAndLeavesTheStoreWhole)
{
    constexpr int kFiles = 4000;
    QTemporaryDir tree;
    for (int i = 0; i < kFiles; ++i) {
        QFile file(tree.filePath(QStringLiteral("d%1/f%2.txt").arg(i % 40).arg(i)));
        if (i < 40) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        }
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
    }
    QTemporaryDir data;
    const QString storePath = data.filePath(LibraryContainer::fileName());
    {
        LibraryContainer library = LibraryContainer::open(data.path());
        ASSERT_FALSE(library.container->isInMemory());
        model->attach(*library.container);
        QCoro::waitFor(model->restoreFolders());
        const QString path = tree.path();
        QCoro::waitFor(
            model->addFolder({QUrl::fromLocalFile(path), *Bookmark::create(path), QFileInfo(path).fileName()}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->indexingCount() >= FileIndexer::kBatchSize; }, 20'000));
        ASSERT_TRUE(model->isIndexing()) << "the scan should still be under way";

        QElapsedTimer took;
        took.start();
        constexpr int kDeadlineMs = 3000;
        model->shutDown(QDeadlineTimer(kDeadlineMs));
        EXPECT_LT(took.elapsed(), kDeadlineMs);
        // Nothing more is taken in: the scan's batches still on their way are dropped.
        const qint64 counted = model->indexingCount();
        QTest::qWait(50);
        EXPECT_EQ(model->indexingCount(), counted);
        took.start();
        model.reset();
        EXPECT_LT(took.elapsed(), kDeadlineMs);
    }

    SqliteDatabase database(storePath, SQLITE_OPEN_READONLY);
    SqliteStatement check = database.prepare(QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), QStringLiteral("ok"));
    const qint64 stored = database.queryInt(QStringLiteral("SELECT count(*) FROM FileRecord"));
    EXPECT_GE(stored, FileIndexer::kBatchSize);
    EXPECT_LT(stored, kFiles);
    EXPECT_EQ(stored % FileIndexer::kBatchSize, 0) << "a batch is stored whole or not at all";
}

} // namespace
