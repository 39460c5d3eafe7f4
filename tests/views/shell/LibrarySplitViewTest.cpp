/*
 * Drives the library's main frame as a user would, with key presses, clicks and model calls, and
 * checks that toolbar, title, search field, results pane and details agree with the shared model.
 * Changes run both ways: widgets write to the model, and the model's signals bring the widgets up
 * to date. Searching has two stages, since the text reaches the model at once but is parsed into
 * chips only after a debounce on the test's own clock. File lists also arrive later, so tests wait
 * for them before looking at content or selecting files. Many tests save pictures of the view
 * along the way.
 */
#include "support/LibraryViewFixture.h"

#include "preview/PreviewCoordinator.h"
#include "preview/PreviewPanel.h"
#include "support/FakePreviewPanel.h"
#include "views/common/LineLimitedLabel.h"
#include "views/shell/DetailsPane.h"
#include "views/shell/EmptyStateView.h"
#include "views/shell/FilterChipBar.h"
#include "views/shell/LibrarySplitView.h"
#include "views/shell/ResultsPane.h"
#include "views/shell/ToolbarContentView.h"
#include "views/shell/WindowWidthKeeper.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

namespace {

// Gives each test a model over one folder of four files. The view is made by the test itself, so
// that it can prepare the model first.
class LibrarySplitViewTest : public LibraryViewFixture
{
protected:
    // The number after the size is the file's age in days, counted back from the seed base. Only
    // the report carries a source host, which is what the tests selecting "example.com" rely on.
    // The sizes stay below 100 MB, so a search for files over 5 GB finds nothing.
    void SetUp() override
    {
        downloads = addRoot(QStringLiteral("/home/me/Downloads"),
                            {SeedFile(QStringLiteral("report.pdf"), 5'000'000, 2, FileCategory::documents, false,
                                      QStringLiteral("example.com")),
                             SeedFile(QStringLiteral("invoice.pdf"), 40'000, 20),
                             SeedFile(QStringLiteral("photo.jpg"), 2'000, 3, FileCategory::images),
                             SeedFile(QStringLiteral("backup.zip"), 80'000'000, 400, FileCategory::archives)});
        reload();
    }

    // The frame in a window of the library window's size, shown and active.
    std::unique_ptr<LibrarySplitView> makeView()
    {
        auto view = std::make_unique<LibrarySplitView>(*model);
        view->resize(1280, 820);
        view->show();
        view->activateWindow();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns the view. Focus and key tests need the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view;
    }

    // Waits for the debounced search to parse the text.
    // Lets the search field's debounce end and waits for the search to be parsed.
    void waitForSearch(const QString &text)
    {
        // Moves the test's clock past the debounce instead of sleeping; the parse that follows
        // still needs the event loop.
        clock.advance(std::chrono::milliseconds(LibraryViewModel::searchDebounceMs));
        // Also requires a chip, so this suits only texts that parse into at least one criterion.
        // It can't tell old chips from new ones, so don't use it when one search replaces another.
        // A failed ASSERT leaves this helper, not the calling test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->searchText() == text && !model->chips().isEmpty(); }, 3000));
    }

    // Reads the labels from the chips' accessible names, in the order shown, which checks the
    // accessibility text along with the content.
    static QStringList chipLabels(const LibrarySplitView &view)
    {
        QStringList labels;
        for (QWidget *chip : view.resultsPane()->chipBar()->chipWidgets())
            labels.append(chip->accessibleName());
        return labels;
    }

    // A shorter name for the fixture's fake panel, not a second one.
    FakePreviewPanel &panel = previewPanel;
    // Kept so that a test can select this folder as a root.
    std::shared_ptr<FolderRoot> downloads;
};

TEST_F(LibrarySplitViewTest, TitleIsLibraryWithHomeOnTheDashboardElseTheResultsTitleAndTheWindowNamesTheApp)
{
    auto view = makeView();
    // Nothing has been selected yet, so this also fixes the dashboard as the starting page.
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Library"));
    EXPECT_EQ(view->subtitleLabel()->text(), QStringLiteral("Home"));
    EXPECT_TRUE(view->subtitleLabel()->isVisible());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Library — Kavvo"));

    model->selectCategory(FileCategory::images);
    EXPECT_EQ(view->title(), model->resultTitle());
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Images"));
    EXPECT_EQ(view->subtitle(), QString());
    // An empty subtitle hides its label rather than leaving an empty line in the title area.
    EXPECT_FALSE(view->subtitleLabel()->isVisible());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Images — Kavvo"));

    // "All Files" has a title of its own and must not fall back to the dashboard's "Library".
    model->selectCategory(FileCategory::all);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("All Files — Kavvo"));

    model->selectSource(QStringLiteral("example.com"));
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("example.com"));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("example.com — Kavvo"));
}

