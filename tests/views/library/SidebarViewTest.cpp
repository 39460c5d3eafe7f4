// The sidebar over a real view model: sections, counts, highlights, folder badges and menus,
// and the footer.

#include "views/library/SidebarView.h"
#include "DarkPalette.h"
#include "support/LibraryViewFixture.h"
#include "support/QtPrinters.h"
#include "views/common/SidebarRow.h"
#include "platform/fs/Bookmark.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

using Highlight = SidebarRow::Highlight;

// Checks the sidebar's rows, counts, highlights, badges, menus, tab order and footer against a
// real view model. SetUp seeds two folders, builds the sidebar on the model's parts and reloads
// last. Tests then click rows or change the model and read the result back, mostly through the
// rows' accessible names, which stand for the rows in the expected lists. Changes that arrive
// later are waited for with a time limit. The footer test uses a model of its own, and the last
// test a fixture of its own with a folder on disk.
class SidebarViewTest : public LibraryViewFixture
{
protected:
    void SetUp() override
    {
        // The seeds fix the counts expected below: four files in both folders together, three of
        // them images and one document. Only photo.jpg has a source host, the one a later test
        // narrows to.
        downloads = addRoot(QStringLiteral("/home/me/Downloads"),
                            {SeedFile(QStringLiteral("report.pdf"), 5'000'000, 1),
                             SeedFile(QStringLiteral("photo.jpg"), 2'000, 2, FileCategory::images, false,
                                      QStringLiteral("example.com")),
                             SeedFile(QStringLiteral("shot.png"), 3'000, 3, FileCategory::images, true)});
        pictures = addRoot(QStringLiteral("/home/me/Pictures"),
                           {SeedFile(QStringLiteral("cat.png"), 9'000, 4, FileCategory::images)});
        // Set before the sidebar is built, so one folder starts with a badge and a longer menu
        // while Downloads serves as the plain case.
        pictures->setAccessState(AccessState::needsReconnect);
        sidebar = std::make_unique<SidebarView>(model->navigation(), model->dashboard(), model->indexing(), *model);
        sidebar->resize(240, 720);
        sidebar->show();
        reload();
    }

    // Which rows carry a highlight, by accessible name.
    QStringList highlighted() const
    {
        QStringList names;
        for (SidebarRow *row : sidebar->findChildren<SidebarRow *>())
            if (row->highlight() != Highlight::none)
                names.append(row->accessibleName()
                             + (row->highlight() == Highlight::light ? QStringLiteral(" (light)") : QString()));
        // Sorted, so a comparison tells which rows are highlighted and does not depend on the
        // order in which the rows are found.
        names.sort();
        return names;
    }

    // Asks the sidebar for the menu again on each call, so the titles follow the folder's state at
    // that moment.
    QStringList menuTitles(const std::shared_ptr<FolderRoot> &root)
    {
        QStringList titles;
        for (QAction *action : sidebar->folderMenu(root)->actions())
            titles.append(action->text());
        return titles;
    }

    // Lets the layouts settle before the picture is taken.
    void shot(const QString &name)
    {
        QCoreApplication::processEvents();
        saveArtifact(*sidebar, name);
    }

    // Held by the fixture as well, so a test can still ask a folder for its id once the model has
    // removed it.
    std::shared_ptr<FolderRoot> downloads;
    std::shared_ptr<FolderRoot> pictures;
    // Declared last and so destroyed first, while the folders and the fixture's model it was built
    // on still exist.
    std::unique_ptr<SidebarView> sidebar;
};

} // namespace

TEST_F(SidebarViewTest, SectionsListTheirRowsInOrderWithCounts)
{
    // Neither this list nor the rows below are sorted, as the order itself is what is being
    // checked.
    QStringList sections;
    for (QLabel *label : sidebar->findChildren<QLabel *>(QStringLiteral("sidebarSection")))
        sections.append(label->text());
    EXPECT_EQ(sections, (QStringList{"Library", "File Types", "Collections", "Folders"}));

    QStringList rows;
    // A row without a count adds its bare name. Videos, Audio and Archives have no files and so
    // show no number rather than 0. Images 3 is made up of two files in Downloads and one in
    // Pictures, so a folder waiting to be reconnected still counts.
    for (SidebarRow *row : sidebar->findChildren<SidebarRow *>())
        rows.append(row->accessibleName() + (row->countText().isEmpty() ? QString() : " " + row->countText()));
    EXPECT_EQ(rows,
              (QStringList{"Home", "Recent", "All Files 4", "Images 3", "Documents 1", "Videos", "Audio", "Archives",
                           "Screenshots", "Downloaded From", "Duplicates", "Large Files", "Downloads", "Pictures"}));
    shot(QStringLiteral("sidebar-light"));
}

TEST_F(SidebarViewTest, CountsUseTheLocalesGrouping)
{
    SidebarRow row(QStringLiteral("All Files"), QStringLiteral("square.grid.2x2"), Tint::secondary);
    row.setCount(12'345);
    EXPECT_EQ(row.countText(), QStringLiteral("12,345"));
    // Zero and no count at all look the same to the user: both leave the text empty.
    row.setCount(0);
    EXPECT_EQ(row.countText(), QString());
    row.setCount(std::nullopt);
    EXPECT_EQ(row.countText(), QString());
}

TEST_F(SidebarViewTest, RowsCallTheViewModelAndHighlightByItsRules)
{
    EXPECT_EQ(highlighted(), QStringList{"Home"});

    QTest::mouseClick(sidebar->folderRow(downloads->id()), Qt::LeftButton);
    EXPECT_EQ(model->selectedRootID(), downloads->id());
    // The folder row gets the light highlight, which highlighted() marks in the name, so a full
    // highlight here would fail the comparison.
    EXPECT_EQ(highlighted(), QStringList{"Downloads (light)"}); // All, but no category row

    QTest::mouseClick(sidebar->categoryRow(FileCategory::images), Qt::LeftButton);
    EXPECT_EQ(model->selectedCategory(), FileCategory::images);
    // Picking a category takes the highlight off the folder row; exactly one row is lit.
    EXPECT_EQ(highlighted(), QStringList{"Images"});

    QTest::mouseClick(sidebar->toolRow(SidebarTool::screenshots), Qt::LeftButton);
    EXPECT_EQ(model->selectedTool(), SidebarTool::screenshots);
    EXPECT_EQ(highlighted(), QStringList{"Screenshots"}); // the model's category is All now

    QTest::mouseClick(sidebar->toolRow(SidebarTool::largeFiles), Qt::LeftButton);
    EXPECT_EQ(model->selectedTool(), SidebarTool::largeFiles);
    EXPECT_EQ(highlighted(), QStringList{"Large Files"});

    // Called on the model directly, as the sidebar lists no rows for single hosts.
    model->selectSource(QStringLiteral("example.com"));
    EXPECT_EQ(highlighted(), QStringList{}); // a page narrowed to one host
    shot(QStringLiteral("sidebar-host"));

    // A search typed on the dashboard moves to All Files.
    QTest::mouseClick(sidebar->categoryRow(FileCategory::home), Qt::LeftButton);
    EXPECT_EQ(highlighted(), QStringList{"Home"});
    model->updateSearch(QStringLiteral("report"));
    // The move to All Files need not happen within the call, so this polls for up to three seconds
    // and prints the rows that were lit if it does not come.
    EXPECT_TRUE(QTest::qWaitFor([this] { return highlighted() == QStringList{"All Files"}; }, 3000))
        << highlighted().join(", ").toStdString();
}

TEST_F(SidebarViewTest, FolderBadgesAndMenusFollowTheStoredState)
{
    // An empty kind means no badge. The row mirrors this: its trailing widget is null for
    // Downloads and carries the tooltip for Pictures.
    EXPECT_EQ(SidebarView::badgeKind(*downloads), QString());
    EXPECT_EQ(SidebarView::badgeKind(*pictures), QStringLiteral("reconnect"));
    QWidget *badge = sidebar->folderRow(pictures->id())->trailing();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->toolTip(), QStringLiteral("Reconnect this folder"));
    EXPECT_EQ(sidebar->folderRow(downloads->id())->trailing(), nullptr);

    // Remove… comes last in either menu, which the removal test relies on when it triggers the
    // last action.
    EXPECT_EQ(menuTitles(pictures), (QStringList{"Reconnect Folder", "Remove…"}));
    EXPECT_EQ(menuTitles(downloads), QStringList{"Remove…"});

    // The stored state is a string and can hold a value the program does not know. Such a value,
    // like somethingElse here, gets no badge and the plain menu, just as available does. Scanning
    // and error show a badge but add nothing to the menu.
    const struct
    {
        QString raw;
        QString badge;
        QStringList menu;
    } cases[] = {
        {QStringLiteral("scanning"), QStringLiteral("scanning"), {"Remove…"}},
        {QStringLiteral("error"), QStringLiteral("error"), {"Remove…"}},
        {QStringLiteral("available"), QString(), {"Remove…"}},
        {QStringLiteral("somethingElse"), QString(), {"Remove…"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        // Changes the folder only, without a reload: the kind and the menu are worked out from the
        // folder, not from the row already built.
        downloads->setAccessStateRaw(c.raw);
        EXPECT_EQ(SidebarView::badgeKind(*downloads), c.badge);
        EXPECT_EQ(menuTitles(downloads), c.menu);
    }
    shot(QStringLiteral("sidebar-badges"));
}

TEST_F(SidebarViewTest, RemoveForgetsTheFolderWithoutAsking)
{
    QMenu *menu = sidebar->folderMenu(downloads);
    // Remove… is the last entry. Triggering it is enough, as no question has to be answered before
    // the folder goes.
    menu->actions().last()->trigger();
    // The removal finishes later, so the test waits for the model to go from two folders to one
    // before it looks at the rows.
    EXPECT_TRUE(QTest::qWaitFor([this] { return model->roots().size() == 1; }, 3000));
    EXPECT_EQ(sidebar->folderRows().size(), 1);
    // Asking for the row of a folder that is no longer listed gives null.
    EXPECT_EQ(sidebar->folderRow(downloads->id()), nullptr);
}

TEST_F(SidebarViewTest, AddFolderAsksWithoutProposingDownloads)
{
    auto *add = sidebar->findChild<QToolButton *>(QStringLiteral("addFolderButton"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("Add Folder…"));
    add->click();
    // Waits for the request to be recorded, so that first() below is not called on an empty list.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !chooser.requests().isEmpty(); }, 3000));
    EXPECT_EQ(chooser.requests().first().startFolder, std::nullopt); // Downloads is not proposed

    // The spy has to exist before the click, as it only records signals sent after it was made.
    QSignalSpy settings(sidebar.get(), &SidebarView::settingsRequested);
    sidebar->findChild<QToolButton *>(QStringLiteral("settingsLink"))->click();
    EXPECT_EQ(settings.size(), 1);
}

namespace {

// Opens the indexing state, which only a scan sets otherwise.
class IndexingModel : public ViewTestLibraryModel
{
public:
    using LibraryViewModel::setIndexingMessage;
    using LibraryViewModel::setIsIndexing;
    using ViewTestLibraryModel::ViewTestLibraryModel;
};

} // namespace

// Tab walks the sidebar top to bottom, folders included, also after a folder is added.
TEST_F(SidebarViewTest, TabMovesThroughTheSidebarInItsVisualOrder)
{
    sidebar->activateWindow();
    // The application has a focus widget only while one of its windows is active, and the walk
    // below sends its keys to that widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(sidebar.get()));
    // Builds the expected order from the lists the sidebar is made from and the current folder
    // rows, so the same check serves before and after a folder is added. The walk starts with the
    // focus on the first widget and presses Tab once for each further one.
    const auto check = [&] {
        QList<QWidget *> expected;
        for (FileCategory category : FileCategories::libraryNavItems())
            expected.append(sidebar->categoryRow(category));
        for (FileCategory category : FileCategories::fileTypeItems())
            expected.append(sidebar->categoryRow(category));
        for (SidebarTool tool : SidebarView::collectionTools())
            expected.append(sidebar->toolRow(tool));
        for (SidebarRow *row : sidebar->folderRows())
            expected.append(row);
        expected.append(sidebar->findChild<QToolButton *>(QStringLiteral("addFolderButton")));
        expected.append(sidebar->findChild<QToolButton *>(QStringLiteral("settingsLink")));
        expected.front()->setFocus(Qt::TabFocusReason);
        QList<QWidget *> visited{QApplication::focusWidget()};
        for (qsizetype i = 1; i < expected.size(); ++i) {
            // Each key goes to whichever widget has the focus now, so one wrong step shows in the
            // rest of the list as well.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget());
        }
        // Compares names and not pointers, so a failure prints both orders in readable form; a
        // step that leaves no focus shows as (none).
        QStringList want, got;
        for (QWidget *widget : expected)
            want.append(widget->accessibleName());
        for (QWidget *widget : visited)
            got.append(widget ? widget->accessibleName() : QStringLiteral("(none)"));
        EXPECT_EQ(got.join(QStringLiteral(", ")).toStdString(), want.join(QStringLiteral(", ")).toStdString());
    };
    ASSERT_EQ(sidebar->folderRows().size(), 2);
    check();
    // By default Qt puts a new widget at the end of the tab order. The new folder's row would then
    // come after the footer's buttons, so the second check only passes if the sidebar sets the
    // order again.
    addRoot(QStringLiteral("/home/me/Music"), {SeedFile(QStringLiteral("song.mp3"), 4'000, 5, FileCategory::audio)});
    reload();
    ASSERT_EQ(sidebar->folderRows().size(), 3);
    check();
}

TEST_F(SidebarViewTest, FooterShowsTheIndexStatus)
{
    // A model without seeded folders whose indexing state can be set by hand. It is declared
    // before the sidebar that uses it and so outlives it.
    IndexingModel indexing;
    SidebarView footerOnly(indexing.navigation(), indexing.dashboard(), indexing.indexing(), indexing);
    auto *text = footerOnly.findChild<QLabel *>(QStringLiteral("indexStatusText"));
    auto *dot = footerOnly.findChild<QWidget *>(QStringLiteral("indexStatusDot"));
    // The dot gives its colour as a property, so the test can compare it without reading pixels.
    const QColor green = dot->property("dotColor").value<QColor>();
    EXPECT_EQ(text->text(), QStringLiteral("Index up to date"));

    // Indexing without a message falls back to a general text; the message set further down takes
    // its place.
    indexing.setIsIndexing(true);
    EXPECT_EQ(text->text(), QStringLiteral("Indexing…"));
    const QColor orange = dot->property("dotColor").value<QColor>();
    EXPECT_NE(orange, green);
    EXPECT_GT(orange.red(), orange.green()); // orange, not green
    EXPECT_GT(green.green(), green.red());

    indexing.setIndexingMessage(QStringLiteral("Scanning · 120 files found"));
    EXPECT_EQ(text->text(), QStringLiteral("Scanning · 120 files found"));
    footerOnly.resize(240, 600);
    saveArtifact(footerOnly, QStringLiteral("sidebar-indexing"));

    // The test does not clear the message, yet the footer returns to its resting text: a message
    // is shown only while indexing is on.
    indexing.setIsIndexing(false);
    EXPECT_EQ(text->text(), QStringLiteral("Index up to date"));
}

TEST_F(SidebarViewTest, DarkPaletteScreenshot)
{
    // The palette changes after the sidebar was built and shown, so the picture shows whether its
    // rows take up the new colours.
    sidebar->setPalette(darkPalette());
    QTest::mouseClick(sidebar->folderRow(downloads->id()), Qt::LeftButton);
    shot(QStringLiteral("sidebar-dark"));
    EXPECT_EQ(highlighted(), QStringList{"Downloads (light)"});
}

namespace {

// A library of one folder, restored as at start-up: its folder is opened and scanned for real.
class SidebarOneFolderTest : public LibraryViewFixture
{
protected:
    QWidget *badgeOf(const std::shared_ptr<FolderRoot> &root) const
    {
        SidebarRow *row = sidebar->folderRow(root->id());
        // A missing row and a row without a badge both give null, so the caller sees either as no
        // badge.
        return row ? row->trailing() : nullptr;
    }

    QTemporaryDir dir;
    std::unique_ptr<SidebarView> sidebar;
};

} // namespace

TEST_F(SidebarOneFolderTest, TheOnlyFolderShowsEveryStateItTakes)
{
    // The path lies in the temporary directory but is not created yet, so opening the folder has
    // to fail at first.
    const QString folder = dir.filePath(QStringLiteral("gone"));
    auto root = addRoot(folder, {SeedFile(QStringLiteral("a.pdf"))});
    root->setBookmarkData(*Bookmark::create(folder));
    repository.save();
    // Has to be built before look is connected below: Qt calls slots in the order they were
    // connected, so the sidebar's own update runs first and look sees the new rows.
    sidebar = std::make_unique<SidebarView>(model->navigation(), model->dashboard(), model->indexing(), *model);
    sidebar->show();
    // The badge the row shows, each time it changes; the sidebar rebuilds its rows first.
    QStringList shown;
    const auto look = [&] {
        QWidget *badge = badgeOf(root);
        const QString kind = !badge                                   ? QStringLiteral("none")
                           : qobject_cast<QProgressBar *>(badge)      ? QStringLiteral("scanning")
                           : badge->toolTip() == "Reconnect this folder" ? QStringLiteral("reconnect")
                                                                      : QStringLiteral("other");
        // Keeps a kind only when it differs from the last one. The model can report changes that
        // leave the badge as it is, and these would otherwise fill the list with repeats.
        if (shown.isEmpty() || shown.last() != kind)
            shown.append(kind);
    };
    QObject::connect(&model->navigation(), &NavigationState::changed, sidebar.get(), look);
    // Comes after the connection, so the state without a badge is recorded as the first entry.
    reload();

    // Its folder cannot be opened: the row says so, as the store and the menu do.
    QCoro::waitFor(model->restoreFolders());
    ASSERT_EQ(root->accessState(), AccessState::needsReconnect);
    EXPECT_EQ(shown, (QStringList{"none", "reconnect"}));

    // Back in place and scanned again: scanning while the scan runs, then no badge.
    QDir().mkpath(folder);
    // Creates an empty file under the seeded name; the temporary QFile closes it again at the end
    // of the statement.
    QFile(folder + QStringLiteral("/a.pdf")).open(QIODevice::WriteOnly);
    QCoro::waitFor(model->refresh());
    // The scan can outlast the refresh, so the test waits for indexing to end before it reads the
    // final state.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isIndexing(); }, 10'000));
    EXPECT_EQ(root->accessState(), AccessState::available);
    // The list keeps the whole course, so a scan that ended without its badge ever being shown
    // would fail here although the final state is right.
    EXPECT_EQ(shown, (QStringList{"none", "reconnect", "scanning", "none"}));
}
