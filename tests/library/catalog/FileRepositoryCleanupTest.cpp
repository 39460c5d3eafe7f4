// The clean-up cards worked out from the catalogue are the cards of the records themselves:
// the same files on the same cards, in the same order, from saved rows, from the rows read again
// after reopening, and with unsaved work.

#include "FileRepositoryFixture.h"

#include "library/tools/CleanupAnalyzer.h"

using namespace repositorytest;

namespace {

const QDateTime kNow = utc(2025, 6, 15, 12);

Calendar utcCalendar()
{
    Calendar calendar;
    calendar.timeZone = QTimeZone::utc();
    return calendar;
}

struct File
{
    const char *path;
    qint64 bytes;
    FileCategory category;
    int daysOld;
    bool screenshot = false;
    AvailabilityState availability = AvailabilityState::available;
    std::optional<int> usedDaysAgo = std::nullopt;
};

} // namespace

class FileRepositoryCleanupTest : public RepositoryTest
{
protected:
    void addFiles()
    {
        using enum FileCategory;
        // Every rule on both sides of its bounds, paths and extensions in odd cases and letters.
        const File files[] = {
            {"/home/me/Downloads/big.iso", 2'000'000, archives, 200},
            {"/home/me/downloads/sub/Kept.bin", 2'000'000, documents, 400, false, AvailabilityState::available, 3},
            {"/home/ü/DOWNLOADS/straße.bin", 1'000'000, documents, 181},
            {"/home/me/Old Downloads/x.bin", 2'000'000, documents, 400},
            {"/home/me/Downloads/small.bin", 999'999, documents, 400},
            {"/home/me/setup.DEB", 10, archives, 31},
            {"/home/me/Tool.AppImage", 10, apps, 30},
            {"/home/me/a.flatpakRef", 10, archives, 400, false, AvailabilityState::cloudOnly},
            {"/home/me/shot.png", 10, images, 91, true},
            {"/home/me/fresh shot.png", 10, images, 90, true},
            {"/home/me/movie.mkv", 600'000'000, videos, 200},
            {"/home/me/used movie.mkv", 600'000'000, videos, 200, false, AvailabilityState::available, 1},
            {"/home/me/exactly.bin", 100'000'000, documents, 0},
            {"/home/me/gone.bin", 200'000'000, documents, 400, false, AvailabilityState::missing},
            {"/home/me/away.bin", 200'000'000, documents, 400, false, AvailabilityState::unavailable},
            {"/home/me/dup.txt", 10, documents, 0},
        };
        for (const File &file : files) {
            FileRecord::Values v;
            v.normalizedPath = QString::fromUtf8(file.path);
            v.displayName = v.normalizedPath.section(u'/', -1);
            v.pathExtension = v.displayName.section(u'.', -1);
            v.byteSize = file.bytes;
            v.category = file.category;
            v.modifiedAt = kNow.addDays(-file.daysOld);
            v.isScreenshot = file.screenshot;
            v.availability = file.availability;
            if (file.usedDaysAgo)
                v.lastUsedAt = kNow.addDays(-*file.usedDaysAgo);
            const auto record = addRecord(v);
            if (v.displayName == QLatin1String("dup.txt") || v.displayName == QLatin1String("big.iso"))
                duplicates.insert(record->id());
        }
    }

    void expectCardsOfTheRecords(const char *when)
    {
        SCOPED_TRACE(when);
        const QList<CleanupCard> expected =
            CleanupAnalyzer::cards(repository->allAvailableFiles(), duplicates, kNow, utcCalendar());
        ASSERT_EQ(expected.size(), 6) << "every rule picks some file";
        EXPECT_EQ(repository->cleanupCards(duplicates, kNow, utcCalendar()), expected);
        // Gathered a few slots at a time for a pass elsewhere, the files give the same cards.
        for (const qsizetype slice : {1, 3, 64}) {
            CleanupAnalyzer::FactList candidates;
            qsizetype next = 0;
            int calls = 0;
            while (next >= 0 && ++calls < 1000)
                next = repository->cleanupCandidates(duplicates, candidates, next, slice);
            EXPECT_EQ(CleanupAnalyzer::cardsOf(candidates, duplicates, kNow, utcCalendar()), expected)
                << slice << " slots at a time";
        }
    }

    QSet<QUuid> duplicates;
};

TEST_F(FileRepositoryCleanupTest, TheCatalogueGivesTheCardsOfTheRecords)
{
    addFiles();
    expectCardsOfTheRecords("saved");

    reopen();
    expectCardsOfTheRecords("read from the store");

    // Unsaved work: a file grows large, a last use dates another, a new one comes last.
    for (const auto &record : repository->allAvailableFiles()) {
        if (record->displayName() == QLatin1String("setup.DEB"))
            record->setByteSize(150'000'000);
        if (record->displayName() == QLatin1String("fresh shot.png"))
            record->setLastUsedAt(kNow.addDays(-100));
    }
    FileRecord::Values v;
    v.normalizedPath = QStringLiteral("/home/me/Downloads/new.rpm");
    v.displayName = QStringLiteral("new.rpm");
    v.pathExtension = QStringLiteral("rpm");
    v.byteSize = 5'000'000;
    v.modifiedAt = kNow.addDays(-365);
    context().insert(std::make_shared<FileRecord>(v));
    ASSERT_TRUE(context().hasChanges());
    expectCardsOfTheRecords("with unsaved work");
}
