// A store file found damaged while the library runs: it is shown, never written.

#include "LibraryViewModelFixture.h"

#include "domain/IndexBatch.h"
#include "library/catalog/LibraryContainer.h"
#include "store/ModelContainer.h"
#include "support/DamagedPage.h"
#include "support/TempHome.h"

#include <QCoro/QCoroTask>
#include <QFile>

namespace {

// A library of one root and `count` files in `folder`, closed.
QUuid makeLibrary(const QString &folder, int count)
{
    LibraryContainer library = LibraryContainer::open(folder);
    FileRepository seed(*library.container);
    auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("Notes"), QStringLiteral("/n"));
    seed.insertRoot(root);
    IndexBatch batch;
    batch.rootID = root->id();
    batch.generation = 1;
    for (int i = 0; i < count; ++i)
        batch.files.append(scannedTextFile(QStringLiteral("/n/folder/file number %1.txt").arg(i), 1'000 + i));
    batch.totalSeen = count;
    batch.isComplete = true;
    seed.upsert(batch);
    return root->id();
}

} // namespace

// Restoring a library whose store file has a damaged page shows the warning of a store that
// could not be opened, starts no scan and watches nothing: the file keeps every byte.
TEST_F(LibraryViewModelTest, ADamagedStoreIsShownWithTheWarningAndNeverScanned)
{
    TempHome home;
    const QString folder = home.dataHome() + QStringLiteral("/Kavvo");
    const QString file = folder + u'/' + LibraryContainer::fileName();
    makeLibrary(folder, 3000);
    const QByteArray bytes = damageAPage(file);
    ASSERT_FALSE(bytes.isEmpty());

    {
        LibraryContainer opened = LibraryContainer::open(folder);
        ASSERT_FALSE(opened.container->isInMemory());
        model->attach(*opened.container);
        QCoro::waitFor(model->restoreFolders());
        ASSERT_EQ(model->roots().size(), 1);
        EXPECT_EQ(model->errorMessage(), LibraryContainer::startupWarning());
        EXPECT_FALSE(model->isIndexing());
        EXPECT_NE(model->roots().first()->accessState(), AccessState::scanning);
        model.reset();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == bytes);
}
