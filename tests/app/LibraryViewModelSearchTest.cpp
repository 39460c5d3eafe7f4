// Typing a search, removing chips, navigating between pages and sorting, over a store in memory.

#include "LibraryViewModelFixture.h"

#include "domain/IndexBatch.h"
#include "library/catalog/LibraryContainer.h"
#include "library/search/QueryParser.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/Executors.h"
#include "store/ModelContainer.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts typed text, chip removals, page changes and sorts through a view model and checks the
// resulting query, chips, title and file list. Files are seeded into an in-memory store and a
// full-text index in a temporary directory, so keyword matches come from a real index. Typed text
// takes effect in two stages: the text itself at once, its parse after a debounce on the fixture's
// clock. A test therefore types, advances the clock, then waits for the reload before it looks at
// the results.
constexpr qint64 MB = 1'000'000;

class LibraryViewModelSearchTest : public LibraryViewModelTest
{
protected:
    // Members are initialised in declaration order, not in the order written here: the directory,
    // container, repository and executors exist before the index that uses the directory and a
    // queue. The index is handed over before the model is attached to the store.
    LibraryViewModelSearchTest()
        : container(LibraryContainer::inMemory()), repository(*container),
          index(executors.serialQueue(QStringLiteral("full-text index")),
                indexDir.filePath(QStringLiteral("search.sqlite")))
    {
        useSearchIndex(index);
        model->attach(*container);
    }
    // The model belongs to the base class and would otherwise outlive the container, repository
    // and index declared here, because derived members are destroyed before base members.
    ~LibraryViewModelSearchTest() override { model.reset(); }

    struct Seed
    {
        QString name;
        qint64 size;
        QDateTime modifiedAt;
        // The category is not derived from the name: a seed that leaves it out counts as a
        // document, so images and archives must say so.
        FileCategory category = FileCategory::documents;
    };

