// The catalogue built beside the GUI thread: changes the context makes while the build runs are
// neither lost nor applied twice, whenever the build's snapshot is taken.

#include "FileRepositoryFixture.h"

#include "library/catalog/FileCatalog.h"
#include "library/catalog/FileCatalogChunks.h"
#include "library/catalog/FileCatalogCopy.h"
#include "platform/core/Executors.h"
#include "store/SqliteDatabase.h"
#include "store/StoreWriterConnection.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <algorithm>
#include <atomic>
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
                         + QStringLiteral("|%1|%2|%3|%4|%5|%6|%7|%8")
                               .arg(e.categoryValue)
                               .arg(e.categoryKnown)
                               .arg(e.availabilityValue)
                               .arg(e.zip)
                               .arg(e.isScreenshot)
                               .arg(e.inDownloads)
                               .arg(e.installer)
                               .arg(table.touchedAt(e), 0, 'g', 17));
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
        QStringLiteral("setup.DEB"),     QStringLiteral("Tool.AppImage"), QStringLiteral("used.dmg"),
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
        // Downloads folders in any case, and a path whose other letters are not ASCII.
        if (name.startsWith(u's') || name.startsWith(u'T'))
            r->setNormalizedPath(QStringLiteral("/home/u/Downloads/") + name);
        else if (name.startsWith(u'R'))
            r->setNormalizedPath(QStringLiteral("/home/ü/DOWNLOADS/sub/") + name);
        else if (name.startsWith(u'U'))
            r->setNormalizedPath(QStringLiteral("/home/u/my downloads/") + name);
        if (name.startsWith(u'u') || name.startsWith(u'o'))
            r->setLastUsedAt(utc(2024, 3, 4));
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
                           "ocrText = '', pathExtension = 7, lastUsedAt = 'then' WHERE displayName = 'odd cells'"));
        raw.execute(QStringLiteral("UPDATE FileRecord SET displayName = NULL, categoryRaw = 'images', "
                                   "availabilityRaw = 'missing', modifiedAt = -12345, isScreenshot = 2, "
                                   "downloadAgent = '', lastUsedAt = 1e15, normalizedPath = X'2F446F776E6C6F6164732F' "
                                   "WHERE displayName = 'more odd cells'"));
    }
    reopen();

    const auto read = FileCatalog::readStore(opened.container->path());
    FileCatalog fromRecords(context());
    const std::vector<QString> expected = fullRows(fromRecords.table());
    ASSERT_EQ(expected.size(), size_t(names.size()));
    EXPECT_EQ(fullRows(*read), expected);
}

namespace {

// The copy of the catalogue kept beside the store of the fixture.
QString copyPathOf(const LibraryContainer &store)
{
    return FileCatalogCopy::pathFor(store.container->path());
}

// A catalogue that keeps its copy, built as the repository builds it when the library opens.
std::unique_ptr<FileCatalog> openedCatalogue(LibraryContainer &store)
{
    auto catalog = std::make_unique<FileCatalog>(store.container->mainContext());
    catalog->keepCopyAt(copyPathOf(store));
    catalog->buildInBackground(store.container->path());
    return catalog;
}

} // namespace

