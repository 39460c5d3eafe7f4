// The view model's initial state, its change notifications, the page it shows, its summaries
// and its start-up over a store.

#include "LibraryViewModelFixture.h"

#include "domain/IndexBatch.h"
#include "library/catalog/LibraryContainer.h"
#include "store/ModelContainer.h"

#include <QCoro/QCoroTask>

namespace {

// Nothing is attached or set before the reads, so this pins the defaults of a fresh model. Later
// tests lean on them: setting grid view or a shown inspector again has to count as no change.
TEST_F(LibraryViewModelTest, StartsEmptyOnTheHomeDashboard)
{
    EXPECT_TRUE(model->roots().isEmpty());
    EXPECT_TRUE(model->files().isEmpty());
    EXPECT_EQ(model->selectedCategory(), FileCategory::home);
    EXPECT_FALSE(model->selectedTool());
    EXPECT_FALSE(model->selectedFileID());
    EXPECT_TRUE(model->selectedFileIDs().isEmpty());
    EXPECT_FALSE(model->isSelectionMode());
    EXPECT_TRUE(model->parsedQuery().isEmpty());
    EXPECT_EQ(model->viewMode(), ViewMode::grid);
    EXPECT_EQ(model->sortOption(), SortOption::modifiedDescending);
    EXPECT_TRUE(model->showInspector());
    EXPECT_FALSE(model->isIndexing());
    EXPECT_EQ(model->indexingCount(), 0);
    // The welcome stays off until a store has been restored and found empty; a model without a
    // store doesn't show it.
    EXPECT_FALSE(model->showWelcome());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(model->trashToast());
    EXPECT_FALSE(model->ocrBusy());
    EXPECT_EQ(model->lastFileClickAt(), 0);
    EXPECT_FALSE(model->pointerInDetails());
    EXPECT_TRUE(model->showsHomeDashboard());
    EXPECT_FALSE(model->showsFileBrowser());
    // With neither counts nor files the summary is a sentence of its own, not a count of zero.
    EXPECT_EQ(model->librarySummary(), QStringLiteral("No files indexed yet"));
    EXPECT_EQ(model->count(FileCategory::images), 0);
}

// Each take() is compared with just the signals sent since the take before it. The blocks build on
// each other's state, so moving one changes what the next may expect.
TEST_F(LibraryViewModelTest, NotifiesOncePerRealChangeAndNeverForAnEqualValue)
{
    SignalLog log(model.get());

    // Grid and a shown inspector are the starting values, and both optionals start empty, so these
    // four setters have nothing to announce.
    model->setViewMode(ViewMode::grid);
    model->setShowInspector(true);
    model->setErrorMessage(std::nullopt);
    model->setTrashToast(std::nullopt);
    model->clickEnded(clock.uptime() + 1); // nothing selected
    model->selectAll();                 // not on the file browser
    EXPECT_EQ(log.take(), QStringList());

    model->setViewMode(ViewMode::list);
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("viewModeChanged")});
    // List is already set by now, so of these two calls only the inspector's leaves a signal.
    model->setViewMode(ViewMode::list);
    model->setShowInspector(false);
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("showInspectorChanged")});

    const QString warning = LibraryContainer::startupWarning();
    // Error messages are compared by their text: the second call with the same warning is silent,
    // unlike the two notices below.
    model->setErrorMessage(warning);
    model->setErrorMessage(warning);
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("errorMessageChanged")});

    // A fresh notice differs from one with the same text.
    model->setTrashToast(TrashToast(1, QStringLiteral("a"), true));
    // The arguments are the same as in the line above and still two signals are expected, so
    // equality of notices can't rest on these three values alone.
    model->setTrashToast(TrashToast(1, QStringLiteral("a"), true));
    EXPECT_EQ(log.take(), (QStringList{QStringLiteral("trashToastChanged"), QStringLiteral("trashToastChanged")}));

    model->setFiles(files);
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("filesChanged")});
    model->setFiles(files);
    EXPECT_EQ(log.take(), QStringList());

    // Selecting changes the primary and the set: each says so, and the group once.
    model->select(id(2));
    EXPECT_EQ(log.take(),
              (QStringList{QStringLiteral("selectedFileIDChanged"), QStringLiteral("selectedFileIDsChanged"),
                           QStringLiteral("selectionChanged")}));
    // The file is already the primary and the whole selection, so neither selecting it again nor
    // opening a context action on it changes anything.
    model->select(id(2));
    model->prepareContextAction(id(2));
    EXPECT_EQ(log.take(), QStringList());

    // Leaving the dashboard comes first because selectAll() below works only on the file browser,
    // as its silent call above shows. One take() covers both calls: the category brings the
    // navigation signals, and the selection group is still announced just once.
    model->setSelectedCategory(FileCategory::all);
    model->extendSelection(id(4));
    EXPECT_EQ(log.take(),
              (QStringList{QStringLiteral("navigationChanged"), QStringLiteral("selectedCategoryChanged"),
                           QStringLiteral("selectedFileIDChanged"), QStringLiteral("selectedFileIDsChanged"),
                           QStringLiteral("selectionChanged")}));
    // Selecting everything widens the set but keeps the primary, hence no selectedFileIDChanged.
    // The second call finds the set full and stays silent.
    model->selectAll();
    model->selectAll();
    EXPECT_EQ(log.take(), (QStringList{QStringLiteral("selectedFileIDsChanged"), QStringLiteral("selectionChanged")}));

    // Starting the mode changes three properties at once: the mode, the primary and the set. The
    // shared selectionChanged still comes only once.
    model->beginSelectionMode(id(6));
    EXPECT_EQ(log.take(),
              (QStringList{QStringLiteral("isSelectionModeChanged"), QStringLiteral("selectedFileIDChanged"),
                           QStringLiteral("selectedFileIDsChanged"), QStringLiteral("selectionChanged")}));
    model->beginSelectionMode(id(6));
    EXPECT_EQ(log.take(), QStringList());
}

