// The result reload: the list each page shows, its order, the folder restriction, the selection
// kept to the list, and the dashboard's data.

#include "LibraryViewModelFixture.h"

#include "domain/IndexBatch.h"
#include "library/catalog/LibraryContainer.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/Executors.h"
#include "store/ModelContainer.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <functional>

namespace {

// Seeds an in-memory library with small files and checks what the view model shows after a reload.
// A test describes its files as Seed values; addRoot turns them into scanned files and stores them
// as one complete scan, the test then sets page, category, folder, sort or search on the model,
// and reload runs the coroutine to its end before anything is compared. The model and the test's
// repository work on the same container, so a write through the repository is what the next reload
// reads. The search fixture adds a full-text index on disk, which a test fills itself after the
// files are stored. File ages count back from the fixed date below, so the date orders don't
// depend on the clock.
const QDateTime base = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

// One file to store, with defaults for what a test doesn't care about: 1,000 bytes, 30 days old, a
// document. Files left at the default age have equal dates, so a test that checks date order has
// to give ages.
struct Seed
{
    // Not explicit, so that a braced list such as {"a.txt", 1, 9} converts to a Seed inside the
    // QList passed to addRoot.
    Seed(QString name, qint64 size = 1'000, int ageDays = 30, FileCategory category = FileCategory::documents,
         bool isScreenshot = false, std::optional<QString> source = {}, std::optional<QString> agent = {})
        : name(std::move(name)), size(size), ageDays(ageDays), category(category), isScreenshot(isScreenshot),
          source(std::move(source)), agent(std::move(agent))
    { }

    QString name;
    qint64 size;
    // Days before `base`: a larger number means an older file, so ascending date order lists the
    // largest ageDays first.
    int ageDays;
    FileCategory category;
    bool isScreenshot;
    std::optional<QString> source;
    std::optional<QString> agent;
};

// The name is appended to the folder unchanged, so it may hold a subfolder: "in/x.txt" under /p
// gets the path /p/in/x.txt, and then its display name holds the slash too.
IndexedFile scanned(const QString &folder, const Seed &seed)
{
    IndexedFile file;
    file.path = folder + QLatin1Char('/') + seed.name;
    file.relativePath = seed.name;
    file.displayName = seed.name;
    // Takes what follows the last dot, "pdf" for shot.pdf; a name without a dot would give the
    // whole name.
    file.pathExtension = seed.name.section(QLatin1Char('.'), -1);
    file.contentTypeIdentifier = QStringLiteral("public.data");
    file.category = seed.category;
    file.byteSize = seed.size;
    file.createdAt = base.addDays(-seed.ageDays);
    // Both dates are equal, so a test sees the same order whichever of them a list goes by.
    file.modifiedAt = file.createdAt;
    file.isScreenshot = seed.isScreenshot;
    file.downloadSource = seed.source;
    file.downloadAgent = seed.agent;
    return file;
}

class LibraryViewModelReloadTest : public LibraryViewModelTest
{
protected:
    // The repository is built from the container, which works because `container` is declared
    // before it and so is initialised first.
    LibraryViewModelReloadTest() : container(LibraryContainer::inMemory()), repository(*container)
    {
        model->attach(*container);
    }

    // A new root over `folder` holding the files; returns its id.
    QUuid addRoot(const QString &folder, const QList<Seed> &seeds)
    {
        // The root is named after the last part of its path, "d" for /d. The bookmark is just some
        // bytes, as the folder doesn't exist on disk.
        auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), folder.section(QLatin1Char('/'), -1), folder);
        repository.insertRoot(root);
        repository.save();
        IndexBatch batch;
        batch.rootID = root->id();
        batch.generation = 1;
        for (const Seed &seed : seeds)
            batch.files.append(scanned(folder, seed));
        // The batch claims to be the whole scan: everything seen is in it, and it is marked
        // complete.
        batch.totalSeen = batch.files.size();
        batch.isComplete = true;
        repository.upsert(batch);
        return root->id();
    }

    // Blocks until the coroutine has ended, so the caller can compare at once. With false it is
    // the reload made during a scan, which leaves out the slow sections.
    void reload(bool includeSlowSections = true) { QCoro::waitFor(model->reloadResults(includeSlowSections)); }

    // Keeps the order of the model's list, so comparing with a QStringList checks both which files
    // are shown and their order.
    QStringList shownNames() const
    {
        QStringList names;
        for (const auto &record : model->files())
            names.append(record->displayName());
        return names;
    }

    // Searches the store and not the model's list, so it also finds files the current page leaves
    // out. The first record with the name wins, so names must be unique across the roots of a test
    // that uses it; an unknown name gives a null id.
    QUuid idOf(const QString &name) const
    {
        for (const auto &record : repository.allAvailableFiles())
            if (record->displayName() == name)
                return record->id();
        return {};
    }

    std::unique_ptr<ModelContainer> container;
    // Mutable so that the const idOf can call it as a non-const object.
    mutable FileRepository repository;
};