    // A root over /lib with the files, stored and indexed as a finished scan would leave them.
    std::shared_ptr<FolderRoot> addRoot(const QString &name, const QList<Seed> &seeds)
    {
        const QString folder = QStringLiteral("/lib/") + name;
        // The root is stored and saved before its files, and its id ties the batch to it.
        auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), name, folder);
        repository.insertRoot(root);
        repository.save();
        IndexBatch batch;
        batch.rootID = root->id();
        batch.generation = 1;
        QList<SearchIndexService::Document> documents;
        for (const Seed &seed : seeds) {
            IndexedFile file;
            file.path = folder + QLatin1Char('/') + seed.name;
            file.relativePath = seed.name;
            file.displayName = seed.name;
            // Takes the part after the last dot, so "report big.pdf" gives "pdf". A name without a
            // dot would give the whole name.
            file.pathExtension = seed.name.section(QLatin1Char('.'), -1);
            file.category = seed.category;
            file.byteSize = seed.size;
            // Both dates are the same, so a seed has one position in time whichever date is looked
            // at.
            file.createdAt = seed.modifiedAt;
            file.modifiedAt = seed.modifiedAt;
            batch.files.append(file);
        }
        batch.totalSeen = batch.files.size();
        batch.isComplete = true;
        repository.upsert(batch);
        // Index documents need the ids of the stored records, which the batch does not carry, so
        // they are read back after the upsert. The query is not limited to this root: a second
        // call would index the earlier root's files again too.
        for (const auto &record : repository.allAvailableFiles())
            documents.append({record->id(), record->normalizedPath(), record->displayName(), QString(), QString()});
        // Blocks until the index has the documents, so a search typed right after this helper can
        // find them.
        QCoro::waitFor(index.upsertBatch(documents));
        return root;
    }

    // Keeps the order of the model's list, which lets tests check ranking as well as content.
    QStringList shownNames() const
    {
        QStringList names;
        for (const auto &record : model->files())
            names.append(record->displayName());
        return names;
    }

    // Returns a copy of the first chip with this id. Ids can repeat, as with a keyword typed
    // twice, and tests that dereference the result rely on the chip being present.
    std::optional<FilterChip> chip(const QString &id) const
    {
        for (const FilterChip &c : model->chips())
            if (c.id == id)
                return c;
        return std::nullopt;
    }

    QStringList chipIDs() const
    {
        QStringList ids;
        for (const FilterChip &c : model->chips())
            ids.append(c.id);
        return ids;
    }

    // Waits until the list shows exactly `names`, in any order when `anyOrder` (a keyword search
    // orders by relevance).
    ::testing::AssertionResult showsEventually(QStringList names, bool anyOrder = false)
    {
        // Reads the model afresh on every call, since the list changes while the wait below runs.
        const auto shown = [&] {
            QStringList current = shownNames();
            if (anyOrder)
                current.sort();
            return current;
        };
        // Both sides are sorted for an order-free comparison; the expected names are a by-value
        // copy, so the caller's list is untouched.
        if (anyOrder)
            names.sort();
        // Processes events while it polls, which lets pending reloads finish, and gives up after
        // five seconds.
        if (QTest::qWaitFor([&] { return shown() == names; }, 5'000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "shows " << shownNames().join(u',').toStdString();
    }

    // Lets the search field's debounce end.
    void debounce() { clock.advance(std::chrono::milliseconds(LibraryViewModel::searchDebounceMs)); }

    // Lets the debounce end and waits for a reload that overtakes every one started so far.
    void settle()
    {
        // The clock has to move first: until the debounce ends, the typed text has not been parsed
        // and a reload would still use the previous query.
        debounce();
        QCoro::waitFor(model->reloadResults(true));
    }

    // The declaration order of these members matters: the index uses the directory and a queue of
    // the executors, the repository uses the container. Destruction runs in reverse, so each user
    // goes before what it uses.
    QTemporaryDir indexDir;
    std::unique_ptr<ModelContainer> container;
    mutable FileRepository repository;
    Executors executors;
    SearchIndexService index;
};

TEST_F(LibraryViewModelSearchTest, FastTypingParsesOnlyTheLastTextAndLeavesTheDashboard)
{
    const QString phrase = QStringLiteral("pdfs from last week over 5 mb");
    // The expected query comes from the real parser, so the test needs no fixed dates for "last
    // week".
    const ParsedQuery expected = QueryParser::parse(phrase);
    // Both optionals must be set: the date is dereferenced on the next line, and the seeds are
    // chosen to fail on category.
    ASSERT_TRUE(expected.modifiedAfter && expected.category);
    // An hour past the lower bound, so the file does not sit on the edge of the range.
    const QDateTime inRange = expected.modifiedAfter->addSecs(3600);
    // Each of the last three files misses one condition: small.pdf has 1,000,000 bytes, older.pdf
    // lies 30 days back and photo.png is an image. A filter that was dropped would let its file
    // into the list.
    addRoot(QStringLiteral("docs"),
            {
                {QStringLiteral("match.pdf"), 6 * MB, inRange},
                {QStringLiteral("small.pdf"), 1 * MB, inRange},
                {QStringLiteral("older.pdf"), 6 * MB, inRange.addDays(-30)},
                {QStringLiteral("photo.png"), 6 * MB, inRange, FileCategory::images},
            });
    QCoro::waitFor(model->reloadResults(true));
    ASSERT_TRUE(model->showsHomeDashboard());
    // Recording starts after the first load, so the count checked later covers typing alone.
    SignalLog log(model.get());

    // Blank text keeps the dashboard.
    model->updateSearch(QStringLiteral("   "));
    EXPECT_EQ(model->selectedCategory(), FileCategory::home);

    // Types the phrase one key at a time; every prefix is a text the parser could have been given.
    for (qsizetype n = 1; n <= phrase.size(); ++n) {
        model->updateSearch(phrase.left(n));
        // The first key leaves the dashboard at once, without waiting for the debounce or the
        // parse.
        if (n == 1) {
            EXPECT_EQ(model->selectedCategory(), FileCategory::all);
            EXPECT_EQ(model->resultTitle(), QStringLiteral("All Files"));
        }
        // 29 keys at 5 ms apiece put the first key 145 ms in the past by the end of the loop; the
        // wait counts from the last one.
        clock.advance(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(model->searchText(), phrase);
    EXPECT_TRUE(model->chips().isEmpty()) << "parsed before the debounce ended";
    // 5 ms have passed since the last key.
    clock.advance(std::chrono::milliseconds(LibraryViewModel::searchDebounceMs - 5 - 1));
    // 5 ms plus the debounce less 6 ms makes one millisecond short of the debounce. The next
    // advance completes it, which pins the boundary exactly.
    EXPECT_TRUE(model->chips().isEmpty()) << "parsed before the debounce ended";
    clock.advance(std::chrono::milliseconds(1));

    ASSERT_TRUE(showsEventually({QStringLiteral("match.pdf")}));
    // One change for the whole phrase means that neither the blank text nor a prefix was parsed on
    // the way.
    EXPECT_EQ(log.take().count(QStringLiteral("parsedQueryChanged")), 1);
    EXPECT_EQ(model->parsedQuery().raw, phrase);
    EXPECT_EQ(model->chips(), FilterChip::chips(expected));
    // "Over 5 mb" is exclusive: 5 × 1,000,000 bytes plus one gives the 5000001 in the chip's id.
    // No keyword chip appears, so every word was taken up by a criterion.
    EXPECT_EQ(chipIDs(), (QStringList{"cat-documents", "min-5000001", "mod"}));
    EXPECT_FALSE(model->showsHomeDashboard());
}

TEST_F(LibraryViewModelSearchTest, RemovingAChipRebuildsTheTextAndTheResults)
{
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Under the full query small fails on size, the zip on category and notes on the keyword.
    // Removing chips one by one then brings back files that can be told apart.
    addRoot(QStringLiteral("mixed"),
            {
                {QStringLiteral("report big.pdf"), 6 * MB, now},
                {QStringLiteral("report small.pdf"), 1 * MB, now},
                {QStringLiteral("report.zip"), 7 * MB, now, FileCategory::archives},
                {QStringLiteral("notes.pdf"), 6 * MB, now},
            });
    model->updateSearch(QStringLiteral("pdfs report over 5 mb today"));
    debounce();
    ASSERT_TRUE(showsEventually({QStringLiteral("report big.pdf")}));
    ASSERT_TRUE(model->parsedQuery().modifiedAfter);

    // The text is rebuilt from the remaining criteria, not cut out of what was typed: "pdfs" comes
    // back as the category name "documents".
    model->removeChip(*chip(QStringLiteral("min-5000001")));
    // Dates are not written back, but their criterion and chip stay.
    EXPECT_EQ(model->searchText(), QStringLiteral("documents report"));
    EXPECT_EQ(chipIDs(), (QStringList{"cat-documents", "mod", "kw-report"}));
    EXPECT_TRUE(showsEventually({QStringLiteral("report big.pdf"), QStringLiteral("report small.pdf")}, true));

    // With the category gone the zip joins the list, while notes.pdf stays out because the keyword
    // still applies.
    model->removeChip(*chip(QStringLiteral("cat-documents")));
    EXPECT_EQ(model->searchText(), QStringLiteral("report"));
    EXPECT_TRUE(showsEventually(
        {QStringLiteral("report big.pdf"), QStringLiteral("report small.pdf"), QStringLiteral("report.zip")}, true));

    // Removing the zip chip clears the category with it.
    model->updateSearch(QStringLiteral("zips report report"));
    settle();
    // "zips" sets a category as well as the zip criterion but yields a single chip, and a repeated
    // word gets a chip per occurrence with the same id.
    EXPECT_EQ(chipIDs(), (QStringList{"zip", "kw-report", "kw-report"}));
    model->removeChip(*chip(QStringLiteral("zip")));
    EXPECT_FALSE(model->parsedQuery().zipOnly);
    EXPECT_FALSE(model->parsedQuery().category);
    EXPECT_EQ(model->searchText(), QStringLiteral("report report"));
    // A keyword chip takes every occurrence of its word.
    model->removeChip(*chip(QStringLiteral("kw-report")));
    EXPECT_TRUE(model->chips().isEmpty());
    EXPECT_EQ(model->searchText(), QString());
}

TEST_F(LibraryViewModelSearchTest, RebuiltSizesReadBackToTheSameBoundsInAnyLocale)
{
    // German writes a decimal comma and groups digits with points. Text built with the default
    // locale would turn 1.5 into "1,5", which this test rules out.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The sizes cover fractions, bounds at and next to zero, bare byte counts and a range around
    // 1000. 5.000001 mb is 5,000,001 bytes, so rounding it to two decimals would move the bound.
    const QString texts[] = {
        QStringLiteral("images over 5 mb"),
        QStringLiteral("over 1.5 gb under 2.25 gb"),
        QStringLiteral("over 0 b"),
        QStringLiteral("under 1 b"),
        QStringLiteral("under 0"),
        QStringLiteral("over 1234567 report"),
        QStringLiteral("over 999 under 1001"),
        QStringLiteral("over 5.000001 mb under 3 gib"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        // The extra word supplies a chip that has nothing to do with sizes; removing it forces the
        // size text to be written anew.
        model->updateSearch(text + QStringLiteral(" draft"));
        debounce();
        ASSERT_TRUE(QTest::qWaitFor([&] { return chip(QStringLiteral("kw-draft")).has_value(); }, 5'000));
        // A copy taken before the removal, to compare with what the rebuilt text parses to.
        const ParsedQuery before = model->parsedQuery();
        model->removeChip(*chip(QStringLiteral("kw-draft")));

        EXPECT_FALSE(model->searchText().contains(QStringLiteral("Zero")));
        EXPECT_FALSE(model->searchText().contains(u','));
        // Parses the rebuilt text directly, without the model or its debounce, so a difference can
        // only come from how the text was written.
        const ParsedQuery again = QueryParser::parse(model->searchText());
        EXPECT_EQ(again.minBytes, before.minBytes) << model->searchText().toStdString();
        EXPECT_EQ(again.maxBytes, before.maxBytes) << model->searchText().toStdString();
        EXPECT_EQ(again.category, before.category);
        EXPECT_TRUE(again.warnings.isEmpty());
    }
    // The default locale is shared by the whole process, so it is set to C for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

TEST_F(LibraryViewModelSearchTest, ClearingAndRemovingDropAParseStillWaiting)
{
    addRoot(QStringLiteral("d"),
            {{QStringLiteral("a.pdf"), MB, QDateTime::currentDateTimeUtc()},
             {QStringLiteral("b.png"), MB, QDateTime::currentDateTimeUtc(), FileCategory::images}});
    model->updateSearch(QStringLiteral("pdfs"));
    // The filters are cleared while "pdfs" still waits to be parsed. Settling then passes the
    // debounce: a parse left waiting would bring the category back and hide b.png.
    model->clearFilters();
    settle();
    EXPECT_EQ(model->searchText(), QString());
    EXPECT_TRUE(model->parsedQuery().isEmpty());
    EXPECT_TRUE(model->chips().isEmpty());
    EXPECT_EQ(shownNames(), (QStringList{"a.pdf", "b.png"}));

    model->updateSearch(QStringLiteral("images"));
    settle();
    // The chips still come from the parsed "images" while the longer text waits. Removing the chip
    // must drop that waiting text as well, or "report" would return as a keyword and empty the
    // list.
    model->updateSearch(QStringLiteral("images report"));
    model->removeChip(*chip(QStringLiteral("cat-images")));
    settle();
    EXPECT_TRUE(model->parsedQuery().isEmpty());
    EXPECT_TRUE(model->chips().isEmpty());
    EXPECT_EQ(shownNames(), (QStringList{"a.pdf", "b.png"}));
}

TEST_F(LibraryViewModelSearchTest, TypedSearchRanksByTheIndexAsItIsWhenTheDebounceEnds)
{
    // The keywords are looked up while the field waits for its debounce. A file stored and
    // indexed in between must be ranked as a search made after the debounce ranks it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto root = addRoot(QStringLiteral("docs"), {{QStringLiteral("report-2019.txt"), MB, now}});
    QCoro::waitFor(model->reloadResults(true));

    model->updateSearch(QStringLiteral("report"));
    // Before the debounce ends: a scan batch stores and indexes a newer match.
    IndexBatch batch;
    batch.rootID = root->id();
    // The batch carries the root's own last generation, so it continues that scan instead of
    // starting another.
    batch.generation = root->lastScanGeneration();
    IndexedFile file;
    file.path = QStringLiteral("/lib/docs/report report report.txt");
    file.relativePath = QStringLiteral("report report report.txt");
    file.displayName = QStringLiteral("report report report.txt");
    file.pathExtension = QStringLiteral("txt");
    file.category = FileCategory::documents;
    file.byteSize = MB;
    // A day older than the first file: by date it comes second, by relevance first. The two orders
    // differ, so the list shows which one was used.
    file.createdAt = file.modifiedAt = now.addDays(-1);
    batch.files = {file};
    batch.totalSeen = 2;
    // Waits for the batch to be handled while the clock stands still, so the debounce is still
    // running when the new file is in place.
    QCoro::waitFor(model->handle(batch));
    // The index ranks the new file first; a lookup that never saw it would list it after its
    // one hit, by date, as the list already stands.
    ASSERT_EQ(shownNames(), (QStringList{"report-2019.txt", "report report report.txt"}));
    const QStringList typed{"report report report.txt", "report-2019.txt"};
    debounce();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownNames() == typed; }, 5'000)) << shownNames().join(u',').toStdString();

    // What a reload that searches afresh shows.
    model->setSelectedCategory(FileCategory::recent);
    QCoro::waitFor(model->reloadResults(false));
    model->setSelectedCategory(FileCategory::all);
    QCoro::waitFor(model->reloadResults(false));
    EXPECT_EQ(shownNames(), typed);
}

TEST_F(LibraryViewModelSearchTest, NavigationSetsThePageAndTheTitle)
{
    const auto root = addRoot(QStringLiteral("Projects"),
                              {{QStringLiteral("a.txt"), 10, QDateTime::currentDateTimeUtc()},
                               {QStringLiteral("b.txt"), 20, QDateTime::currentDateTimeUtc()}});
    // This root is never stored, so it is missing from the roots given to the model below.
    auto gone = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("Gone"), QStringLiteral("/gone"));
    model->setRoots(repository.allRoots());
    const QUuid fileID = repository.allAvailableFiles().first()->id();

    struct Case
    {
        const char *name;
        std::function<void()> act;
        QString title;
        FileCategory category;
        std::optional<SidebarTool> tool;
        bool rootSelected;
        bool selectionKept;
    };
    // The cases run in order on one model and build on each other: "sort" expects the root chosen
    // just before it. An unknown root stays selected by id although the title falls back to "All
    // Files", and choosing the downloads tool after a source drops the source from the title.
    const Case cases[] = {
        {"category",
         [&] { model->selectCategory(FileCategory::images); },
         "Images",
         FileCategory::images,
         {},
         false,
         false},
        {"tool", [&] { model->selectTool(SidebarTool::largeFiles); }, "Large Files", FileCategory::all,
         SidebarTool::largeFiles, false, false},
        {"root", [&] { model->selectRoot(*root); }, "Projects", FileCategory::all, {}, true, false},
        {"sort", [&] { model->setSort(SortOption::nameDescending); }, "Projects", FileCategory::all, {}, true, true},
        {"unknown root", [&] { model->selectRoot(*gone); }, "All Files", FileCategory::all, {}, true, false},
        {"source", [&] { model->selectSource(QStringLiteral("example.org")); }, "example.org", FileCategory::all,
         SidebarTool::downloadedFrom, false, false},
        {"downloaded from", [&] { model->selectTool(SidebarTool::downloadedFrom); }, "Downloaded From",
         FileCategory::all, SidebarTool::downloadedFrom, false, false},
        {"home", [&] { model->selectCategory(FileCategory::home); }, "Home", FileCategory::home, {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same category. This does not clear the root, as the "sort"
        // case shows.
        model->setSelectedCategory(FileCategory::all);
        // Gives each action a selection to keep or drop; among these cases sorting alone keeps it.
        model->select(fileID);
        c.act();
        EXPECT_EQ(model->resultTitle(), c.title);
        EXPECT_EQ(model->selectedCategory(), c.category);
        EXPECT_EQ(model->selectedTool(), c.tool);
        EXPECT_EQ(model->selectedRootID().has_value(), c.rootSelected);
        EXPECT_EQ(model->selectedFileID().has_value(), c.selectionKept);
        // Lets the reload of one case finish before the next case acts.
        settle();
    }
    // The order set halfway through the table has survived the page changes after it.
    EXPECT_EQ(model->sortOption(), SortOption::nameDescending);
    EXPECT_TRUE(model->showsHomeDashboard());

    // Recent shows its list first, then selects the file.
    model->showRecent(fileID);
    EXPECT_EQ(model->resultTitle(), QStringLiteral("Recent"));
    // The selection arrives after the list has loaded, so it has to be waited for, unlike the
    // title.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->selectedFileID() == fileID; }, 5'000));
    EXPECT_EQ(model->files().size(), 2);

    // A search on a tool page leaves it for All Files; the search stays across pages.
    model->selectTool(SidebarTool::screenshots);
    model->updateSearch(QStringLiteral("b"));
    EXPECT_EQ(model->selectedTool(), std::nullopt);
    EXPECT_EQ(model->selectedCategory(), FileCategory::all);
    settle();
    model->selectRoot(*root);
    EXPECT_TRUE(showsEventually({QStringLiteral("b.txt")}));
    EXPECT_EQ(model->searchText(), QStringLiteral("b"));
}

TEST_F(LibraryViewModelSearchTest, AChosenCategoryClearsAContradictingParsedType)
{
    struct Case
    {
        QString text;
        FileCategory chosen;
        bool typeCleared;
        QStringList chipsAfter;
    };
    // Images contradicts the documents type that "pdfs" stands for. Documents agrees with it, and
    // all, recent and home name no type, so there the parsed category stays.
    const Case cases[] = {
        {QStringLiteral("pdfs"), FileCategory::images, true, {}},
        {QStringLiteral("pdfs"), FileCategory::documents, false, {"cat-documents"}},
        {QStringLiteral("pdfs"), FileCategory::all, false, {"cat-documents"}},
        {QStringLiteral("pdfs"), FileCategory::recent, false, {"cat-documents"}},
        {QStringLiteral("pdfs"), FileCategory::home, false, {"cat-documents"}},
        // Only the category goes: the zip criterion and its chip stay.
        {QStringLiteral("zips"), FileCategory::images, true, {"zip"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + caseName(c.chosen).toStdString());
        // Removes the message of an earlier case, which could otherwise pass for one of this case.
        model->setStatusMessage(std::nullopt);
        // Several cases type the same text in a row. It has to be parsed again even so, because
        // the first case removed the category that the second expects.
        model->updateSearch(c.text);
        settle();
        model->selectCategory(c.chosen);
        EXPECT_EQ(model->parsedQuery().category.has_value(), !c.typeCleared);
        EXPECT_EQ(chipIDs(), c.chipsAfter);
        // Unlike removing a chip, choosing a category does not rewrite the text, so "pdfs" stays
        // in the field after its type was cleared.
        EXPECT_EQ(model->searchText(), c.text);
        EXPECT_EQ(model->statusMessage(),
                  c.typeCleared ? std::optional<QString>(QStringLiteral("Cleared type filter to match Images."))
                                : std::nullopt);
        settle();
    }
}

TEST_F(LibraryViewModelSearchTest, EveryChoiceOfTheDuplicatesPageScansAgain)
{
    // The signal reports the end of a scan as well as its start, so only changes to true are
    // counted.
    int scans = 0;
    QObject::connect(model.get(), &LibraryViewModel::isScanningDuplicatesChanged, [&] {
        if (model->isScanningDuplicates())
            ++scans;
    });
    addRoot(QStringLiteral("d"), {{QStringLiteral("a.txt"), 10, QDateTime::currentDateTimeUtc()}});
    model->selectTool(SidebarTool::duplicates);
    // Both conditions are needed: the count alone is reached while the scan still runs, and the
    // flag alone is false before it starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scans == 1 && !model->isScanningDuplicates(); }, 5'000));
    // The page is already showing; choosing it again must still start a scan.
    model->selectTool(SidebarTool::duplicates);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scans == 2 && !model->isScanningDuplicates(); }, 5'000));
    EXPECT_EQ(model->resultTitle(), QStringLiteral("Duplicates"));
}

TEST_F(LibraryViewModelSearchTest, AnySearchTextIsHandledWithoutFailing)
{
    addRoot(QStringLiteral("d"), {{QStringLiteral("quote \"me\".txt"), 10, QDateTime::currentDateTimeUtc()}});
    QString huge;
    while (huge.size() < 100'000)
        huge += QStringLiteral("word \"AND\" NEAR( x* ^y OR -z ");
    // Query operators, unbalanced quotes, control characters, a number too large for 64 bits and a
    // very long text. They must reach the index as plain search words or be dropped, without an
    // error message.
    const QString texts[] = {
        QStringLiteral("\"unbalanced"),
        QStringLiteral("a AND OR NOT b"),
        QStringLiteral("NEAR(a b, 2)"),
        QStringLiteral("* ^ : ( ) { } -"),
        QStringLiteral("col:val docs_fts MATCH"),
        QStringLiteral("'; DROP TABLE docs; --"),
        QString(QChar(0)) + QStringLiteral("\x01\x1f\x7f tab\tnew\nline"),
        QString::fromUtf16(u"\xd83d"), // a lone surrogate
        QStringLiteral("over over under than"),
        QStringLiteral("over 99999999999999999999 gb"),
        huge,
    };
    for (const QString &text : texts) {
        // Cut to 40 characters, so the long text does not flood a failure report.
        SCOPED_TRACE(text.left(40).toStdString());
        model->updateSearch(text);
        settle();
        // The raw text must come back unchanged, including the null character and the full long
        // text.
        EXPECT_EQ(model->parsedQuery().raw, text);
        EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    }
    // Ends with an ordinary quoted search that has to find its file, which shows that searching
    // still works after all those texts.
    model->updateSearch(QStringLiteral("\"me\""));
    debounce();
    EXPECT_TRUE(showsEventually({QStringLiteral("quote \"me\".txt")}));
}

} // namespace