TEST_F(LibrarySplitViewTest, ViewModeSortAndDetailsShowOnlyOnTheFileBrowser)
{
    auto view = makeView();
    ToolbarContentView *toolbar = view->toolbar();
    // A way to reach one state, and whether that state shows the file browser.
    struct Case
    {
        const char *state;
        std::function<void()> go;
        bool browser;
    };
    // Large Files and Screenshots are tools like Clean Up, yet they list files in the browser, so
    // being a tool doesn't decide the outcome. The same goes for the list of hosts against one
    // host.
    const QList<Case> cases{
        {"home", [&] { model->selectCategory(FileCategory::home); }, false},
        {"images", [&] { model->selectCategory(FileCategory::images); }, true},
        {"clean-up", [&] { model->selectTool(SidebarTool::cleanup); }, false},
        {"duplicates", [&] { model->selectTool(SidebarTool::duplicates); }, false},
        {"downloaded from", [&] { model->selectTool(SidebarTool::downloadedFrom); }, false},
        {"one host", [&] { model->selectSource(QStringLiteral("example.com")); }, true},
        {"screenshots", [&] { model->selectTool(SidebarTool::screenshots); }, true},
        {"large files", [&] { model->selectTool(SidebarTool::largeFiles); }, true},
    };
    // One view goes through the states in turn, so the controls must both appear and disappear
    // again: hidden on home, shown on images, hidden on clean-up.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        c.go();
        EXPECT_EQ(toolbar->viewModePicker()->isVisible(), c.browser);
        EXPECT_EQ(toolbar->sortPicker()->isVisible(), c.browser);
        EXPECT_EQ(toolbar->detailsButton()->isVisible(), c.browser);
        // These two don't depend on the page, so they stay visible throughout.
        EXPECT_TRUE(toolbar->clipboardButton()->isVisible());
        EXPECT_TRUE(toolbar->shelfButton()->isVisible());
    }
}

TEST_F(LibrarySplitViewTest, ToolbarItemsActOnTheModel)
{
    auto view = makeView();
    // The sort, view mode and details controls are shown only on the file browser, so the test
    // leaves the dashboard first.
    model->selectCategory(FileCategory::all);
    ToolbarContentView *toolbar = view->toolbar();

    QStringList sorts;
    for (int i = 0; i < toolbar->sortPicker()->count(); ++i)
        sorts.append(toolbar->sortPicker()->itemText(i));
    // The picker draws its own arrow: its entries have none.
    EXPECT_EQ(sorts, (QStringList{QStringLiteral("Newest First"), QStringLiteral("Oldest First"),
                                  QStringLiteral("Name A–Z"), QStringLiteral("Name Z–A"), QStringLiteral("Largest First"),
                                  QStringLiteral("Smallest First")}));
    EXPECT_EQ(toolbar->sortPicker()->currentText(), QStringLiteral("Newest First"));
    // Emits the signal that a user's choice would send. Index 2 is "Name A–Z" in the list above,
    // so the order of entries and the mapping to sort options must change together.
    toolbar->sortPicker()->activated(2);
    EXPECT_EQ(model->sortOption(), SortOption::nameAscending);

    EXPECT_TRUE(toolbar->gridButton()->isChecked());
    toolbar->listButton()->click();
    EXPECT_EQ(model->viewMode(), ViewMode::list);
    // The other direction: a change made in the model must move the checked button back to the
    // grid.
    model->setViewMode(ViewMode::grid);
    EXPECT_TRUE(toolbar->gridButton()->isChecked());

    // Details start switched on, so one click turns them off.
    toolbar->detailsButton()->click();
    EXPECT_FALSE(model->showInspector());

    // The shelves aren't part of the model; the view only passes the request on to whoever
    // listens.
    QSignalSpy shelves(view.get(), &LibrarySplitView::toggleShelvesRequested);
    toolbar->shelfButton()->click();
    EXPECT_EQ(shelves.size(), 1);

    // The tooltips contain shortcuts, so changing a shortcut means updating these texts too.
    EXPECT_EQ(toolbar->clipboardButton()->toolTip(),
              QStringLiteral("Clipboard History — everything you copied, searchable (Meta+Alt+V in any app)"));
    EXPECT_EQ(toolbar->shelfButton()->toolTip(),
              QStringLiteral("Shelf — collect files, prepare and drag them out (Meta+Alt+S in any app)"));
    EXPECT_EQ(toolbar->detailsButton()->toolTip(), QStringLiteral("Show or hide details (Ctrl+I)"));
    EXPECT_EQ(view->searchField()->placeholderText(), QStringLiteral("Search files, content, or source…"));
}