// Each page is entered from a list of two files with one selected, so that both have something to
// lose.
TEST_F(LibraryViewModelReloadTest, OverviewPagesListNothingAndClearTheSelection)
{
    addRoot(QStringLiteral("/d"), {{QStringLiteral("a.txt")}, {QStringLiteral("b.txt")}});
    struct Case
    {
        const char *page;
        std::optional<SidebarTool> tool;
        FileCategory category;
    };
    // No source host is set here, so the last row is the page of the sources themselves; with a
    // host chosen the same tool lists files, as the next test expects.
    const Case cases[] = {
        {"dashboard", std::nullopt, FileCategory::home},
        {"clean-up", SidebarTool::cleanup, FileCategory::documents},
        {"duplicates", SidebarTool::duplicates, FileCategory::documents},
        {"download sources", SidebarTool::downloadedFrom, FileCategory::home},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        // The previous case left its tool set and the list empty, so each case first goes back to
        // All Files.
        model->setSelectedTool(std::nullopt);
        model->setSelectedCategory(FileCategory::all);
        reload();
        ASSERT_EQ(model->files().size(), 2);
        model->beginSelectionMode(idOf(QStringLiteral("a.txt")));

        model->setSelectedCategory(c.category);
        model->setSelectedTool(c.tool);
        // A scan-progress reload leaves the list and the selection alone.
        reload(false);
        // The page has already changed, yet the two files of the old page stay until a full
        // reload.
        EXPECT_EQ(model->files().size(), 2);
        EXPECT_TRUE(model->isSelectionMode());

        reload();
        EXPECT_TRUE(model->files().isEmpty());
        EXPECT_FALSE(model->selectedFileID());
        EXPECT_TRUE(model->selectedFileIDs().isEmpty());
        // An overview page also ends selection mode, unlike a category that merely has no files,
        // where the mode stays on.
        EXPECT_FALSE(model->isSelectionMode());
    }
}