// The catalogue written into its copy when it goes and read back when the library opens equals
// the one read from the store's rows, through saves, removals, renames, recognised texts and
// unsaved work (which the copy never holds: the store does not either).
TEST_F(FileCatalogTest, ACopyReadBackEqualsTheCatalogueReadFromTheStore)
{
    using Step = std::function<void(ModelContext &, std::vector<std::shared_ptr<FileRecord>> &)>;
    // A record written by another connection (as the scans' store writer writes), and what it
    // wrote, to be taken in a step later.
    std::unique_ptr<StoreWriterConnection> writer;
    ModelContext::WrittenRows written;
    const std::vector<std::pair<const char *, Step>> steps = {
        {"many saved",
         [](ModelContext &c, auto &r) {
             for (int i = 0; i < 1500; ++i) {
                 auto added = record(QStringLiteral("File %1.TXT").arg(i), i);
                 if (i % 7 == 0)
                     added->setDownloadSource(QStringLiteral("host%1.example").arg(i % 3));
                 if (i % 11 == 0)
                     added->setDownloadAgent(QStringLiteral("Firefox"));
                 if (i % 13 == 0)
                     added->setOcrText(QStringLiteral("Total DUE %1").arg(i));
                 if (i % 17 == 0)
                     added->setAvailability(AvailabilityState::missing);
                 if (i % 19 == 0)
                     added->setLastUsedAt(utc(2024, 2, 1 + i % 20));
                 c.insert(added);
                 r.push_back(added);
             }
             c.save();
         }},
        {"renamed, resized, texts changed",
         [](ModelContext &c, auto &r) {
             r[3]->setDisplayName(QStringLiteral("Résumé Ünïcode.pdf"));
             r[4]->setByteSize(999);
             r[13]->setOcrText(std::nullopt);
             r[5]->setOcrText(QStringLiteral("Straße"));
             r[7]->setDownloadSource(std::nullopt);
             r[0]->setLastUsedAt(std::nullopt);
             r[8]->setLastUsedAt(utc(2024, 5, 6));
             c.save();
         }},
        {"most removed, some added after them",
         [](ModelContext &c, auto &r) {
             for (size_t i = 0; i < 1300; ++i)
                 c.remove(r[i]);
             r.erase(r.begin(), r.begin() + 1300);
             auto added = record(QStringLiteral("late.txt"), 1);
             c.insert(added);
             r.push_back(added);
             c.save();
         }},
        {"saved, then unsaved work",
         [](ModelContext &c, auto &r) {
             r[1]->setByteSize(12345);
             c.save();
             r[0]->setDisplayName(QStringLiteral("pending.txt"));
             c.insert(record(QStringLiteral("pending new.txt"), 2));
         }},
        {"saved after all", [](ModelContext &c, auto &) { c.save(); }},
        {"written by another connection, not yet taken in",
         [&](ModelContext &c, auto &) {
             writer = std::make_unique<StoreWriterConnection>(opened.container->path(), c.commitLog());
             c.commitLog()->expectWrite();
             written = writer->context()
                           .writeTogether(
                               [&] {
                                   writer->context().insert(record(QStringLiteral("aside.txt"), 3));
                                   writer->context().save();
                               },
                               {&FileRecord::modelSchema()})
                           .first();
         }},
        {"taken in",
         [&](ModelContext &c, auto &) {
             c.adoptWritten<FileRecord>(written);
             c.commitLog()->writeTakenIn();
             writer.reset();
         }},
        {"every record removed",
         [](ModelContext &c, auto &r) {
             for (const auto &each : r)
                 c.remove(each);
             r.clear();
             c.save();
         }},
    };
    std::vector<std::shared_ptr<FileRecord>> records;
    auto catalog = openedCatalogue(opened);
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        catalog->table(); // built and following the context
        step(context(), records);
        catalog.reset(); // the library closes: the copy is written
        const qint64 token = context().saveToken();
        ASSERT_NE(token, 0);
        const auto copy = FileCatalogCopy::read(copyPathOf(opened), token);
        if (context().hasChanges() || context().commitLog()->writesToTakeIn()) {
            // The table differs from the rows: no copy is made of it.
            EXPECT_FALSE(copy);
        } else {
            ASSERT_TRUE(copy) << "a copy at the store's token";
            EXPECT_EQ(fullRows(*copy), fullRows(*FileCatalog::readStore(opened.container->path())));
        }
        // Opened again, the catalogue comes from the copy and follows the context from there.
        catalog = openedCatalogue(opened);
        FileCatalog fromContext(context());
        EXPECT_EQ(fullRows(catalog->table()), fullRows(fromContext.table()));
    }
}