TEST(LibrarySplitViewSuggestions, OnlyAnEmptyTextHasSuggestions)
{
    EXPECT_EQ(LibrarySplitView::suggestionsFor(QString()),
              (QStringList{QStringLiteral("pdfs from last week over 5 mb"), QStringLiteral("images from today"),
                           QStringLiteral("videos larger than 1 gb"), QStringLiteral("invoice pdf")}));
    // The text isn't trimmed: three spaces count as typed text and get no suggestions.
    EXPECT_TRUE(LibrarySplitView::suggestionsFor(QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(LibrarySplitView::suggestionsFor(QStringLiteral("pdf")).isEmpty());
}

TEST_F(LibrarySplitViewTest, TheEmptySearchFieldOffersSuggestionsAndChoosingOneSearches)
{
    auto view = makeView();
    QLineEdit *search = view->searchField();
    QAbstractItemView *popup = view->searchSuggestions()->popup();
    search->setFocus();
    // Focus alone must open the popup, with no key pressed. It may open a little later, hence the
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
    EXPECT_EQ(popup->model()->rowCount(), 4);
    saveArtifact(*view, QStringLiteral("frame-search-suggestions"));
    saveArtifact(*popup, QStringLiteral("frame-search-suggestions-popup"));

    // Row 1 is the second suggestion, "images from today". Return goes to the popup, which holds
    // the current row.
    popup->setCurrentIndex(popup->model()->index(1, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(search->text(), QStringLiteral("images from today"));
    EXPECT_EQ(model->searchText(), QStringLiteral("images from today"));
    EXPECT_FALSE(popup->isVisible());
    // The field now has text, so the list behind the popup is emptied as well; otherwise it could
    // open again over the results.
    EXPECT_EQ(view->searchSuggestions()->model()->rowCount(), 0);

    // Emptying the field offers them again; spaces are text, and offer none.
    search->selectAll();
    // Deletes by key press, as a user does, so the field's editing signals fire.
    QTest::keyClick(search, Qt::Key_Backspace);
    EXPECT_EQ(model->searchText(), QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, 2000));
    QTest::keyClicks(search, QStringLiteral("  "));
    // Two spaces close the popup that the empty field had just opened.
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(view->searchSuggestions()->model()->rowCount(), 0);
}

TEST_F(LibrarySplitViewTest, TypingSearchesAndChipsRemoveTheirCriteria)
{
    auto view = makeView();
    QLineEdit *search = view->searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("pdf report"));
    // The model has the text right after typing, before the debounce ends; only the chips come
    // later.
    EXPECT_EQ(model->searchText(), QStringLiteral("pdf report"));
    waitForSearch(QStringLiteral("pdf report"));
    // Typing on the dashboard also switches the page, since results can only be shown in the file
    // browser.
    EXPECT_EQ(view->resultsPane()->page(), ResultsPane::Page::fileBrowser);
    FilterChipBar *bar = view->resultsPane()->chipBar();
    EXPECT_TRUE(bar->isVisible());
    // A visible bar may still have been laid out with no height, so both are checked.
    EXPECT_GT(bar->height(), 0);
    QStringList labels;
    // Compares with the model's chips rather than fixed words, so the parser may change its
    // wording without breaking this test.
    for (const FilterChip &chip : model->chips())
        labels.append(chip.label);
    EXPECT_EQ(chipLabels(*view), labels);
    saveArtifact(*view, QStringLiteral("frame-search-chips"));

    // Removing the first chip drops its criterion and rewrites the search text.
    const int before = int(model->chips().size());
    // Taken before the removal. Don't use it after the click, since the bar may rebuild its chips.
    QWidget *first = bar->chipWidgets().front();
    auto *remove = first->findChild<QToolButton *>(QStringLiteral("removeChipButton"));
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove ") + model->chips().front().label);
    remove->click();
    // Waits because the shorter text may be parsed again before the chips settle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return int(model->chips().size()) == before - 1; }, 2000));
    EXPECT_EQ(chipLabels(*view).size(), before - 1);
    // The field must take over the rewritten text, or the next key press would bring the removed
    // criterion back.
    EXPECT_EQ(search->text(), model->searchText());
}

// One search replacing another: the chips of the new one come into a bar that is already
// showing, and the bar is as tall as they are, whatever their number.
TEST_F(LibrarySplitViewTest, ChipsOfAReplacedSearchKeepTheirFullHeight)
{
    auto view = makeView();
    QLineEdit *search = view->searchField();
    FilterChipBar *bar = view->resultsPane()->chipBar();
    // Checks the number first, so that an empty bar can't pass the loop unnoticed.
    const auto expectWholeChips = [&](int count) {
        ASSERT_EQ(bar->chipWidgets().size(), count);
        for (QWidget *chip : bar->chipWidgets()) {
            EXPECT_TRUE(chip->isVisible());
            EXPECT_GE(chip->height(), chip->sizeHint().height());
            // The row's bottom inset stays below the chip.
            EXPECT_GE(bar->viewport()->height(), chip->geometry().bottom() + 1 + 8);
        }
    };
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("invoice"));
    waitForSearch(QStringLiteral("invoice"));
    // Lets pending layout work finish before heights are measured.
    QCoreApplication::processEvents();
    expectWholeChips(1);
    // Kept as the reference: chips share one row, so two must need no more height than one.
    const int oneChip = bar->height();

    search->selectAll();
    // Typing over the selected text replaces it in place, so the bar isn't hidden in between by an
    // emptied field.
    QTest::keyClicks(search, QStringLiteral("budget over 1 mb"));
    clock.advance(std::chrono::milliseconds(LibraryViewModel::searchDebounceMs));
    // Waits for the number of chips instead of calling waitForSearch: the model has the new text
    // at once, while the old "invoice" chip is still there, so that helper could return too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->chips().size() == 2; }, 3000));
    QCoreApplication::processEvents();
    expectWholeChips(2);
    EXPECT_EQ(bar->height(), oneChip);
    saveArtifact(*view, QStringLiteral("frame-search-replaced-chips"));
}

TEST_F(LibrarySplitViewTest, NoMatchesOffersClearFilters)
{
    auto view = makeView();
    QTest::keyClicks(view->searchField(), QStringLiteral("zebra over 5 gb"));
    waitForSearch(QStringLiteral("zebra over 5 gb"));
    ResultsPane *pane = view->resultsPane();
    // The chips come first and the results after them, so the empty state is waited for
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane->content() == ResultsPane::Content::noMatches; }, 3000));
    EXPECT_EQ(pane->emptyState()->title(), QStringLiteral("No matches"));
    EXPECT_EQ(pane->emptyState()->description(), QStringLiteral("Clear filters or edit your search."));
    QPushButton *clear = pane->emptyState()->actionButton();
    ASSERT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->text(), QStringLiteral("Clear Filters"));
    saveArtifact(*view, QStringLiteral("frame-no-matches"));

    // One click has to undo the search everywhere: the model's text, its chips, the field and the
    // bar.
    clear->click();
    EXPECT_EQ(model->searchText(), QString());
    EXPECT_TRUE(model->chips().isEmpty());
    EXPECT_EQ(view->searchField()->text(), QString());
    EXPECT_FALSE(pane->chipBar()->isVisible());
}