// Runs the tools one after another under criteria that match none of their files, and checks that
// the selection survives even though its file is in none of the lists.
TEST_F(LibraryViewModelReloadTest, ToolPagesIgnoreCriteriaAndKeepTheSelection)
{
    const QUuid other = addRoot(QStringLiteral("/o"), {{QStringLiteral("z.txt")}});
    // Near misses stand beside the matches: shot.pdf is flagged as a screenshot but is no image,
    // photo.png is an image without the flag, and under.bin is one byte below the 100,000,000 at
    // which exact.bin counts as large. The order of the seeds matters as well, since it decides
    // between equal dates.
    addRoot(QStringLiteral("/d"),
            {
                {QStringLiteral("shot-b.png"), 10, 5, FileCategory::images, true},
                {QStringLiteral("shot-a.png"), 30, 5, FileCategory::images, true},
                {QStringLiteral("shot-c.png"), 20, 1, FileCategory::images, true},
                {QStringLiteral("shot.pdf"), 20, 1, FileCategory::documents, true},
                {QStringLiteral("photo.png"), 20, 1, FileCategory::images, false},
                {QStringLiteral("exact.bin"), 100'000'000, 3},
                {QStringLiteral("under.bin"), 99'999'999, 3},
                {QStringLiteral("huge.bin"), 200'000'000, 9},
                {QStringLiteral("dl-1.zip"), 5, 2, FileCategory::archives, false, QStringLiteral("example.org")},
                {QStringLiteral("dl-2.zip"), 6, 4, FileCategory::archives, false, QStringLiteral("example.org")},
            });
    // Criteria, category and folder that would exclude every listed file.
    model->setSelectedCategory(FileCategory::videos);
    model->setSelectedRootID(other);
    model->setSelection({idOf(QStringLiteral("z.txt"))});
    // Taken once before the loop, so a file dropped by one case would show up in that case and in
    // the later ones.
    const QSet<QUuid> selection = model->selectedFileIDs();

    struct Case
    {
        SidebarTool tool;
        // Needed by the download sources tool only. A host without files must give an empty list
        // and no error message.
        std::optional<QString> host;
        SortOption sort;
        QStringList expected;
    };
    const Case cases[] = {
        // Equal dates keep the store's order (b was stored before a) under both date orders.
        {SidebarTool::screenshots,
         {},
         SortOption::modifiedDescending,
         {QStringLiteral("shot-c.png"), QStringLiteral("shot-b.png"), QStringLiteral("shot-a.png")}},
        {SidebarTool::screenshots,
         {},
         SortOption::modifiedAscending,
         {QStringLiteral("shot-b.png"), QStringLiteral("shot-a.png"), QStringLiteral("shot-c.png")}},
        {SidebarTool::screenshots,
         {},
         SortOption::nameDescending,
         {QStringLiteral("shot-c.png"), QStringLiteral("shot-b.png"), QStringLiteral("shot-a.png")}},
        {SidebarTool::screenshots,
         {},
         SortOption::sizeAscending,
         {QStringLiteral("shot-b.png"), QStringLiteral("shot-c.png"), QStringLiteral("shot-a.png")}},
        {SidebarTool::largeFiles,
         {},
         SortOption::sizeDescending,
         {QStringLiteral("huge.bin"), QStringLiteral("exact.bin")}},
        {SidebarTool::largeFiles,
         {},
         SortOption::nameAscending,
         {QStringLiteral("exact.bin"), QStringLiteral("huge.bin")}},
        {SidebarTool::downloadedFrom,
         QStringLiteral("example.org"),
         SortOption::modifiedAscending,
         {QStringLiteral("dl-2.zip"), QStringLiteral("dl-1.zip")}},
        {SidebarTool::downloadedFrom, QStringLiteral("gone.example"), SortOption::modifiedAscending, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                         .arg(caseName(c.tool), c.host.value_or(QString()), caseName(c.sort))
                         .toStdString());
        model->setSelectedTool(c.tool);
        // Set in each case, also when empty, so that the host of an earlier case doesn't carry
        // over.
        model->setSelectedSourceHost(c.host);
        model->setSortOption(c.sort);
        reload();
        EXPECT_EQ(shownNames(), c.expected);
        EXPECT_EQ(model->selectedFileIDs(), selection);
        EXPECT_FALSE(model->errorMessage());
    }
}

// Narrows the category step by step with files selected. Whatever leaves the list must leave the
// selection, and selection mode has to last even when nothing is left.
TEST_F(LibraryViewModelReloadTest, QueryListsTheCategoryAndPrunesTheSelection)
{
    addRoot(QStringLiteral("/d"),
            {
                {QStringLiteral("a.txt"), 1, 1},
                {QStringLiteral("b.png"), 1, 2, FileCategory::images},
                {QStringLiteral("c.txt"), 1, 3},
            });
    model->setSelectedCategory(FileCategory::all);
    reload();
    EXPECT_EQ(shownNames(), (QStringList{"a.txt", "b.png", "c.txt"}));

    const QUuid a = idOf(QStringLiteral("a.txt"));
    const QUuid b = idOf(QStringLiteral("b.png"));
    const QUuid c = idOf(QStringLiteral("c.txt"));
    // Makes a.txt the primary file; the toggle then adds b.png beside it.
    model->beginSelectionMode(a);
    model->toggleSelection(b);
    ASSERT_EQ(model->selectedFileIDs(), (QSet<QUuid>{a, b}));
    // The primary file leaves the list: the remaining selected file takes its place.
    model->setSelectedCategory(FileCategory::images);
    reload();
    EXPECT_EQ(shownNames(), QStringList{"b.png"});
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{b});
    EXPECT_EQ(model->selectedFileID(), b);
    EXPECT_TRUE(model->isSelectionMode());

    model->setSelectedCategory(FileCategory::all);
    reload();
    // Only b.png was left selected, so the two toggles bring the selection to three files, one
    // more than the documents page will list.
    model->toggleSelection(a);
    model->toggleSelection(c);
    ASSERT_EQ(model->selectedFileIDs(), (QSet<QUuid>{a, b, c}));
    model->setSelectedCategory(FileCategory::documents);
    reload();
    EXPECT_EQ(shownNames(), (QStringList{"a.txt", "c.txt"}));
    EXPECT_EQ(model->selectedFileIDs(), (QSet<QUuid>{a, c}));
    EXPECT_TRUE(model->isSelectionMode());

    model->setSelectedCategory(FileCategory::videos);
    reload();
    EXPECT_TRUE(model->files().isEmpty());
    EXPECT_TRUE(model->selectedFileIDs().isEmpty());
    EXPECT_FALSE(model->selectedFileID());
    EXPECT_TRUE(model->isSelectionMode());
}