// A copy that does not match the store exactly is never taken: the catalogue is read from the
// store's rows instead.
// On a queue given to it the catalogue waits for none of its jobs: the copy it starts writing is
// written there, within the queue's shutdown; once the queue has shut down, a build is dropped
// and the catalogue is built at first use instead, ready() resuming all the same.
TEST_F(FileCatalogTest, OnAGivenQueueTheCopyIsWrittenThereAndADroppedBuildLeavesItToFirstUse)
{
    for (int i = 0; i < 40; ++i)
        context().insert(record(QStringLiteral("file %1.txt").arg(i), i));
    context().save();
    const QString path = copyPathOf(opened);
    QFile::remove(path);
    const qint64 token = context().saveToken();
    {
        Executors executors;
        FileCatalog catalog(context(), &executors.serialQueue(QStringLiteral("library catalogue")));
        catalog.keepCopyAt(path);
        catalog.buildInBackground(opened.container->path());
        QCoro::waitFor(catalog.ready());
        ASSERT_EQ(rows(catalog).size(), 40u);
        catalog.saveCopy();
        EXPECT_TRUE(executors.shutDown(QDeadlineTimer(20000)).isEmpty());
        EXPECT_TRUE(FileCatalogCopy::read(path, token));
    }
    Executors executors;
    WorkerPool &queue = executors.serialQueue(QStringLiteral("library catalogue"));
    executors.shutDown();
    FileCatalog catalog(context(), &queue);
    catalog.buildInBackground(opened.container->path());
    QCoro::waitFor(catalog.ready());
    EXPECT_FALSE(catalog.isBuilding());
    EXPECT_EQ(rows(catalog).size(), 40u);
}

TEST_F(FileCatalogTest, ACopyThatIsStaleDamagedCutShortOrOfAnotherFormIsIgnored)
{
    for (int i = 0; i < 40; ++i) {
        auto added = record(QStringLiteral("file %1.txt").arg(i), i);
        added->setOcrText(QStringLiteral("text %1").arg(i));
        added->setDownloadSource(QStringLiteral("example.org"));
        context().insert(added);
    }
    context().save();
    openedCatalogue(opened)->table();
    const QString path = copyPathOf(opened);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    const qint64 token = context().saveToken();
    ASSERT_TRUE(FileCatalogCopy::read(path, token));

    using Damage = std::function<QByteArray(QByteArray)>;
    const std::vector<std::pair<const char *, Damage>> cases = {
        {"missing", [](QByteArray) { return QByteArray(); }},
        {"empty", [](QByteArray) { return QByteArray(""); }},
        {"not a copy", [](QByteArray b) { return QByteArray(b.size(), 'x'); }},
        {"another form", [](QByteArray b) { return b.replace(8, 1, "\x7f"); }},
        {"cut inside the header", [](QByteArray b) { return b.left(20); }},
        {"cut by one byte", [](QByteArray b) { return b.chopped(1); }},
        {"one byte longer", [](QByteArray b) { return b + 'x'; }},
        {"a byte changed among the rows", [](QByteArray b) { return b.replace(b.size() / 2, 1, "\x5a"); }},
        {"a byte changed in the last text", [](QByteArray b) { return b.replace(b.size() - 1, 1, "\x01"); }},
    };
    const std::vector<QString> stored = fullRows(*FileCatalog::readStore(opened.container->path()));
    for (const auto &[name, damage] : cases) {
        SCOPED_TRACE(name);
        const QByteArray bytes = damage(good);
        QFile::remove(path);
        if (!bytes.isNull()) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
        }
        EXPECT_FALSE(FileCatalogCopy::read(path, token));
        auto catalog = openedCatalogue(opened);
        EXPECT_EQ(fullRows(catalog->table()), stored);
    }

    // A save the copy did not see makes it stale, even one that changed no record.
    QFile::remove(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(good);
    file.close();
    auto changed = context().fetch(FetchDescriptor<FileRecord>());
    changed.first()->setDisplayName(QStringLiteral("renamed.txt"));
    context().save();
    EXPECT_FALSE(FileCatalogCopy::read(path, context().saveToken()));
    EXPECT_EQ(fullRows(openedCatalogue(opened)->table()), fullRows(*FileCatalog::readStore(opened.container->path())));
    EXPECT_FALSE(FileCatalogCopy::read(path, 0)) << "a store no save wrote has no token";
}