TEST_F(LibrarySplitViewTest, EachPageOfTheResultsPane)
{
    auto view = makeView();
    ResultsPane *pane = view->resultsPane();
    // A way to reach one state, the page it must show, and a name that also goes into the
    // picture's file name.
    struct Case
    {
        const char *name;
        std::function<void()> go;
        ResultsPane::Page page;
    };
    // Five pages serve nine states: a host, two tools, a category and a folder all share the file
    // browser.
    const QList<Case> cases{
        {"home", [&] { model->selectCategory(FileCategory::home); }, ResultsPane::Page::homeDashboard},
        {"cleanup", [&] { model->selectTool(SidebarTool::cleanup); }, ResultsPane::Page::cleanup},
        {"duplicates", [&] { model->selectTool(SidebarTool::duplicates); }, ResultsPane::Page::duplicates},
        {"downloaded-from", [&] { model->selectTool(SidebarTool::downloadedFrom); }, ResultsPane::Page::downloadedFrom},
        {"host", [&] { model->selectSource(QStringLiteral("example.com")); }, ResultsPane::Page::fileBrowser},
        {"screenshots", [&] { model->selectTool(SidebarTool::screenshots); }, ResultsPane::Page::fileBrowser},
        {"large-files", [&] { model->selectTool(SidebarTool::largeFiles); }, ResultsPane::Page::fileBrowser},
        {"grid", [&] { model->selectCategory(FileCategory::all); }, ResultsPane::Page::fileBrowser},
        {"folder", [&] { model->selectRoot(*downloads); }, ResultsPane::Page::fileBrowser},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.go();
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->page(), c.page);
        // pageFor works the page out from the model alone; it must agree with what the pane really
        // shows.
        EXPECT_EQ(ResultsPane::pageFor(*model), c.page);
        EXPECT_TRUE(pane->pageWidget(c.page)->isVisible());
        // Exactly one page may be visible. The first round already asks for all five widgets, so
        // pageWidget must return one even for a page not visited yet.
        for (ResultsPane::Page other :
             {ResultsPane::Page::homeDashboard, ResultsPane::Page::cleanup, ResultsPane::Page::duplicates,
              ResultsPane::Page::downloadedFrom, ResultsPane::Page::fileBrowser}) {
            if (other != c.page) {
                EXPECT_FALSE(pane->pageWidget(other)->isVisible());
            }
        }
        saveArtifact(*view, QStringLiteral("frame-page-") + QString::fromLatin1(c.name));
    }
}

