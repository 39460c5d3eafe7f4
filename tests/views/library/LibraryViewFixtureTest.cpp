// The shared fixture of the library window's view tests shows its seeded files.

#include "support/LibraryViewFixture.h"

TEST_F(LibraryViewFixture, SeededRootShowsItsFilesInAllFiles)
{
    addRoot(QStringLiteral("/home/me/Downloads"),
            {SeedFile(QStringLiteral("report.pdf"), 5'000'000),
             SeedFile(QStringLiteral("photo.jpg"), 2'000, 3, FileCategory::images)});
    reload();

    EXPECT_FALSE(model->showWelcome());
    EXPECT_EQ(model->roots().size(), 1);
    EXPECT_EQ(model->categoryCounts().value(FileCategory::images), 1);
    EXPECT_FALSE(idOf(QStringLiteral("report.pdf")).isNull());
}