// One row of the page table: the model's inputs from the category to the host, then the five flags
// expected from them. Rows are filled by position, so moving a field, above all one of the bools,
// gives existing rows another meaning without a compile error.
struct PageCase
{
    const char *name;
    FileCategory category;
    std::optional<SidebarTool> tool;
    // True selects a random root id that belongs to no stored folder; for the choice of page it
    // only matters that some id is set.
    bool root;
    QString searchText;
    std::optional<QString> host;
    // Exactly one of these is true in each row: the pages exclude each other, and some page is
    // always shown in the cases listed.
    bool home, cleanup, duplicates, downloadedFrom, browser;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name when a case fails;
// without it the struct would be printed as raw bytes.
void PrintTo(const PageCase &c, std::ostream *os)
{
    *os << c.name;
}

// Joins the fixture with a table row, so each row runs against a model of its own.
class PageFlags : public LibraryViewModelTest, public ::testing::WithParamInterface<PageCase>
{ };

TEST_P(PageFlags, PickThePage)
{
    const PageCase &c = GetParam();
    // All five inputs are set in each row, the empty ones too, so a row doesn't depend on the
    // model's defaults.
    model->setSelectedCategory(c.category);
    model->setSelectedTool(c.tool);
    model->setSelectedRootID(c.root ? std::optional<QUuid>(QUuid::createUuid()) : std::nullopt);
    model->setSearchText(c.searchText);
    model->setSelectedSourceHost(c.host);
    EXPECT_EQ(model->showsHomeDashboard(), c.home);
    EXPECT_EQ(model->showsCleanup(), c.cleanup);
    EXPECT_EQ(model->showsDuplicates(), c.duplicates);
    EXPECT_EQ(model->showsDownloadedFrom(), c.downloadedFrom);
    EXPECT_EQ(model->showsFileBrowser(), c.browser);
}

const QString host = QStringLiteral("example.com");

// The rows show what outranks the dashboard. Blank text keeps it, while " x" opens the browser, so
// surrounding white space doesn't count but one character does. A folder or a category alone also
// opens the browser. Of the tools, clean-up and duplicates have their own page, screenshots and
// large files use the browser, and downloaded-from shows its overview until a host is set. Tests
// are named by index because GoogleTest allows no spaces or hyphens in names; a row put in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    LibraryViewModel, PageFlags,
    ::testing::Values(
        PageCase{"home", FileCategory::home, {}, false, {}, {}, true, false, false, false, false},
        PageCase{"blank search text keeps home",
                 FileCategory::home,
                 {},
                 false,
                 QStringLiteral(" \n\t "),
                 {},
                 true,
                 false,
                 false,
                 false,
                 false},
        PageCase{"one character leaves it",
                 FileCategory::home,
                 {},
                 false,
                 QStringLiteral(" x"),
                 {},
                 false,
                 false,
                 false,
                 false,
                 true},
        PageCase{"a folder", FileCategory::home, {}, true, {}, {}, false, false, false, false, true},
        PageCase{"a category", FileCategory::images, {}, false, {}, {}, false, false, false, false, true},
        PageCase{"clean-up", FileCategory::all, SidebarTool::cleanup, false, {}, {}, false, true, false, false, false},
        PageCase{
            "duplicates", FileCategory::all, SidebarTool::duplicates, false, {}, {}, false, false, true, false, false},
        PageCase{"downloaded-from overview",
                 FileCategory::all,
                 SidebarTool::downloadedFrom,
                 false,
                 {},
                 {},
                 false,
                 false,
                 false,
                 true,
                 false},
        PageCase{"one download host",
                 FileCategory::all,
                 SidebarTool::downloadedFrom,
                 false,
                 {},
                 host,
                 false,
                 false,
                 false,
                 false,
                 true},
        PageCase{"screenshots",
                 FileCategory::all,
                 SidebarTool::screenshots,
                 false,
                 {},
                 {},
                 false,
                 false,
                 false,
                 false,
                 true},
        PageCase{"large files",
                 FileCategory::all,
                 SidebarTool::largeFiles,
                 false,
                 {},
                 {},
                 false,
                 false,
                 false,
                 false,
                 true}),
    [](const ::testing::TestParamInfo<PageCase> &info) { return std::to_string(info.index); });