// Covers selections of two files against a list of two; in the test above the selection was larger
// than the list. A selection that isn't larger can still hold files the list lacks, so equal sizes
// must not pass for equal contents.
TEST_F(LibraryViewModelReloadTest, ASelectionNoLargerThanTheListIsPrunedToIt)
{
    addRoot(QStringLiteral("/d"),
            {
                {QStringLiteral("a.txt"), 1, 1},
                {QStringLiteral("b.png"), 1, 2, FileCategory::images},
                {QStringLiteral("c.png"), 1, 3, FileCategory::images},
                {QStringLiteral("d.txt"), 1, 4},
            });
    const QUuid a = idOf(QStringLiteral("a.txt"));
    const QUuid b = idOf(QStringLiteral("b.png"));
    const QUuid c = idOf(QStringLiteral("c.png"));
    struct Case
    {
        const char *name;
        QUuid primary;
        QSet<QUuid> selected;
        // What must remain once only b.png and c.png are listed: of {a, b} just b, while {b, c}
        // stays whole.
        QSet<QUuid> keptSelected;
        QUuid keptPrimary;
    };
    const Case cases[] = {
        {"the primary file leaves", a, {a, b}, {b}, b},
        {"another selected file leaves", b, {a, b}, {b}, b},
        {"every selected file stays", c, {b, c}, {b, c}, c},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        model->setSelectedCategory(FileCategory::all);
        reload();
        // The primary file is chosen first and the set given afterwards; the assertion makes sure
        // that setting the set kept that primary file, as the case depends on it.
        model->select(test.primary);
        model->setSelection(test.selected);
        ASSERT_EQ(model->selectedFileID(), test.primary);
        // Two images are listed: no more than are selected.
        model->setSelectedCategory(FileCategory::images);
        reload();
        ASSERT_EQ(shownNames(), (QStringList{"b.png", "c.png"}));
        EXPECT_EQ(model->selectedFileIDs(), test.keptSelected);
        EXPECT_EQ(model->selectedFileID(), test.keptPrimary);
    }
}

TEST_F(LibraryViewModelReloadTest, FolderRestrictionComesBeforeTheLimit)
{
    // The folder's files are the oldest of a library larger than the limit.
    QList<Seed> many;
    // Ten files more than the limit, all one day old, so they alone fill an unrestricted list. The
    // files aged 400 and 500 days sort behind them and would be cut off if the limit came before
    // the folder.
    for (int i = 0; i < FileRepository::defaultResultLimit + 10; ++i)
        many.append({QStringLiteral("n%1.txt").arg(i), 1, 1});
    addRoot(QStringLiteral("/many"), many);
    const QUuid folder =
        addRoot(QStringLiteral("/old"), {{QStringLiteral("old-1.txt"), 1, 400}, {QStringLiteral("old-2.txt"), 1, 500}});
    model->setSelectedCategory(FileCategory::all);
    reload();
    EXPECT_EQ(model->files().size(), FileRepository::defaultResultLimit);

    model->setSelectedRootID(folder);
    reload();
    EXPECT_EQ(shownNames(), (QStringList{"old-1.txt", "old-2.txt"}));
}