TEST_F(LibrarySplitViewTest, TheFileBrowserShowsTheGridOrTheListOrAnEmptyState)
{
    auto view = makeView();
    ResultsPane *pane = view->resultsPane();
    model->selectCategory(FileCategory::all);
    // The files load after the selection; before that, the pane could still show an empty state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->files().isEmpty(); }, 3000));
    EXPECT_EQ(pane->content(), ResultsPane::Content::grid);
    EXPECT_TRUE(pane->fileGrid()->isVisible());
    // The four files seeded in SetUp.
    EXPECT_EQ(pane->countLabel()->text(), QStringLiteral("4 files"));
    // Changing the mode swaps the content at once, with no new load to wait for.
    model->setViewMode(ViewMode::list);
    EXPECT_EQ(pane->content(), ResultsPane::Content::list);
    EXPECT_TRUE(pane->fileList()->isVisible());

    // A category without files: nothing to show, and no search.
    model->selectCategory(FileCategory::videos);
    // Waits for the four earlier files to go, since they stay in the model until the new list
    // arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->files().isEmpty(); }, 3000));
    EXPECT_EQ(pane->content(), ResultsPane::Content::noFiles);
    EXPECT_EQ(pane->emptyState()->title(), QStringLiteral("No files here yet"));
    EXPECT_EQ(pane->emptyState()->description(), QStringLiteral("Try refreshing or add another folder."));
    // Without a search there is nothing to clear, so the button of the "No matches" state must be
    // hidden here.
    EXPECT_FALSE(pane->emptyState()->actionButton()->isVisible());
    EXPECT_EQ(pane->countLabel()->text(), QStringLiteral("0 files"));
    saveArtifact(*view, QStringLiteral("frame-no-files"));
}

