// The catalogue built beside the GUI thread: changes the context makes while the build runs are
// neither lost nor applied twice, whenever the build's snapshot is taken.

#include "FileRepositoryFixture.h"

#include "library/catalog/FileCatalog.h"
#include "store/SqliteDatabase.h"

#include <QCoro/QCoroTask>
#include <QPromise>
#include <functional>
#include <tuple>

using namespace repositorytest;

namespace {

using Change = std::function<void(ModelContext &, QHash<QString, std::shared_ptr<FileRecord>> &)>;

std::shared_ptr<FileRecord> record(const QString &name, qint64 size)
{
    FileRecord::Values v;
    v.displayName = name;
    v.normalizedPath = QStringLiteral("/lib/") + name;
    v.byteSize = size;
    v.createdAt = utc(2024, 1, 1);
    v.modifiedAt = utc(2024, 1, 2);
    v.category = FileCategory::documents;
    return std::make_shared<FileRecord>(v);
}

// What the catalogue holds of each live record, in its order.
using Row = std::tuple<QUuid, QString, QString, qint64, QString, bool>;
std::vector<Row> rows(FileCatalog &catalog)
{
    const FileCatalogTable &table = catalog.table();
    std::vector<Row> result;
    for (const FileCatalogTable::Entry &entry : table.entries()) {
        if (entry.alive)
            result.emplace_back(entry.id, table.displayName(entry).toString(), table.foldedName(entry).toString(),
                                entry.byteSize, table.text(entry.source), entry.isMissing());
    }
    return result;
}

} // namespace

class FileCatalogTest : public RepositoryTest
{ };

TEST_F(FileCatalogTest, ChangesDuringABackgroundBuildCountOnceWheneverTheSnapshotIsTaken)
{
    // Saved one after the other; the last two stay pending.
    const std::vector<Change> changes = {
        [](ModelContext &c, auto &r) { r["a"]->setDisplayName(QStringLiteral("Alpha Renamed")), c.save(); },
        [](ModelContext &c, auto &r) { c.remove(r["b"]), c.save(); },
        [](ModelContext &c, auto &r) { c.insert(r["d"] = record(QStringLiteral("delta.txt"), 4)), c.save(); },
        [](ModelContext &c, auto &r) {
            r["c"]->setByteSize(30);
            r["c"]->setDownloadSource(QStringLiteral("example.com"));
            c.save();
        },
        [](ModelContext &c, auto &r) { c.insert(r["e"] = record(QStringLiteral("Écho.txt"), 5)), c.save(); },
        [](ModelContext &c, auto &r) { c.remove(r["d"]), c.save(); },
        [](ModelContext &c, auto &r) { c.remove(r["e"]), c.insert(r["e"]), c.save(); },
        [](ModelContext &c, auto &r) { r["c"]->setAvailability(AvailabilityState::missing), c.save(); },
        [](ModelContext &c, auto &r) { c.insert(r["f"] = record(QStringLiteral("foxtrot.txt"), 6)); },
        [](ModelContext &, auto &r) { r["a"]->setDisplayName(QStringLiteral("alpha again")); },
    };
    for (size_t snapshotAt = 0; snapshotAt <= changes.size(); ++snapshotAt) {
        SCOPED_TRACE(snapshotAt);
        TempHome folder;
        LibraryContainer store = LibraryContainer::open(folder.dataHome() + QStringLiteral("/Kavvo"));
        ASSERT_FALSE(store.container->isInMemory());
        ModelContext &ctx = store.container->mainContext();
        QHash<QString, std::shared_ptr<FileRecord>> records;
        for (const QString &key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            records[key] = record(key + QStringLiteral(".txt"), 1);
            ctx.insert(records[key]);
        }
        ctx.save();

        FileCatalog catalog(ctx);
        QPromise<std::shared_ptr<FileCatalogTable>> build;
        build.start();
        catalog.buildFrom(build.future());
        for (size_t i = 0; i < changes.size(); ++i) {
            if (i == snapshotAt)
                build.addResult(FileCatalog::readStore(store.container->path()));
            changes[i](ctx, records);
        }
        if (snapshotAt == changes.size())
            build.addResult(FileCatalog::readStore(store.container->path()));
        EXPECT_TRUE(catalog.isBuilding());
        build.finish();

        FileCatalog fromContext(ctx);
        const std::vector<Row> expected = rows(fromContext);
        ASSERT_EQ(expected.size(), 4u);
        EXPECT_EQ(std::get<1>(expected[0]), QStringLiteral("alpha again"));
        EXPECT_EQ(expected[1], Row(records["c"]->id(), "c.txt", "c.txt", 30, "example.com", true));
        EXPECT_EQ(std::get<2>(expected[2]), QStringLiteral("echo.txt"));
        EXPECT_EQ(std::get<1>(expected[3]), QStringLiteral("foxtrot.txt"));
        EXPECT_EQ(rows(catalog), expected);
        EXPECT_FALSE(catalog.isBuilding());

        // Later changes go straight into the taken-over table.
        ctx.remove(records["f"]);
        ctx.save();
        EXPECT_EQ(rows(catalog), rows(fromContext));
    }
}