TEST_F(LibraryViewModelReloadTest, AFolderLargerThanTheLimitListsItsNewestFilesInOrder)
{
    // Every file of /big is older than the newest of /new, and /big alone holds more than the
    // limit: its list is its own newest files, in date order.
    QList<Seed> big;
    // The ages are scattered so that the stored order is not the date order: i = 0, 1, 2, 3 gives
    // 10, 7929, 15848 and 3767 days. As 7919 and 20000 share no factor, no age repeats for i below
    // 20000, and the smallest is 10, older than both files of /new.
    for (int i = 0; i < FileRepository::defaultResultLimit + 5; ++i)
        big.append({QStringLiteral("b%1.txt").arg(i), 1, 10 + (i * 7919) % 20000});
    const QUuid folder = addRoot(QStringLiteral("/big"), big);
    addRoot(QStringLiteral("/new"), {{QStringLiteral("fresh-1.txt"), 1, 1}, {QStringLiteral("fresh-2.txt"), 1, 2}});
    // Youngest first, which is descending date order. Without repeated ages there are no ties for
    // std::sort to leave in an arbitrary order.
    std::sort(big.begin(), big.end(), [](const Seed &a, const Seed &b) { return a.ageDays < b.ageDays; });
    QStringList expected;
    // Stops at the limit, so the five oldest files of the folder are not expected.
    for (qsizetype i = 0; i < FileRepository::defaultResultLimit; ++i)
        expected.append(big[i].name);

    model->setSelectedCategory(FileCategory::all);
    model->setSortOption(SortOption::modifiedDescending);
    model->setSelectedRootID(folder);
    reload();
    EXPECT_EQ(shownNames(), expected);
}

// Both roots are given the path /p/in/x.txt, once as "in/x.txt" and once as "x.txt". The outer
// folder must list two files and not three, and the inner one must still list its file.
TEST_F(LibraryViewModelReloadTest, NestedRootsShareFilesInBothFolders)
{
    const QUuid outer = addRoot(QStringLiteral("/p"), {{QStringLiteral("top.txt")}, {QStringLiteral("in/x.txt")}});
    const QUuid inner = addRoot(QStringLiteral("/p/in"), {{QStringLiteral("x.txt")}});
    model->setSelectedCategory(FileCategory::all);
    model->setSelectedRootID(outer);
    reload();
    EXPECT_EQ(model->files().size(), 2);
    model->setSelectedRootID(inner);
    reload();
    EXPECT_EQ(shownNames(), QStringList{"x.txt"});
}

class LibraryViewModelSearchReloadTest : public LibraryViewModelReloadTest
{
protected:
    // The base constructor attached the model before the index existed, so it is attached again
    // once the index is in use.
    LibraryViewModelSearchReloadTest()
        : index(executors.serialQueue(QStringLiteral("full-text index")), dir.filePath(QStringLiteral("search.sqlite")))
    {
        useSearchIndex(index);
        model->attach(*container);
    }
    // The model belongs to a base class and would outlive this class's members, so it is released
    // here, before the index, the executors and the directory go.
    ~LibraryViewModelSearchReloadTest() override { model.reset(); }

    // The file must be stored already, since its id is looked up by name. The path is passed
    // separately and may differ from the stored one; with no body, a hit can come from the name or
    // path only.
    void indexFile(const QString &name, const QString &path, const QString &body = {})
    {
        QCoro::waitFor(index.upsertBatch({{idOf(name), path, name, body, {}}}));
    }

    // Sets the text and the parsed query by hand, as the model gets both; the keyword is taken
    // whole, without parsing.
    void search(const QString &keyword)
    {
        ParsedQuery parsed;
        parsed.keywords = {keyword};
        model->setSearchText(keyword);
        model->setParsedQuery(parsed);
        reload();
    }

    QTemporaryDir dir;
    Executors executors;
    // Declared last because it uses the queue and the directory above; it is therefore also
    // destroyed before them.
    SearchIndexService index;
};