// The table lies in chunks: slots, order, name searches, tidying and a copy read back hold the
// same across their bounds as within one.
TEST(FileCatalogTableTest, EntriesKeepTheirSlotsAndOrderAcrossChunks)
{
    constexpr int count = int(FileCatalogTable::Entries::chunkSize) * 2 + 500;
    FileCatalogTable table;
    std::vector<QUuid> ids;
    for (int i = 0; i < count; ++i) {
        FileCatalogTable::Values values;
        values.id = QUuid::createUuid();
        values.displayName =
            i % 3 == 0 ? QStringLiteral("Report %1.PDF").arg(i) : QStringLiteral("photo %1.jpg").arg(i);
        values.byteSize = i;
        if (i % 5 == 0)
            values.downloadSource = QStringLiteral("example.org");
        table.put(values);
        ids.push_back(values.id);
    }
    // Most removed, from every chunk, so that tidying moves entries between chunks.
    std::vector<QUuid> kept;
    for (int i = 0; i < count; ++i) {
        if (i % 4 == 0)
            kept.push_back(ids[size_t(i)]);
        else
            table.remove(ids[size_t(i)]);
    }
    const auto check = [&kept](const FileCatalogTable &t) {
        std::vector<QUuid> order;
        for (const FileCatalogTable::Entry &entry : t.entries()) {
            if (entry.alive)
                order.push_back(entry.id);
        }
        EXPECT_EQ(order, kept);
        for (size_t i = 0; i < kept.size(); ++i)
            ASSERT_EQ(t.entries()[size_t(t.slotOf(kept[i]))].id, kept[i]);
        std::vector<quint8> marks;
        t.markNamesContaining(u"report", marks);
        qsizetype reports = 0;
        for (size_t slot = 0; slot < marks.size(); ++slot) {
            if (marks[slot]) {
                ++reports;
                EXPECT_TRUE(t.foldedName(t.entries()[slot]).startsWith(u"report "));
            }
        }
        EXPECT_EQ(reports, qsizetype((count + 11) / 12)); // every twelfth: kept and a report
    };
    check(table);
    TempHome home;
    const QString path = home.dataHome() + QStringLiteral("/copy.catalogue");
    ASSERT_TRUE(FileCatalogCopy::write(table, 42, path));
    ASSERT_TRUE(table.needsTidy());
    table.tidy();
    EXPECT_EQ(qsizetype(table.entries().size()), table.size());
    check(table);

    // The copy made before tidying holds the dead slots as they were.
    const auto read = FileCatalogCopy::read(path, 42);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->entries().size(), size_t(count));
    check(*read);
}

// A copy of a megabyte or more has its checksum taken beside the reading of its parts: a byte
// changed anywhere still makes it unread, and the copy as written reads back whole.
TEST(FileCatalogTableTest, ALargeCopyWithAByteChangedIsIgnored)
{
    constexpr int count = 20'000;
    FileCatalogTable table;
    for (int i = 0; i < count; ++i) {
        FileCatalogTable::Values values;
        values.id = QUuid::createUuid();
        values.displayName = QStringLiteral("Holiday photo %1.JPG").arg(i);
        values.byteSize = i;
        table.put(values);
    }
    TempHome home;
    const QString path = home.dataHome() + QStringLiteral("/copy.catalogue");
    ASSERT_TRUE(FileCatalogCopy::write(table, 7, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    ASSERT_GE(good.size(), 1 << 20);
    const auto read = FileCatalogCopy::read(path, 7);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), count);

    for (const qsizetype at : {good.size() / 3, good.size() - 1}) {
        SCOPED_TRACE(at);
        QByteArray bytes = good;
        bytes[at] = char(bytes[at] ^ 0x10);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_FALSE(FileCatalogCopy::read(path, 7));
    }
}