TEST_F(FileCatalogTest, ABuildThatFailsOrIsCancelledLeavesTheCatalogueToTheContext)
{
    auto kept = record(QStringLiteral("kept.txt"), 1);
    context().insert(kept);
    context().save();
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        FileCatalog catalog(context());
        QPromise<std::shared_ptr<FileCatalogTable>> build;
        build.start();
        catalog.buildFrom(build.future());
        auto added = record(QStringLiteral("added.txt"), 2);
        context().insert(added);
        context().save();
        if (cancel)
            build.future().cancel();
        else
            build.setException(std::make_exception_ptr(std::runtime_error("unreadable")));
        build.finish();
        const std::vector<Row> found = rows(catalog);
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(std::get<1>(found[1]), QStringLiteral("added.txt"));
        context().remove(added);
        context().save();
    }
}

// A repository opened over a saved library builds its catalogue on a worker thread and can be
// awaited; a query made before the build ends waits for it.
TEST_F(FileCatalogTest, ARepositoryOverAStoreFileBuildsItsCatalogueBesideTheGuiThread)
{
    for (int i = 0; i < 50; ++i)
        context().insert(record(QStringLiteral("file %1.txt").arg(i), i));
    context().save();
    reopen();
    const auto stats = QCoro::waitFor([](FileRepository &repository) -> QCoro::Task<FileRepository::LibraryStats> {
        co_await repository.catalogReady();
        co_return repository.libraryStats(utc(2024, 1, 1));
    }(*repository));
    EXPECT_EQ(stats.counts.value(FileCategory::all), 50);
    EXPECT_EQ(stats.totalBytes, 49 * 50 / 2);
    reopen();
    EXPECT_EQ(repository->libraryStats(utc(2024, 1, 1)), stats);
}

namespace {

// Everything an entry holds, as text, for comparing two tables entry by entry.
std::vector<QString> fullRows(const FileCatalogTable &table)
{
    std::vector<QString> result;
    for (const FileCatalogTable::Entry &e : table.entries()) {
        if (!e.alive)
            continue;
        result.push_back(QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                             .arg(e.id.toString(), table.displayName(e), table.foldedName(e))
                             .arg(e.byteSize)
                             .arg(e.modifiedAt, 0, 'g', 17)
                             .arg(e.createdAt, 0, 'g', 17)
                             .arg(table.text(e.source), table.text(e.agent), table.foldedText(e))
                         + QStringLiteral("|%1|%2|%3|%4|%5")
                               .arg(e.categoryValue)
                               .arg(e.categoryKnown)
                               .arg(e.availabilityValue)
                               .arg(e.zip)
                               .arg(e.isScreenshot));
    }
    return result;
}

} // namespace

// Reading the store decodes each column itself; it must come to what the records read from the
// same rows, whatever a cell holds.
TEST_F(FileCatalogTest, ReadingTheStoreGivesWhatTheRecordsReadFromEveryKindOfCell)
{
    const QStringList names = {
        QStringLiteral("plain.txt"),     QStringLiteral("UPPER.TXT"),   QStringLiteral("Résumé Final.pdf"),
        QStringLiteral("Straße.ZIP"),    QStringLiteral("archive.zIp"), QStringLiteral("dotted.Z\u0130P"),
        QStringLiteral("\uFEFFbom.txt"), QStringLiteral("odd cells"),   QStringLiteral("more odd cells"),
    };
    for (const QString &name : names) {
        auto r = record(name, name.size());
        r->setPathExtension(name.section(u'.', -1));
        r->setOcrText(name.startsWith(u'R') ? std::optional<QString>(QStringLiteral("Invoice TOTAL")) : std::nullopt);
        r->setDownloadSource(name.startsWith(u'U') ? std::optional<QString>(QStringLiteral("Example.org"))
                                                   : std::optional<QString>(QString()));
        r->setDownloadAgent(name.startsWith(u'S') ? std::optional<QString>(QStringLiteral("firefox")) : std::nullopt);
        r->setIsScreenshot(name.startsWith(u'a'));
        r->setAvailability(name.startsWith(u'p') ? AvailabilityState::cloudOnly : AvailabilityState::available);
        context().insert(r);
    }
    context().save();
    const QString path = opened.container->path();
    repository.reset();
    opened = {};
    {
        // Cells the app never writes, as another version or a damaged file could leave them.
        SqliteDatabase raw(path);
        raw.execute(
            QStringLiteral("UPDATE FileRecord SET categoryRaw = 'nonsense', availabilityRaw = NULL, byteSize = 'big', "
                           "modifiedAt = 1e15, createdAt = 'yesterday', isScreenshot = 'yes', downloadSource = X'41', "
                           "ocrText = '', pathExtension = 7 WHERE displayName = 'odd cells'"));
        raw.execute(QStringLiteral("UPDATE FileRecord SET displayName = NULL, categoryRaw = 'images', "
                                   "availabilityRaw = 'missing', modifiedAt = -12345, isScreenshot = 2, "
                                   "downloadAgent = '' WHERE displayName = 'more odd cells'"));
    }
    reopen();

    const auto read = FileCatalog::readStore(opened.container->path());
    FileCatalog fromRecords(context());
    const std::vector<QString> expected = fullRows(fromRecords.table());
    ASSERT_EQ(expected.size(), size_t(names.size()));
    EXPECT_EQ(fullRows(*read), expected);
}