// The index may change the order of the matches but not which files match.
TEST_F(LibraryViewModelSearchReloadTest, FullTextHitsOrderTheMatchesOnly)
{
    addRoot(QStringLiteral("/d"),
            {
                {QStringLiteral("report-new.txt"), 1, 1},
                {QStringLiteral("report-old.txt"), 1, 9},
                {QStringLiteral("notes.txt"), 1, 2},
            });
    // The home category searches all files once there is search text.
    ASSERT_EQ(model->selectedCategory(), FileCategory::home);

    // Without hits the containment test decides and the date orders.
    search(QStringLiteral("report"));
    EXPECT_EQ(shownNames(), (QStringList{"report-new.txt", "report-old.txt"}));

    // A hit ranks the older file first; a hit by folder path alone adds nothing.
    indexFile(QStringLiteral("report-old.txt"), QStringLiteral("/d/report-old.txt"));
    // The stored file is /d/notes.txt; the index is told of a folder named "report" so that the
    // keyword hits the path while the name doesn't contain it.
    indexFile(QStringLiteral("notes.txt"), QStringLiteral("/d/report/notes.txt"));
    search(QStringLiteral("report"));
    // report-new.txt was never indexed and stays listed through its name, behind the file with a
    // hit.
    EXPECT_EQ(shownNames(), (QStringList{"report-old.txt", "report-new.txt"}));
}

// Starts a search reload, changes the criteria while it waits, and lets a second reload finish
// first. The older one must not replace the newer list when it resumes.
TEST_F(LibraryViewModelSearchReloadTest, AnOvertakenReloadLeavesTheListToTheNewerOne)
{
    addRoot(QStringLiteral("/d"), {{QStringLiteral("report-new.txt"), 1, 1}, {QStringLiteral("report-old.txt"), 1, 9}});
    // Applied to the later criteria, the older search's ranking would put the old file first.
    indexFile(QStringLiteral("report-old.txt"), QStringLiteral("/d/report-old.txt"));
    model->setSelectedCategory(FileCategory::all);
    ParsedQuery parsed;
    parsed.keywords = {QStringLiteral("report")};
    model->setSearchText(QStringLiteral("report"));
    model->setParsedQuery(parsed);
    SignalLog log(model.get());

    // The older reload waits for its full-text search while the newer one runs (unless the
    // search answered at once, and the older reload showed its list before the newer one).
    QCoro::Task<> older = model->reloadResults(false);
    // The task runs at once up to its first real wait, so this tells whether it is still held up
    // by the full-text search.
    const bool olderWaited = !older.isReady();
    model->setSearchText(QString());
    model->setParsedQuery(ParsedQuery{});
    reload(false);
    // Waited for last, so that the comparison comes after the older reload has had its chance to
    // write.
    QCoro::waitFor(std::move(older));
    EXPECT_EQ(shownNames(), (QStringList{"report-new.txt", "report-old.txt"}));
    // An overtaken reload announces nothing, which leaves the newer one's signal. If the older one
    // was not held up, it had already shown its list with the old file first, and the newer one
    // changed it again, making two.
    EXPECT_EQ(log.take().count(QStringLiteral("filesChanged")), olderWaited ? 1 : 2);
}

// The newer reload doesn't ask for the slow sections itself, yet the download lists must be filled
// once both have ended: the older one's request may not get lost when it is overtaken.
TEST_F(LibraryViewModelSearchReloadTest, AnOvertakenFullReloadLeavesItsSlowSectionsToTheNewerOne)
{
    addRoot(QStringLiteral("/d"),
            {{QStringLiteral("dl.zip"), 3'000, 3, FileCategory::archives, false, QStringLiteral("example.org"),
              QStringLiteral("Firefox")}});
    model->setSelectedCategory(FileCategory::all);
    ParsedQuery parsed;
    parsed.keywords = {QStringLiteral("dl")};
    model->setSearchText(QStringLiteral("dl"));
    model->setParsedQuery(parsed);
    // The older reload waits for its full-text search; its slow sections would come after it.
    QCoro::Task<> older = model->reloadResults(true);
    model->setSearchText(QString());
    model->setParsedQuery(ParsedQuery{});
    reload(false);
    QCoro::waitFor(std::move(older));
    ASSERT_EQ(model->downloadSources().size(), 1);
    EXPECT_EQ(model->downloadSources()[0].host, QStringLiteral("example.org"));
    EXPECT_EQ(model->recentDownloads().size(), 1);
    EXPECT_EQ(model->downloadApps().size(), 1);
    EXPECT_EQ(shownNames(), QStringList{"dl.zip"});
}