// A link planted where the copy goes, or where an earlier build wrote it before renaming it,
// points to someone's file: the copy is written in the link's place and that file keeps its
// bytes.
TEST(FileCatalogTableTest, LinksWhereTheCopyIsWrittenAreReplacedNeverWrittenThrough)
{
    FileCatalogTable table;
    FileCatalogTable::Values values;
    values.id = QUuid::createUuid();
    values.displayName = QStringLiteral("Report.pdf");
    table.put(values);
    for (const QString &suffix : {QString(), QStringLiteral(".new")}) {
        SCOPED_TRACE(suffix.toStdString());
        TempHome home;
        const QString path = home.dataHome() + QStringLiteral("/copy.catalogue");
        const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
        QFile someone(elsewhere);
        ASSERT_TRUE(someone.open(QIODevice::WriteOnly));
        someone.write("someone else's");
        someone.close();
        ASSERT_TRUE(QDir().mkpath(home.dataHome()));
        ASSERT_TRUE(QFile::link(elsewhere, path + suffix));

        ASSERT_TRUE(FileCatalogCopy::write(table, 3, path));
        ASSERT_TRUE(someone.open(QIODevice::ReadOnly));
        EXPECT_EQ(someone.readAll(), "someone else's");
        someone.close();
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        const auto read = FileCatalogCopy::read(path, 3);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->size(), 1);
    }
}

// A search of every name marks exactly the names that contain the keyword, wherever it lies in
// the joined text: at the start or end of a name, across the eight places tested at once, at
// the very end of the text, and never across two names.
TEST(FileCatalogTableTest, NameSearchesMarkExactlyTheNamesThatContainTheKeyword)
{
    const QStringList names = {
        QStringLiteral("a"),           QStringLiteral("ab"),
        QStringLiteral("abcdefgh"),    QStringLiteral("xabcdefghx"),
        QStringLiteral("hab"),         QStringLiteral("ba"),
        QStringLiteral("aaaaaaaaaaa"), QStringLiteral("Résumé.pdf"),
        QStringLiteral("naïve café"),  QStringLiteral("IMG_0001.JPG"),
        QStringLiteral("scr scr"),     QStringLiteral("endsinab"),
        QStringLiteral("aabb"), // "abb": its first and last letters also match one place before
    };
    const QStringList keywords = {
        QStringLiteral("a"),   QStringLiteral("ab"),           QStringLiteral("ba"),     QStringLiteral("hx"),
        QStringLiteral("aa"),  QStringLiteral("abcdefghx"),    QStringLiteral("bcdefg"), QStringLiteral("resume"),
        QStringLiteral("é"),   QStringLiteral("img_"),         QStringLiteral("scr"),    QStringLiteral("ab\u0000"),
        QStringLiteral("hh"),  QStringLiteral("aaaaaaaaaaaa"), QStringLiteral("ve ca"),  QStringLiteral("nab"),
        QStringLiteral("abb"),
    };
    // Each name at every offset modulo eight in the text, and some replaced, so that old texts of
    // names lie between the current ones.
    FileCatalogTable table;
    for (int round = 0; round < 8; ++round) {
        for (const QString &name : names) {
            FileCatalogTable::Values values;
            values.id = QUuid::createUuid();
            values.displayName = name + QString(round, u'z');
            table.put(values);
            if (round % 3 == 1) {
                values.displayName = QStringLiteral("renamed ") + name;
                table.put(values);
            }
        }
    }
    // Searched whole, and in parts on threads of their own, whose bounds fall among stale names.
    for (const size_t parts : {size_t(1), size_t(3), size_t(7)}) {
        for (const QString &keyword : keywords) {
            SCOPED_TRACE(keyword.toStdString() + " in " + std::to_string(parts));
            std::vector<quint8> marks;
            table.markNamesContaining(keyword, marks, parts);
            ASSERT_EQ(marks.size(), table.entries().size());
            for (size_t slot = 0; slot < marks.size(); ++slot) {
                const FileCatalogTable::Entry &entry = table.entries()[slot];
                EXPECT_EQ(marks[slot] != 0, entry.alive && table.foldedName(entry).contains(keyword))
                    << table.foldedName(entry).toString().toStdString();
            }
        }
    }
}