TEST_F(LibrarySplitViewTest, SpacePreviewsUnlessATextFieldHasTheFocus)
{
    auto view = makeView();
    model->selectCategory(FileCategory::all);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->files().isEmpty(); }, 3000));
    view->searchField()->setFocus();
    // In the field a space is ordinary text, so it must be typed and must not reach the preview.
    QTest::keyClick(view->searchField(), Qt::Key_Space);
    EXPECT_EQ(view->searchField()->text(), QStringLiteral(" "));
    EXPECT_TRUE(panel.calls.isEmpty());

    view->searchField()->clear();
    // Moves the focus off the field, which would otherwise go on taking the space bar for itself.
    view->setFocus();
    // Nothing selected: the preview shows every file.
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_EQ(model->preview().urls().size(), model->files().size());
    EXPECT_TRUE(panel.visible);
}

TEST_F(LibrarySplitViewTest, DetailsWidenTheWindowAndGiveTheWidthBack)
{
    auto view = makeView();
    // A window whose right edge is 300 before the work area's, which is wide enough for every
    // column.
    const QRect work = view->screen()->availableGeometry();
    // QRect::right() is the last column inside, so 1 is added to get the true edge. On a work area
    // 1920 wide starting at 0, the window starts at 620 and ends at 1620, leaving 300 free.
    view->setGeometry(work.right() + 1 - 300 - 1000, 40, 1000, 700);
    // setGeometry places the window without its frame. This moves it left by the width of the
    // right border, so that the frame, not the content, ends 300 before the edge.
    view->move(view->x() - (view->frameGeometry().right() - view->geometry().right()), view->y());
    // Created after the window is placed, so the placement itself isn't counted.
    QSignalSpy stepped(view->widthKeeper(), &WindowWidthKeeper::stepped);
    model->selectCategory(FileCategory::all);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->files().isEmpty(); }, 3000));

    model->select(idOf(QStringLiteral("photo.jpg")));
    EXPECT_TRUE(view->showsDetails());
    EXPECT_TRUE(view->inspector()->isVisible());
    // wait() sees only signals sent during the wait, so the resize must come after the selection
    // call has returned.
    ASSERT_TRUE(stepped.wait(1000));
    EXPECT_EQ(view->width(), 1000 + DetailsPane::width);
    saveArtifact(*view, QStringLiteral("frame-details"));

    // More files selected: no second resize.
    model->click(idOf(QStringLiteral("report.pdf")), Qt::ControlModifier);
    EXPECT_FALSE(stepped.wait(100));

    model->select(std::nullopt);
    EXPECT_FALSE(view->inspector()->isVisible());
    ASSERT_TRUE(stepped.wait(1000));
    // The window returns to exactly the width it had, not merely to something narrower.
    EXPECT_EQ(view->width(), 1000);

    // With details off, or away from the file browser, a selection shows no details.
    model->setShowInspector(false);
    model->select(idOf(QStringLiteral("photo.jpg")));
    EXPECT_FALSE(view->showsDetails());
    // Nothing should happen, so the full 100 ms pass before this succeeds.
    EXPECT_FALSE(stepped.wait(100));
    EXPECT_EQ(view->width(), 1000);
}

TEST_F(LibrarySplitViewTest, CollapsingTheDetailsClearsTheSelection)
{
    auto view = makeView();
    model->selectCategory(FileCategory::all);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->files().isEmpty(); }, 3000));
    model->select(idOf(QStringLiteral("photo.jpg")));
    ASSERT_TRUE(view->inspector()->isVisible());
    // Found by object name; renaming the splitter leaves a null pointer here.
    auto *columns = view->findChild<QSplitter *>(QStringLiteral("detailColumns"));
    columns->setSizes({columns->width(), 0});
    // setSizes doesn't emit splitterMoved, so the signal of a user's drag is sent by hand. Index 1
    // is the handle between the two columns.
    Q_EMIT columns->splitterMoved(columns->width(), 1);
    EXPECT_TRUE(model->selectedFileIDs().isEmpty());
    // Collapsing clears the selection but leaves the details setting on, so selecting a file later
    // can open the pane again.
    EXPECT_TRUE(model->showInspector());
    EXPECT_FALSE(view->inspector()->isVisible());
}

} // namespace