// A reload without any change must stay silent, and any change in between must still be noticed,
// whether it is in the store, in a record, in the criteria or in the shown list itself.
TEST_F(LibraryViewModelReloadTest, RepeatedReloadsFollowWritesCriteriaAndReplacedLists)
{
    addRoot(QStringLiteral("/d"), {{QStringLiteral("a.txt"), 1, 1}, {QStringLiteral("b.txt"), 2, 2}});
    model->setSelectedCategory(FileCategory::all);
    reload();
    ASSERT_EQ(shownNames(), (QStringList{"a.txt", "b.txt"}));
    SignalLog log(model.get());
    reload();
    // Nothing changed since the first reload, so no signal at all is expected.
    EXPECT_EQ(log.take(), QStringList());

    struct Case
    {
        const char *change;
        std::function<void()> make;
        QStringList expected;
        qint64 count;
    };
    // The cases build on each other and must keep their order. The new c.txt has age 0, thus the
    // date `base`; b.txt then gets the same date and comes first because it was stored first.
    // Replacing the list changes neither store nor criteria, yet the reload must bring the three
    // files back.
    const Case cases[] = {
        {"a new file in the store",
         [&] {
             addRoot(QStringLiteral("/e"), {{QStringLiteral("c.txt"), 3, 0}});
         },
         {"c.txt", "a.txt", "b.txt"},
         3},
        {"a changed record",
         [&] { repository.file(idOf(QStringLiteral("b.txt")))->setModifiedAt(base); },
         {"b.txt", "c.txt", "a.txt"},
         3},
        {"another sort", [&] { model->setSortOption(SortOption::sizeAscending); }, {"a.txt", "b.txt", "c.txt"}, 3},
        {"a list put in its place", [&] { model->setFiles({}); }, {"a.txt", "b.txt", "c.txt"}, 3},
        {"a deleted record",
         [&] { repository.deleteFile(repository.file(idOf(QStringLiteral("a.txt")))); },
         {"b.txt", "c.txt"},
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        reload();
        EXPECT_EQ(shownNames(), c.expected);
        EXPECT_EQ(model->count(FileCategory::all), c.count);
    }
}

// Runs a progress reload and then a full one, and expects a single dashboard signal from each,
// with the download sections filled by the second only.
TEST_F(LibraryViewModelReloadTest, DashboardData)
{
    addRoot(QStringLiteral("/d"),
            {
                {QStringLiteral("a.txt"), 1'000, 1},
                {QStringLiteral("b.png"), 2'000, 2, FileCategory::images},
                {QStringLiteral("dl.zip"), 3'000, 3, FileCategory::archives, false, QStringLiteral("example.org"),
                 QStringLiteral("Firefox")},
                {QStringLiteral("dl2.zip"), 4'000, 4, FileCategory::archives, false, QStringLiteral("example.org"),
                 QStringLiteral("Firefox")},
                {QStringLiteral("dl3.zip"), 5'000, 5, FileCategory::archives, false, QStringLiteral("files.example"),
                 QStringLiteral("curl")},
            });
    SignalLog log(model.get());
    reload(false);
    // 1,000 + 2,000 + 3,000 + 4,000 + 5,000 bytes.
    EXPECT_EQ(model->totalByteSize(), 15'000);
    EXPECT_EQ(model->count(FileCategory::archives), 3);
    EXPECT_EQ(model->categoryBytes().value(FileCategory::images), 2'000);
    EXPECT_EQ(model->shelfPreviews().value(FileCategory::archives).size(), 3);
    // Progress reloads skip the slow sections.
    EXPECT_TRUE(model->downloadSources().isEmpty());
    EXPECT_TRUE(model->recentDownloads().isEmpty());
    EXPECT_TRUE(model->downloadApps().isEmpty());
    EXPECT_EQ(log.take().count(QStringLiteral("dashboardDataChanged")), 1);

    reload();
    ASSERT_EQ(model->downloadSources().size(), 2);
    // example.org has two files with 7,000 bytes together, files.example one with 5,000, so the
    // first comes ahead by count as well as by size.
    EXPECT_EQ(model->downloadSources()[0].host, QStringLiteral("example.org"));
    EXPECT_EQ(model->downloadSources()[0].count, 2);
    // The three archives have a source; a.txt and b.png have none and don't count as downloads.
    EXPECT_EQ(model->recentDownloads().size(), 3);
    ASSERT_EQ(model->downloadApps().size(), 2);
    EXPECT_EQ(model->downloadApps()[0].agent, QStringLiteral("Firefox"));
    EXPECT_EQ(log.take().count(QStringLiteral("dashboardDataChanged")), 1);
}

// Sets only the kind, which serves as the id, and the size, the two values the preview cases vary.
CleanupCard card(CleanupCard::Kind kind, qint64 size)
{
    CleanupCard c;
    c.id = kind;
    c.byteSize = size;
    return c;
}

TEST_F(LibraryViewModelReloadTest, DashboardPreviewsTheCleanupCards)
{
    using K = CleanupCard::Kind;
    struct Case
    {
        const char *what;
        QList<CleanupCard> cards;
        QList<K> expected;
    };
    // In the first case three priority cards take three of the four places, 3,000,000 bytes ahead
    // of 10,000,000, so they are not ordered by size. The last place goes to the old videos, whose
    // 700,000,000 bytes beat the 50,000,000 of the duplicates. The bounds are inclusive: priority
    // kinds need 1,000,000 bytes, the others 5,000,000.
    const Case cases[] = {
        {"priority kinds first, then the largest others",
         {card(K::duplicates, 50'000'000), card(K::largeFiles, 2'000'000'000), card(K::forgottenDownloads, 500'000),
          card(K::oldScreenshots, 3'000'000), card(K::oldInstallers, 10'000'000), card(K::largeOldVideos, 700'000'000)},
         {K::largeFiles, K::oldScreenshots, K::oldInstallers, K::largeOldVideos}},
        {"priority bounds", {card(K::largeFiles, 1'000'000), card(K::oldInstallers, 999'999)}, {K::largeFiles}},
        {"other bounds", {card(K::duplicates, 4'999'999), card(K::largeOldVideos, 5'000'000)}, {K::largeOldVideos}},
        {"no cards", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        model->setCleanupCards(c.cards);
        QList<K> kinds;
        for (const CleanupCard &chosen : model->homeCleanupPreviewCards(4))
            kinds.append(chosen.id);
        EXPECT_EQ(kinds, c.expected);
    }
}

// Opens a cleanup card, a duplicate group and a download app in turn. Each brings its own file
// ids, and the list must hold those files in a sorted order rather than in the order given.
TEST_F(LibraryViewModelReloadTest, OpeningCardsGroupsAndAppsListTheirFiles)
{
    addRoot(QStringLiteral("/d"),
            {
                {QStringLiteral("b.bin"), 7, 1},
                {QStringLiteral("a.bin"), 7, 3},
                {QStringLiteral("c.bin"), 9, 2},
            });
    const QList<QUuid> ids = {idOf(QStringLiteral("a.bin")), idOf(QStringLiteral("b.bin")),
                              idOf(QStringLiteral("c.bin"))};
    model->setSelectedTool(SidebarTool::cleanup);
    model->setSortOption(SortOption::modifiedAscending);
    // Selects a file so that opening the card has something to clear.
    model->select(ids[0]);

    CleanupCard opened = card(CleanupCard::Kind::largeFiles, 1);
    opened.fileIDs = ids;
    model->openCleanupCard(opened);
    // Ages 3, 2 and 1 days, oldest first as the sort option says, although the ids were given as
    // a, b, c.
    EXPECT_EQ(shownNames(), (QStringList{"a.bin", "c.bin", "b.bin"}));
    EXPECT_FALSE(model->selectedTool());
    EXPECT_EQ(model->selectedCategory(), FileCategory::all);
    EXPECT_FALSE(model->selectedFileID());

    DuplicateGroup group;
    group.fileIDs = {ids[1], ids[0]};
    model->showDuplicateGroup(group);
    EXPECT_EQ(shownNames(), (QStringList{"a.bin", "b.bin"}));

    FileRepository::DownloadAgentGroup app;
    app.agent = QStringLiteral("curl");
    // The stored files carry no download agent, so the list can only come from these ids.
    app.fileIDs = ids;
    model->showDownloadApp(app);
    // Newest first, the reverse of the sort option set above.
    EXPECT_EQ(shownNames(), (QStringList{"b.bin", "c.bin", "a.bin"}));

    // The next reload replaces the list with All Files.
    reload();
    EXPECT_EQ(model->files().size(), 3);
}

} // namespace