// A search that may stop goes a stretch of names at a time: while its stop stays unset it marks
// what a search that cannot stop marks, matches at the stretches' bounds included; once the stop
// is set it ends, and a stop set before it begins leaves every name unmarked.
TEST(FileCatalogTableTest, ANameSearchThatMayStopMarksTheSameUntilItsStopIsSet)
{
    FileCatalogTable table;
    for (int i = 0; i < 40'000; ++i) {
        FileCatalogTable::Values values;
        values.id = QUuid::createUuid();
        values.displayName = i % 7 == 0 ? QStringLiteral("report %1.pdf").arg(i) : QStringLiteral("photo %1.jpg").arg(i);
        table.put(values);
    }
    for (const size_t parts : {size_t(1), size_t(3)}) {
        SCOPED_TRACE(parts);
        std::vector<quint8> whole, stretched, stopped;
        table.markNamesContaining(u"report", whole, parts);
        std::atomic_bool stop = false;
        table.markNamesContaining(u"report", stretched, parts, &stop);
        EXPECT_EQ(stretched, whole);
        EXPECT_EQ(std::count(whole.begin(), whole.end(), 1), 40'000 / 7 + 1);
        stop = true;
        table.markNamesContaining(u"report", stopped, parts, &stop);
        EXPECT_EQ(std::count(stopped.begin(), stopped.end(), 1), 0);
    }
}

// Chunks hold the same items as a plain vector through every way of growing and shrinking: one
// chunk at a time, many at once (made as one block), and shrinking into a block, across one or
// out of it; items beyond the size come back as default ones.
TEST(FileCatalogChunksTest, HoldTheSameItemsAsAVectorThroughGrowingAndShrinking)
{
    struct Item
    {
        int value = -1;
    };
    FileCatalogChunks<Item, 4> chunks;
    std::vector<int> expected;
    int next = 0;
    const auto pushSome = [&](int count) {
        for (int i = 0; i < count; ++i) {
            chunks.push_back({next});
            expected.push_back(next++);
        }
    };
    const auto resize = [&](size_t size) {
        chunks.resize(size);
        expected.resize(size, -1);
    };
    const auto rewrite = [&] {
        for (size_t i = 0; i < chunks.size(); ++i) {
            chunks[i].value = next;
            expected[i] = next++;
        }
    };
    const std::vector<std::function<void()>> steps = {
        [&] { pushSome(6); }, // two chunks, one at a time
        [&] { resize(30); },  // six more, as one block
        [&] { pushSome(3); }, // into the block's default items
        rewrite,
        [&] { resize(21); },  // into the block: what it keeps moves
        [&] { pushSome(5); }, // across the end of the moved block
        [&] { resize(5); },   // out of the block, into a single chunk
        [&] { resize(17); },  // again a block, after items were dropped
        [&] { resize(0); },
        [&] { pushSome(2); },
    };
    for (size_t s = 0; s < steps.size(); ++s) {
        SCOPED_TRACE(s);
        steps[s]();
        ASSERT_EQ(chunks.size(), expected.size());
        std::vector<int> values;
        for (const Item &item : chunks)
            values.push_back(item.value);
        EXPECT_EQ(values, expected);
        size_t inChunks = 0;
        for (size_t c = 0; c < chunks.chunkCount(); ++c) {
            EXPECT_EQ(chunks.chunk(c), &chunks[c * 4]);
            inChunks += chunks.itemsInChunk(c);
        }
        EXPECT_EQ(inChunks, expected.size());
    }
}