// The category is still home and the search text still empty here; a criterion in the parsed query
// is enough by itself to open the browser.
TEST_F(LibraryViewModelTest, ParsedCriteriaLeaveTheDashboard)
{
    ParsedQuery query;
    query.category = FileCategory::images;
    model->setParsedQuery(query);
    EXPECT_FALSE(model->showsHomeDashboard());
    EXPECT_TRUE(model->showsFileBrowser());
}

// The summary has two sources for its number: the listed files until category counts exist, and
// from then on the count for all files. The steps follow that order, so the first must run before
// any counts are set.
TEST_F(LibraryViewModelTest, SummaryAndCounts)
{
    // Three listed files give the number as no counts are set yet. Sizes use decimal units:
    // 2,500,000 bytes read as 2.5 MB.
    model->setFiles(files.mid(0, 3));
    model->setTotalByteSize(2'500'000);
    EXPECT_EQ(model->librarySummary(), QStringLiteral("3 files \u00B7 2.5 MB")) << "before the first reload";

    // A count of zero wins over the three files still listed, and the byte total is then left out.
    model->setCategoryCounts({{FileCategory::all, 0}});
    EXPECT_EQ(model->librarySummary(), QStringLiteral("No files indexed yet"));

    model->setCategoryCounts({{FileCategory::all, 1}, {FileCategory::images, 1}});
    EXPECT_EQ(model->librarySummary(), QStringLiteral("1 files \u00B7 2.5 MB"));

    // The images are part of the total and not added to it: 1,234 stays 1,234 with 1,200 images
    // among them. The number gets a thousands separator.
    model->setCategoryCounts({{FileCategory::all, 1234}, {FileCategory::images, 1200}});
    model->setTotalByteSize(5'600'000'000);
    EXPECT_EQ(model->librarySummary(), QStringLiteral("1,234 files \u00B7 5.6 GB"));
    EXPECT_EQ(model->count(FileCategory::images), 1200);
    // A category missing from the counts reads as zero.
    EXPECT_EQ(model->count(FileCategory::videos), 0);
}

// The same model goes through three stages: no store, an empty store and a filled one. The welcome
// follows the store: off, on, and off again.
TEST_F(LibraryViewModelTest, RestoreLoadsWhatTheStoreHolds)
{
    // Without a store there is nothing to restore.
    QCoro::waitFor(model->restoreFolders());
    EXPECT_FALSE(model->showWelcome());

    auto empty = LibraryContainer::inMemory();
    model->attach(*empty);
    QCoro::waitFor(model->restoreFolders());
    EXPECT_TRUE(model->showWelcome());
    EXPECT_TRUE(model->roots().isEmpty());

    auto container = LibraryContainer::inMemory();
    {
        // The store is filled through a repository of its own that ends with this block, so what
        // the model shows later can only have come out of the container.
        FileRepository seed(*container);
        auto root = std::make_shared<FolderRoot>(QByteArray("bookmark"), QStringLiteral("Notes"), QStringLiteral("/n"));
        seed.insertRoot(root);
        seed.save();
        IndexBatch batch;
        batch.rootID = root->id();
        batch.generation = 1;
        // The two sizes add up to 3,000 bytes, which the summary below shows as 3 KB.
        batch.files = {scannedTextFile(QStringLiteral("/n/a.txt"), 1'000),
                       scannedTextFile(QStringLiteral("/n/b.txt"), 2'000)};
        batch.totalSeen = 2;
        batch.isComplete = true;
        seed.upsert(batch);
    }
    // Attaching again puts the filled store in place of the empty one; the restore has to take
    // back the welcome that the empty store turned on.
    model->attach(*container);
    model->setSelectedCategory(FileCategory::all); // the dashboard lists no files
    QCoro::waitFor(model->restoreFolders());
    ASSERT_EQ(model->roots().size(), 1);
    EXPECT_EQ(model->roots().first()->displayName(), QStringLiteral("Notes"));
    EXPECT_FALSE(model->showWelcome());
    EXPECT_EQ(model->files().size(), 2);
    EXPECT_EQ(model->count(FileCategory::all), 2);
    EXPECT_EQ(model->librarySummary(), QStringLiteral("2 files \u00B7 3 KB"));

    // Selected files that the results no longer show come from the store; gone ones are left out.
    const auto a = model->files().at(0);
    const auto b = model->files().at(1);
    // Three ids are selected: one about to leave the list, one that stays listed, and one that no
    // store knows.
    model->setSelection({a->id(), b->id(), QUuid::createUuid()});
    model->setFiles({b});
    const auto selected = model->selectedFiles();
    // The random id is dropped, which leaves two. The file still listed comes first and the one
    // fetched from the store follows it.
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(selected[0]->id(), b->id());
    EXPECT_EQ(selected[1]->id(), a->id());
    // The single selected file takes the same way: the list holds only the other file, so this one
    // has to come from the store.
    model->select(a->id());
    ASSERT_TRUE(model->selectedFile());
    EXPECT_EQ(model->selectedFile()->normalizedPath(), a->normalizedPath());
}

} // namespace
