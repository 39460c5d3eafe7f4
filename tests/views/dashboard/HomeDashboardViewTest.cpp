/*
 * Exercises the home dashboard end to end: files are seeded into a library, the page is shown, and
 * its widgets are read, clicked and compared with the model's state. The usual order is addRoot,
 * reload, then showDashboard; some tests reload again with the page open to check that it follows
 * the change. The fixture's model, dashboard state, chooser, clipboard and clock are shared
 * between the page and the assertions, so a click is judged by what it did to the model.
 * Time-dependent behaviour, such as double clicks, long presses and the column animation, is
 * driven by advancing that clock, not by sleeping.
 */
#include "DashboardFixture.h"

#include "domain/ByteCountFormat.h"
#include "domain/DateText.h"
#include "support/LogCapture.h"
#include "views/common/MotionSettings.h"
#include "views/dashboard/AppSourceIcon.h"
#include "views/dashboard/CategoryTile.h"
#include "views/dashboard/HomeBrowseBySourceCard.h"
#include "views/dashboard/HomeCategoryStrip.h"
#include "views/dashboard/HomeChipButton.h"
#include "views/dashboard/HomeDetailsCard.h"
#include "views/dashboard/HomeDownloadRow.h"
#include "views/dashboard/HomeDownloadsTable.h"
#include "views/dashboard/HomeFileGestures.h"
#include "views/dashboard/HomeHero.h"
#include "views/dashboard/HomeLabel.h"
#include "views/dashboard/HomeMakeRoomCard.h"
#include "views/dashboard/HomePlainButton.h"
#include "views/dashboard/HomeRecentSection.h"
#include "views/dashboard/RecentCard.h"

#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

using HomeDashboardViewTest = DashboardFixture;

// A label that can't be found yields a "<missing name>" text instead of a null dereference, so the
// comparison fails with the object name in its message. The search is recursive and ignores
// visibility: a hidden label's text is returned too, which is why tests check isVisible separately
// where it matters.
QString labelText(const QWidget *parent, const char *name)
{
    const auto *label = parent->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

// Reduces rows to their object names in display order, so one comparison covers which rows exist,
// how many there are and how they are ordered.
QStringList rowNames(const QList<HomePlainButton *> &rows)
{
    QStringList names;
    for (const HomePlainButton *row : rows)
        names.append(row->objectName());
    return names;
}

// Builds a clean-up card whose title and symbol come from its kind. The byte size is taken as
// given and is not derived from the ids, so a card may claim 150 MB for a single small file, and a
// card without ids has count 0. fileSizes stays empty; a test that needs sizes per file sets it
// afterwards.
CleanupCard card(CleanupCard::Kind kind, qint64 bytes, QList<QUuid> ids = {})
{
    CleanupCard result;
    result.id = kind;
    result.title = title(kind);
    result.symbol = symbol(kind);
    result.byteSize = bytes;
    // The count has to be read before the next line moves ids away, since a moved-from list can no
    // longer be relied on for its size.
    result.count = ids.size();
    result.fileIDs = std::move(ids);
    return result;
}

// The widgets Tab stops at, in the order given.
QStringList tabStops(const QList<QWidget *> &widgets, const QWidget *view)
{
    QStringList stops;
    for (const QWidget *widget : widgets) {
        // Qt::TabFocus is one bit of the focus policy, so strong and wheel focus pass as well,
        // while click-only focus does not. isVisibleTo asks whether the widget would show if the
        // given ancestor did, which excludes widgets inside a hidden section without depending on
        // the window itself.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(view))
            stops.append(QStringLiteral("%1 (%2)").arg(widget->objectName(), widget->accessibleName()));
    }
    return stops;
}

// Walks depth first, adding a parent before its children and siblings in the order of children(),
// which is normally the order of creation. The result is appended to the caller's list, so that
// list should start empty.
void collectInTreeOrder(QWidget *parent, QList<QWidget *> &widgets)
{
    for (QObject *child : parent->children()) {
        // Menus and other top-level widgets can be children in the object tree without being part
        // of the page, so they are skipped together with everything below them.
        if (auto *widget = qobject_cast<QWidget *>(child); widget && !widget->isWindow()) {
            widgets.append(widget);
            collectInTreeOrder(widget, widgets);
        }
    }
}

} // namespace

// Starts with no folder at all, then turns on scanning, then adds a folder whose one file is too
// old to be recent. The same view stays open throughout, so each step also checks that the
// sections update in place.
TEST_F(HomeDashboardViewTest, AnEmptyLibraryShowsItsEmptyTextsInEachScanState)
{
    auto view = showDashboard();
    snapshot(*view, QStringLiteral("dashboard-empty"));

    EXPECT_EQ(labelText(view.get(), "heroTitle"), QStringLiteral("Your files, within reach."));
    EXPECT_EQ(view->hero()->summaryText(), QStringLiteral("No files indexed yet"));
    EXPECT_EQ(labelText(view.get(), "heroDot"), QStringLiteral("·"));
    EXPECT_EQ(view->hero()->statusText(), QStringLiteral("Updated just now"));
    EXPECT_TRUE(view->categoryStrip()->tiles().isEmpty());

    HomeRecentSection *recent = view->recentSection();
    EXPECT_FALSE(recent->pickUpSection()->isVisible());
    ASSERT_TRUE(recent->emptyRecent()->isVisible());
    EXPECT_EQ(labelText(recent, "emptyRecentTitle"), QStringLiteral("Nothing recent yet"));
    EXPECT_EQ(labelText(recent, "emptyRecentDescription"),
              QStringLiteral("Open or change a file and it’ll show up here."));
    ASSERT_TRUE(recent->addFolderButton()->isVisible());

    HomeDownloadsTable *downloads = view->downloadsTable();
    EXPECT_FALSE(downloads->header()->isVisible());
    EXPECT_FALSE(downloads->viewAllButton()->isVisible());
    EXPECT_EQ(labelText(downloads, "downloadsEmpty"),
              QStringLiteral("Downloads with where-from metadata will show up here."));
    EXPECT_EQ(labelText(view->makeRoomCard(), "makeRoomNothing"),
              QStringLiteral("Nothing obvious to clean right now."));
    EXPECT_TRUE(view->makeRoomCard()->findChild<QPushButton *>(QStringLiteral("openCleanUpButton"))->isVisible());
    EXPECT_EQ(view->makeRoomCard()->bar(), nullptr);
    EXPECT_EQ(view->makeRoomCard()->findChild<QLabel *>(QStringLiteral("makeRoomFootnote")), nullptr);
    EXPECT_EQ(labelText(view->browseBySourceCard(), "browseBySourceEmpty"), QStringLiteral("No downloads found yet."));

    // A scan without progress text yet, then with it.
    dashboard->setIsIndexing(true);
    EXPECT_EQ(view->hero()->statusText(), QStringLiteral("Updating…"));
    dashboard->setIndexingMessage(QStringLiteral("Scanning · 12 files found"));
    EXPECT_EQ(view->hero()->statusText(), QStringLiteral("Scanning · 12 files found"));
    EXPECT_EQ(labelText(recent, "emptyRecentDescription"), QStringLiteral("Indexing your folders…"));
    EXPECT_EQ(labelText(downloads, "downloadsEmpty"), QStringLiteral("Looking for downloads…"));
    EXPECT_EQ(labelText(view->browseBySourceCard(), "browseBySourceEmpty"), QStringLiteral("Looking for downloads…"));

    // Add Folder proposes the Downloads folder.
    QTest::mouseClick(recent->addFolderButton(), Qt::LeftButton);
    (void)QTest::qWaitFor([&] { return chooser.requests().size() == 1; });
    ASSERT_EQ(chooser.requests().size(), 1);
    EXPECT_TRUE(chooser.requests().first().startFolder.has_value());

    // With a folder but nothing recent: the same texts, no button.
    addRoot(QStringLiteral("/home/u/Old"), {SeedFile(QStringLiteral("old.pdf"), 1'000, daysAgo(40))});
    reload();
    EXPECT_TRUE(recent->emptyRecent()->isVisible());
    EXPECT_FALSE(recent->addFolderButton()->isVisible());
}

// The archive is seeded first but the images tile must come first, so tile order follows the
// categories and not insertion or size. The .deb has the largest size and still gets no tile.
TEST_F(HomeDashboardViewTest, OnlyCategoriesWithFilesGetTilesInOrderSharingTheWidth)
{
    addRoot(QStringLiteral("/home/u/Mixed"),
            {SeedFile(QStringLiteral("b.zip"), 3'000, 40, FileCategory::archives),
             SeedFile(QStringLiteral("a.png"), 2'000, 40, FileCategory::images),
             SeedFile(QStringLiteral("c.png"), 2'000, 40, FileCategory::images),
             SeedFile(QStringLiteral("tool.deb"), 9'000, 40, FileCategory::apps)});
    reload();
    auto view = showDashboard();

    const QList<CategoryTile *> tiles = view->categoryStrip()->tiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->category(), FileCategory::images);
    // Two images of 2,000 bytes each add up to 4,000, shown as 4 KB in decimal units.
    EXPECT_EQ(tiles[0]->countLine(), QStringLiteral("2 items · 4 KB"));
    EXPECT_EQ(tiles[1]->category(), FileCategory::archives);
    EXPECT_EQ(tiles[1]->countLine(), QStringLiteral("1 items · 3 KB"));
    // Equal shares of a width that doesn't divide evenly may differ by one pixel, so exact
    // equality would depend on the window size.
    EXPECT_LE(std::abs(tiles[0]->width() - tiles[1]->width()), 1);
    EXPECT_FALSE(tiles[0]->countLineWraps());
    // The hero counts the app file that has no tile: 3,000 + 2,000 + 2,000 + 9,000 bytes is 16 KB
    // over 4 files, whereas the two tiles together show only 7 KB.
    EXPECT_EQ(view->hero()->summaryText(), QStringLiteral("4 files · 16 KB"));

    // A narrow window puts the tiles on more than one row, none narrower than it needs, none
    // past the strip's edge.
    view->resize(760, 900);
    // Lets the pending resize and layout events run, so that the tiles are next filled into the
    // narrow width. The same is needed after the reload below, before positions are read.
    QApplication::processEvents();
    addRoot(QStringLiteral("/home/u/More"),
            {SeedFile(QStringLiteral("d.pdf"), 5'000'000'000, 40, FileCategory::documents),
             SeedFile(QStringLiteral("e.mp4"), 5'000'000'000, 40, FileCategory::videos),
             SeedFile(QStringLiteral("f.mp3"), 5'000'000'000, 40, FileCategory::audio)});
    reload();
    QApplication::processEvents();
    const QList<CategoryTile *> five = view->categoryStrip()->tiles();
    // Images and archives from the first folder plus documents, videos and audio from the second
    // make five; the app file still adds none.
    ASSERT_EQ(five.size(), 5);
    // The last tile lying lower than the first is what proves that the strip wrapped onto another
    // row.
    EXPECT_GT(five.last()->y(), five.first()->y());
    for (CategoryTile *tile : five) {
        EXPECT_GE(tile->width(), tile->minimumSizeHint().width());
        // QRect::right() is left + width - 1, so the last pixel column inside the strip is width()
        // - 1.
        EXPECT_LE(tile->geometry().right(), view->categoryStrip()->width() - 1);
    }
    snapshot(*view, QStringLiteral("dashboard-narrow"));
}

// Fifteen files are recent and the old image is not. The ten newest are documents, so the first
// eight hold no image: if the grid were cut to eight before filtering, the images chip would show
// nothing.
TEST_F(HomeDashboardViewTest, TheRecentGridShowsUpToEightFilteredBeforeTheCut)
{
    QList<SeedFile> seeds;
    // Newest first: ten documents, then four images, a song, and an image older than a week.
    for (int i = 0; i < 10; ++i)
        seeds.append(SeedFile(QStringLiteral("doc%1.pdf").arg(i), 1'000, daysAgo(1), FileCategory::documents));
    for (int i = 0; i < 4; ++i)
        seeds.append(SeedFile(QStringLiteral("img%1.png").arg(i), 1'000, daysAgo(3), FileCategory::images));
    seeds.append(SeedFile(QStringLiteral("song.mp3"), 1'000, daysAgo(4), FileCategory::audio));
    seeds.append(SeedFile(QStringLiteral("old.png"), 1'000, daysAgo(30), FileCategory::images));
    addRoot(QStringLiteral("/home/u/Work"), seeds);
    reload();
    auto view = showDashboard();
    HomeRecentSection *recent = view->recentSection();
    ASSERT_TRUE(recent->pickUpSection()->isVisible());
    EXPECT_EQ(labelText(recent, "pickUpTitle"), QStringLiteral("Pick up where you left off"));
    EXPECT_EQ(view->recentFilter(), RecentFilter::all);
    EXPECT_TRUE(recent->chip(RecentFilter::all)->isChecked());
    EXPECT_EQ(recent->cards().size(), 8);

    // The capture has to exist before the click, because it can only collect messages logged
    // during its lifetime.
    LogCapture log("app.kavvo.Shelf");
    recent->chip(RecentFilter::images)->click();
    EXPECT_EQ(view->recentFilter(), RecentFilter::images);
    EXPECT_TRUE(recent->chip(RecentFilter::images)->isChecked());
    EXPECT_FALSE(recent->chip(RecentFilter::all)->isChecked());
    EXPECT_TRUE(log.messages().contains(QStringLiteral("home filter tapped: images → 4 files")));
    QApplication::processEvents();
    // The four recent images, though none is among the first eight recent files; the last row
    // keeps its cards in the leading columns.
    const QList<RecentCard *> cards = recent->cards();
    // Four and not five: old.png is also an image, but at 30 days it lies outside the recent files
    // that the filter works on.
    ASSERT_EQ(cards.size(), 4);
    for (RecentCard *card : cards)
        EXPECT_EQ(card->file()->category(), FileCategory::images);
    snapshot(*view, QStringLiteral("dashboard-recent-images"));

    recent->pressChip(RecentFilter::documents);
    // Ten documents match, so the limit of eight applies after filtering too.
    EXPECT_EQ(recent->cards().size(), 8);
}

// Five cards make one full row of four and a row with a single card, the case in which a layout
// might stretch or centre the leftover.
TEST_F(HomeDashboardViewTest, AShortLastRowKeepsItsCardsInTheLeadingColumns)
{
    QList<SeedFile> seeds;
    for (int i = 0; i < 5; ++i)
        seeds.append(SeedFile(QStringLiteral("note%1.txt").arg(i), 1'000, daysAgo(1) + i));
    addRoot(QStringLiteral("/home/u/Notes"), seeds);
    reload();
    auto view = showDashboard();
    const QList<RecentCard *> cards = view->recentSection()->cards();
    ASSERT_EQ(cards.size(), 5);
    // Index 4 is the fifth card. Sharing its x and width with the first card while lying lower
    // shows that it begins the second row in column one, without growing into the free columns.
    EXPECT_EQ(cards[4]->x(), cards[0]->x());
    EXPECT_GT(cards[4]->y(), cards[0]->y());
    EXPECT_EQ(cards[4]->width(), cards[0]->width());
    // The fourth card ends the first row; comparing with width + 1 allows its right edge to touch
    // the section's edge but not to pass it.
    EXPECT_LT(cards[3]->x() + cards[3]->width(), view->recentSection()->width() + 1);

    // A filter that matches nothing keeps the header and chips, with an empty grid.
    view->recentSection()->pressChip(RecentFilter::images);
    EXPECT_TRUE(view->recentSection()->pickUpSection()->isVisible());
    EXPECT_TRUE(view->recentSection()->cards().isEmpty());
    // The "nothing recent" panel is for a library without recent files. A filter without matches
    // must not bring it up, or the chips needed to undo the filter would go with it.
    EXPECT_FALSE(view->recentSection()->emptyRecent()->isVisible());
}

// The cards are read once and kept, so the later checks show that existing cards follow model
// changes without the grid being rebuilt.
TEST_F(HomeDashboardViewTest, CardsFollowTheSelectionAndSelectionMode)
{
    addRoot(
        QStringLiteral("/home/u/Work"),
        {SeedFile(QStringLiteral("a.pdf"), 1'000, daysAgo(1)), SeedFile(QStringLiteral("b.pdf"), 1'000, daysAgo(2))});
    reload();
    auto view = showDashboard();
    const QList<RecentCard *> cards = view->recentSection()->cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_FALSE(cards[0]->isSelected());
    EXPECT_DOUBLE_EQ(cards[0]->actionsOpacity(), 0.55);
    // A spot of the card's own fill, beside its thumbnail: cards share their drawn frames, and a
    // selected card must not be given an unselected one's.
    const QPoint fillSpot(RecentCard::kPadding / 2, cards[0]->height() / 2);
    const QColor resting = cards[0]->grab().toImage().pixelColor(fillSpot);
    EXPECT_EQ(cards[1]->grab().toImage().pixelColor(fillSpot), resting);

    model->select(cards[0]->file()->id());
    EXPECT_TRUE(cards[0]->isSelected());
    EXPECT_NE(cards[0]->grab().toImage().pixelColor(fillSpot), resting);
    // The second card is grabbed again after the first was drawn selected, so a selected frame
    // leaking to an unselected card would show here.
    EXPECT_EQ(cards[1]->grab().toImage().pixelColor(fillSpot), resting);
    EXPECT_FALSE(cards[1]->isSelected());
    EXPECT_DOUBLE_EQ(cards[0]->actionsOpacity(), 1.0);
    // Being selected is not enough for the check mark; the next step shows that it belongs to
    // selection mode, where unselected cards have it as well.
    EXPECT_FALSE(cards[0]->showsSelectionCheck());

    // Starting selection mode with a file replaces the earlier selection: the first card was
    // selected until now and must lose it.
    model->beginSelectionMode(cards[1]->file()->id());
    EXPECT_TRUE(cards[0]->showsSelectionCheck());
    EXPECT_TRUE(cards[1]->isSelected());
    EXPECT_FALSE(cards[0]->isSelected());
    snapshot(*view, QStringLiteral("dashboard-selection-mode"));
}

// A card can be given another file while its thumbnail is still being made. The fixture holds back
// the picture for slow.png until releaseThumbnails(), which makes the late arrival happen at a
// chosen moment.
TEST_F(HomeDashboardViewTest, ALateThumbnailForTheCardsEarlierFileIsDropped)
{
    addRoot(QStringLiteral("/home/u/Pics"),
            {SeedFile(QStringLiteral("slow.png"), 1'000, daysAgo(1), FileCategory::images),
             SeedFile(QStringLiteral("fast.png"), 1'000, daysAgo(2), FileCategory::images)});
    reload();
    auto view = showDashboard();
    const QList<RecentCard *> cards = view->recentSection()->cards();
    ASSERT_EQ(cards.size(), 2);
    RecentCard *card = cards[0];
    ASSERT_EQ(card->file()->displayName(), QStringLiteral("slow.png"));
    EXPECT_FALSE(card->image().has_value());
    // The fast one arrives on its own card.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cards[1]->image().has_value(); }));
    // Fixture thumbnails are coloured by file name, so a single pixel tells whose picture a card
    // is showing.
    EXPECT_EQ(cards[1]->image()->pixelColor(0, 0).rgb(), colorFor(QStringLiteral("fast.png")).rgb());

    // The first card now shows the fast file; the slow picture comes afterwards.
    card->setFile(cards[1]->file());
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->image().has_value(); }));
    releaseThumbnails();
    // The slow job must have finished before the final check; otherwise the test would pass merely
    // because the wrong picture had not arrived yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slowFinished() == 1; }));
    // Its answer crosses to this thread in posted events.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(card->image()->pixelColor(0, 0).rgb(), colorFor(QStringLiteral("fast.png")).rgb());
}

// Nine files are seeded, and eight have a recorded source. mine.txt has none, so it must not count
// as a download even though its age would put it third.
TEST_F(HomeDashboardViewTest, TheDownloadsTableShowsFiveRowsWithTheirSources)
{
    QList<SeedFile> seeds;
    seeds.append(SeedFile(QStringLiteral("chrome.zip"), 2'000'000, 1, FileCategory::archives, false,
                          QStringLiteral("example.com"), QStringLiteral("Google Chrome")));
    seeds.append(SeedFile(QStringLiteral("hosted.pdf"), 3'000, 2, FileCategory::documents, false,
                          QStringLiteral("files.example.org")));
    for (int i = 0; i < 6; ++i)
        seeds.append(SeedFile(QStringLiteral("older %1 with a rather long name that cannot fit the column.pdf").arg(i),
                              1'000, 10 + i, FileCategory::documents, false, QStringLiteral("example.net")));
    seeds.append(SeedFile(QStringLiteral("mine.txt"), 1'000, 3));
    addRoot(QStringLiteral("/home/u/Downloads"), seeds);
    reload();
    auto view = showDashboard();
    HomeDownloadsTable *table = view->downloadsTable();
    ASSERT_EQ(model->recentDownloads().size(), 8);
    const QList<HomeDownloadRow *> rows = table->rows();
    ASSERT_EQ(rows.size(), 5);
    // Dividers stand between rows only: five rows have four.
    EXPECT_EQ(table->dividerCount(), 4);
    EXPECT_TRUE(table->header()->isVisible());
    EXPECT_TRUE(table->viewAllButton()->isVisible());

    EXPECT_EQ(rows[0]->file()->displayName(), QStringLiteral("chrome.zip"));
    // This file has both a host and an application. The application wins and is shown by its short
    // name, so "Google Chrome" becomes "Chrome"; the next row has only a host and shows that.
    EXPECT_EQ(labelText(rows[0], "downloadSource"), QStringLiteral("Chrome"));
    EXPECT_EQ(labelText(rows[0], "downloadSize"), QStringLiteral("2 MB"));
    EXPECT_EQ(labelText(rows[0], "downloadDate"), DateText::mediumDateShortTime(rows[0]->file()->createdAt()));
    EXPECT_EQ(labelText(rows[1], "downloadSource"), QStringLiteral("files.example.org"));
    EXPECT_EQ(rows[1]->actionsButton()->accessibleName(), QStringLiteral("More actions for hosted.pdf"));
    // A long name keeps to one line, elided in the middle; the other columns keep their widths.
    auto *longName = rows[2]->findChild<HomeLabel *>(QStringLiteral("downloadName"));
    // An ellipsis together with an intact ".pdf" ending means the cut was made before the
    // extension, which keeps the file type readable.
    EXPECT_TRUE(longName->shownText().contains(QStringLiteral("…")));
    EXPECT_TRUE(longName->shownText().endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(rows[2]->findChild<HomeLabel *>(QStringLiteral("downloadDate"))->width(), HomeDownloadRow::kDateWidth);

    // A selected file's row is highlighted, alone or among several.
    model->select(rows[1]->file()->id());
    EXPECT_TRUE(rows[1]->isSelected());
    EXPECT_FALSE(rows[0]->isSelected());
    // A selection of two has no single selected file, so rows that only followed the single
    // selection would fail here.
    model->setSelection({rows[0]->file()->id(), rows[1]->file()->id()});
    EXPECT_TRUE(rows[0]->isSelected() && rows[1]->isSelected());
    snapshot(*view, QStringLiteral("dashboard-small"));
}

// The smallest table that isn't empty: n rows need n - 1 dividers, so one row must have none, and
// the empty text must be gone.
TEST_F(HomeDashboardViewTest, OneDownloadIsOneRowWithoutDivider)
{
    addRoot(
        QStringLiteral("/home/u/Downloads"),
        {SeedFile(QStringLiteral("only.zip"), 1'000, 1, FileCategory::archives, false, QStringLiteral("example.com"))});
    reload();
    auto view = showDashboard();
    EXPECT_EQ(view->downloadsTable()->rows().size(), 1);
    EXPECT_EQ(view->downloadsTable()->dividerCount(), 0);
    EXPECT_FALSE(view->downloadsTable()->emptyLabel()->isVisible());
}

// Needs both conditions, the inspector switch on and a file selected. The test removes the
// selection first and then the switch, checking that either one alone brings the two cards back.
TEST_F(HomeDashboardViewTest, TheDetailsCardReplacesTheTwoCardsWhileTheSwitchIsOn)
{
    addRoot(QStringLiteral("/home/u/Work"), {SeedFile(QStringLiteral("a.pdf"), 1'000, daysAgo(1))});
    reload();
    auto view = showDashboard();
    EXPECT_FALSE(view->showsDetails());
    EXPECT_TRUE(view->makeRoomCard()->isVisible());
    EXPECT_TRUE(view->browseBySourceCard()->isVisible());

    QWidget *made = nullptr;
    // The factory is set before the selection because selecting is what builds the details card.
    // The label gets the given parent, which then owns it; made only records the pointer for
    // comparison.
    view->setDetailsFactory([&made](QWidget *parent) {
        made = new QLabel(QStringLiteral("inspector"), parent);
        return made;
    });
    model->select(idOf(QStringLiteral("a.pdf")));
    ASSERT_TRUE(view->showsDetails());
    ASSERT_NE(view->homeDetails(), nullptr);
    EXPECT_TRUE(view->homeDetails()->isVisible());
    EXPECT_EQ(view->homeDetails()->inspector(), made);
    EXPECT_GE(made->height(), HomeDetailsCard::kMinimumInspectorHeight);
    EXPECT_FALSE(view->makeRoomCard()->isVisible());
    EXPECT_EQ(view->homeDetails()->parentWidget()->width(), HomeDashboardView::kDetailsWidth);
    QToolButton *close = view->homeDetails()->closeButton();
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close details (Esc)"));
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close details"));
    // The button sits in the card's top-right corner.
    EXPECT_GT(close->x(), view->homeDetails()->width() / 2);
    EXPECT_LT(close->y(), 40);
    snapshot(*view, QStringLiteral("dashboard-details"));

    QTest::mouseClick(close, Qt::LeftButton);
    // Closing clears the selection and leaves the switch on, so selecting another file opens the
    // details again. Turning the switch off here would silently disable them for later selections.
    EXPECT_FALSE(model->selectedFileID().has_value());
    EXPECT_TRUE(model->showInspector());
    EXPECT_FALSE(view->homeDetails()->isVisible());
    EXPECT_TRUE(view->makeRoomCard()->isVisible());

    // With the switch off a selection changes nothing in the column.
    model->setShowInspector(false);
    model->select(idOf(QStringLiteral("a.pdf")));
    EXPECT_FALSE(view->showsDetails());
    EXPECT_TRUE(view->makeRoomCard()->isVisible());
    // The details card made earlier still exists and is merely hidden, so it can be asked for its
    // visibility.
    EXPECT_FALSE(view->homeDetails()->isVisible());
}

// The 800,000-byte screenshots card is too small to be worth listing and must be missing from both
// the rows and the total: 150,000,000 + 12,000,000 = 162,000,000. These cards carry no sizes per
// file, so their byteSize values are what is summed. The 10 GB video keeps the library larger than
// that sum.
TEST_F(HomeDashboardViewTest, MakeSomeRoomPreviewsTheWorthwhileCardsWithTheirTotal)
{
    addRoot(QStringLiteral("/home/u/Big"),
            {SeedFile(QStringLiteral("big.mov"), 10'000'000'000, 40, FileCategory::videos),
             SeedFile(QStringLiteral("x.pdf"), 1'000, 40)});
    reload();
    auto view = showDashboard();
    const QUuid x = idOf(QStringLiteral("x.pdf"));
    dashboard->setCleanupCards({card(CleanupCard::Kind::largeFiles, 150'000'000, {x}),
                                card(CleanupCard::Kind::oldScreenshots, 800'000),
                                card(CleanupCard::Kind::duplicates, 12'000'000)});
    HomeMakeRoomCard *makeRoom = view->makeRoomCard();
    EXPECT_EQ(rowNames(makeRoom->rows()),
              (QStringList{QStringLiteral("makeRoomRow-largeFiles"), QStringLiteral("makeRoomRow-duplicates")}));
    EXPECT_EQ(view->reclaimable(), 162'000'000);
    EXPECT_EQ(labelText(makeRoom, "makeRoomTotal"), ByteCountFormat::string(162'000'000));
    EXPECT_EQ(labelText(makeRoom, "makeRoomReady"), QStringLiteral("ready to review"));
    EXPECT_EQ(labelText(makeRoom, "makeRoomFootnote"), QStringLiteral("You choose what gets deleted."));
    ASSERT_NE(makeRoom->bar(), nullptr);
    // The bar shows the share of the library that can be freed: 162,000,000 of 10,000,001,000
    // bytes, about 0.0162. The tolerance covers rounding to the bar's integer steps.
    EXPECT_NEAR(double(makeRoom->bar()->value()) / makeRoom->bar()->maximum(),
                162'000'000.0 / double(model->totalByteSize()), 0.001);
    // The card has two forms with different buttons: with something to clean it offers
    // reviewFilesButton, and openCleanUpButton exists only in the empty form.
    EXPECT_EQ(makeRoom->findChild<QPushButton *>(QStringLiteral("openCleanUpButton")), nullptr);
    snapshot(*view, QStringLiteral("dashboard-make-room"));

    // A row lists its card's files.
    QTest::mouseClick(makeRoom->rows().first(), Qt::LeftButton);
    (void)QTest::qWaitFor([&] { return model->files().size() == 1; });
    ASSERT_EQ(model->files().size(), 1);
    EXPECT_EQ(model->files().first()->id(), x);
    EXPECT_FALSE(model->showsHomeDashboard());

    // Clicking the row left the dashboard, so the test returns to it before trying the other way
    // out.
    model->selectCategory(FileCategory::home);
    makeRoom->findChild<QPushButton *>(QStringLiteral("reviewFilesButton"))->click();
    EXPECT_EQ(model->selectedTool(), SidebarTool::cleanup);
}

// The six applications have 6, 5, 4, 3, 2 and 1 files, so the ranking has no ties and the last two
// fall off the list.
TEST_F(HomeDashboardViewTest, BrowseBySourceListsTheFourBiggestApplications)
{
    QList<SeedFile> seeds;
    const QStringList agents{QStringLiteral("Firefox"),  QStringLiteral("Google Chrome"), QStringLiteral("Thunderbird"),
                             QStringLiteral("sharingd"), QStringLiteral("Slack"),         QStringLiteral("Zoom")};
    // 6, 5, 4, 3, 2 and 1 files.
    for (int agent = 0; agent < agents.size(); ++agent)
        for (int i = 0; i < 6 - agent; ++i)
            seeds.append(SeedFile(QStringLiteral("%1-%2.bin").arg(agent).arg(i), 1'000, 20 + i, FileCategory::documents,
                                  false, QStringLiteral("example.com"), agents[agent]));
    addRoot(QStringLiteral("/home/u/Downloads"), seeds);
    reload();
    auto view = showDashboard();
    const QList<HomePlainButton *> rows = view->browseBySourceCard()->rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(labelText(rows[0], "sourceName"), QStringLiteral("Firefox"));
    EXPECT_EQ(labelText(rows[0], "sourceCount"), QStringLiteral("6 files"));
    EXPECT_EQ(labelText(rows[1], "sourceName"), QStringLiteral("Chrome"));
    // "sharingd" is a process name; the row must show the name people know it by. Fourth in the
    // list, it has 6 - 3 = 3 files.
    EXPECT_EQ(labelText(rows[3], "sourceName"), QStringLiteral("AirDrop"));
    EXPECT_EQ(labelText(rows[3], "sourceCount"), QStringLiteral("3 files"));
    EXPECT_FALSE(view->browseBySourceCard()->emptyLabel()->isVisible());

    // A row lists that application's files, newest first.
    QTest::mouseClick(rows[2], Qt::LeftButton);
    ASSERT_EQ(model->files().size(), 4);
    // Row 2 is Thunderbird, whose four files are named "2-0.bin" to "2-3.bin". Their age grows
    // with the second number, so "2-0.bin" is the newest.
    EXPECT_EQ(model->files().first()->displayName(), QStringLiteral("2-0.bin"));
    EXPECT_FALSE(model->showsHomeDashboard());
}

// Downloads that recorded no application, as nearly all do on Linux: the card lists their
// sites, as the downloaded-from page does, beside the same downloads in the table.
TEST_F(HomeDashboardViewTest, BrowseBySourceGroupsDownloadsWithoutAnApplicationBySite)
{
    // Three downloads have only a site, one more has only a different site, and one has both a
    // site and an application. The last is the telling case, as it could be counted under either.
    QList<SeedFile> seeds;
    for (int i = 0; i < 3; ++i)
        seeds.append(SeedFile(QStringLiteral("gh-%1.zip").arg(i), 1'000, 20 + i, FileCategory::archives, false,
                              QStringLiteral("github.com")));
    seeds.append(SeedFile(QStringLiteral("book.pdf"), 1'000, 5, FileCategory::documents, false,
                          QStringLiteral("archive.org")));
    seeds.append(SeedFile(QStringLiteral("ff.pdf"), 1'000, 6, FileCategory::documents, false,
                          QStringLiteral("github.com"), QStringLiteral("Firefox")));
    addRoot(QStringLiteral("/home/u/Downloads"), seeds);
    reload();
    auto view = showDashboard();
    HomeBrowseBySourceCard *card = view->browseBySourceCard();
    EXPECT_FALSE(card->emptyLabel()->isVisible());
    const QList<HomePlainButton *> rows = card->rows();
    ASSERT_EQ(rows.size(), 3);
    const QStringList names{labelText(rows[0], "sourceName"), labelText(rows[1], "sourceName"),
                            labelText(rows[2], "sourceName")};
    // ff.pdf is grouped under Firefox and not under its site, so github.com has 3 files and not 4.
    // Firefox and archive.org tie at one file each, and Firefox comes first although the
    // archive.org download is newer.
    EXPECT_EQ(names, (QStringList{QStringLiteral("github.com"), QStringLiteral("Firefox"),
                                  QStringLiteral("archive.org")}));
    EXPECT_EQ(labelText(rows[0], "sourceCount"), QStringLiteral("3 files"));
    EXPECT_EQ(labelText(rows[2], "sourceCount"), QStringLiteral("1 file"));
    EXPECT_FALSE(rows[0]->findChild<AppSourceIcon *>()->showsApplicationIcon());
    snapshot(*view, QStringLiteral("dashboard-browse-by-site"));

    // A site's row lists its downloads, newest first.
    QTest::mouseClick(rows[0], Qt::LeftButton);
    // The list must agree with the count on the row: the Firefox download from the same site stays
    // out here as well.
    ASSERT_EQ(model->files().size(), 3);
    EXPECT_EQ(model->files().first()->displayName(), QStringLiteral("gh-0.zip"));
    EXPECT_FALSE(model->showsHomeDashboard());
}

// Clean-up cards that share files (a big old download is both a large file and a forgotten
// download): the total frees each file once, and never more than the library holds.
TEST_F(HomeDashboardViewTest, MakeSomeRoomCountsAFileOnSeveralCardsOnce)
{
    // The library holds 3,650,000,000 bytes. The large-files card covers all three files and the
    // forgotten-downloads card repeats two of them, so adding up the cards would give
    // 7,150,000,000, nearly twice what exists.
    addRoot(QStringLiteral("/home/u/Downloads"),
            {SeedFile(QStringLiteral("disk.iso"), 3'000'000'000, 400, FileCategory::archives),
             SeedFile(QStringLiteral("old.zip"), 500'000'000, 400, FileCategory::archives),
             SeedFile(QStringLiteral("notes.txt"), 150'000'000, 2)});
    reload();
    auto view = showDashboard();
    const QUuid disk = idOf(QStringLiteral("disk.iso"));
    const QUuid old = idOf(QStringLiteral("old.zip"));
    const QUuid notes = idOf(QStringLiteral("notes.txt"));
    CleanupCard large = card(CleanupCard::Kind::largeFiles, 3'650'000'000, {disk, old, notes});
    // Sizes run parallel to the ids passed to card(): entry i is the size of file i. They are what
    // lets the total count a shared file once, so both lists must keep the same order and length.
    large.fileSizes = {3'000'000'000, 500'000'000, 150'000'000};
    CleanupCard forgotten = card(CleanupCard::Kind::forgottenDownloads, 3'500'000'000, {disk, old});
    forgotten.fileSizes = {3'000'000'000, 500'000'000};
    dashboard->setCleanupCards({large, forgotten});
    EXPECT_EQ(view->reclaimable(), 3'650'000'000);
    EXPECT_EQ(labelText(view->makeRoomCard(), "makeRoomTotal"), ByteCountFormat::string(3'650'000'000));
    ASSERT_NE(view->makeRoomCard()->bar(), nullptr);
    // What can be freed is the whole library here, so the bar is exactly full.
    EXPECT_EQ(view->makeRoomCard()->bar()->value(), view->makeRoomCard()->bar()->maximum());
    snapshot(*view, QStringLiteral("dashboard-make-room-shared-files"));
}

// With plenty of files in each section, the limits decide what shows: eight recent cards and five
// download rows.
TEST_F(HomeDashboardViewTest, ALargeLibraryFillsEverySection)
{
    addRoot(QStringLiteral("/home/u/Everything"), largeLibrary());
    reload();
    auto view = showDashboard({1280, 1100});
    EXPECT_EQ(view->categoryStrip()->tiles().size(), 5);
    EXPECT_EQ(view->recentSection()->cards().size(), 8);
    EXPECT_EQ(view->downloadsTable()->rows().size(), 5);
    EXPECT_EQ(view->hero()->summaryText(), model->librarySummary());
    snapshot(*view, QStringLiteral("dashboard-large"));
}

// Tab goes through the page as it reads (the hero, the tiles, the recent section, the
// downloads, then the right column, each from top to bottom) and on to what follows the page in
// its window, though the lower parts show after the rest.
TEST_F(HomeDashboardViewTest, TabVisitsTheControlsInTheOrderTheyShow)
{
    // The page is placed in a window of its own with a line edit after it, because the order must
    // also hold where Tab leaves the page. Clean-up cards are set so that the right column has
    // rows to visit.
    addRoot(QStringLiteral("/home/u/Everything"), largeLibrary());
    reload();
    QList<QUuid> ids;
    for (const auto &file : model->recentPreviews())
        ids.append(file->id());
    dashboard->setCleanupCards({card(CleanupCard::Kind::largeFiles, 3'000'000'000, ids.mid(0, 2)),
                                card(CleanupCard::Kind::duplicates, 2'000'000'000, ids.mid(2, 2))});
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new HomeDashboardView(*model, *model, *model, model->shelf(), &window);
    layout->addWidget(view);
    auto *after = new QLineEdit(&window);
    after->setObjectName(QStringLiteral("afterThePage"));
    layout->addWidget(after);
    window.resize(1280, 1100);
    window.show();
    // The downloads and the right column show after the first frame, on their own.
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->findChild<HomeDownloadsTable *>()->isVisible(); }));
    ASSERT_EQ(view->downloadsTable()->rows().size(), 5);

    QList<QWidget *> chain;
    // The focus chain is a ring through the window's widgets, so the walk starts after the window
    // and stops on reaching it again. It also holds widgets that Tab skips; tabStops filters both
    // lists by the same rule.
    for (QWidget *widget = window.nextInFocusChain(); widget != &window; widget = widget->nextInFocusChain())
        chain.append(widget);
    QList<QWidget *> tree;
    // The widget tree serves as the expected order: the page's widgets are compared in the order
    // of their parents' children, against the order in which focus really moves.
    collectInTreeOrder(&window, tree);
    const QStringList stops = tabStops(tree, &window);
    // Guards the comparison below, which would also hold for two nearly empty lists.
    EXPECT_GT(stops.size(), 20);
    EXPECT_EQ(stops.constLast(), QStringLiteral("afterThePage ()"));
    EXPECT_EQ(tabStops(chain, &window), stops);
}

// The downloads and the right column keep their places while the first frame is painted without
// them: nothing above or beside them moves when they show, and afterwards they hide as before.
TEST_F(HomeDashboardViewTest, TheLowerPartsShowInThePlacesKeptForThem)
{
    // The view is created directly and inspected straight after show(), before the event loop has
    // run, because the hidden state being tested ends soon after the first frame.
    addRoot(QStringLiteral("/home/u/Everything"), largeLibrary());
    reload();
    HomeDashboardView view(*model, *model, *model, model->shelf());
    view.resize(1280, 900);
    view.show();
    auto *downloads = view.findChild<QWidget *>(QStringLiteral("downloadsCard"));
    auto *column = view.findChild<QWidget *>(QStringLiteral("homeRightColumn"));
    auto *recent = view.findChild<QWidget *>(QStringLiteral("recentCard"));
    ASSERT_TRUE(downloads && column && recent);
    // isHidden() means the widget was explicitly hidden. isVisible() being false would say less,
    // since it could be caused by a hidden parent.
    ASSERT_TRUE(downloads->isHidden());
    ASSERT_TRUE(column->isHidden());
    // Taken while two of the three parts are still hidden. The recent card is included because it
    // would be the one to move or resize if the space below or beside it weren't reserved.
    const QList<QRect> kept{downloads->geometry(), column->geometry(), recent->geometry()};
    EXPECT_GT(kept[0].height(), 0);
    EXPECT_EQ(kept[1].width(), HomeDashboardView::kDetailsWidth);

    ASSERT_TRUE(QTest::qWaitFor([column] { return column->isVisible(); }));
    EXPECT_TRUE(downloads->isVisible());
    EXPECT_EQ((QList<QRect>{downloads->geometry(), column->geometry(), recent->geometry()}), kept);
    // Keeping the size while hidden is what reserves the space for the first frame. It has to be
    // switched off afterwards, or hiding these parts later would leave a gap of their size.
    for (const QWidget *part : {downloads, column})
        EXPECT_FALSE(part->sizePolicy().retainSizeWhenHidden());
}

TEST_F(HomeDashboardViewTest, CardsAndRowsAnswerTheFileGestures)
{
    QTemporaryDir folder;
    // Creates empty files on disk, so the seeded names have real paths; each temporary QFile
    // closes its file at the end of the statement.
    for (const char *name : {"a.pdf", "b.pdf", "photo.png"})
        QFile(folder.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    addRoot(folder.path(),
            {SeedFile(QStringLiteral("a.pdf"), 1'000, daysAgo(1)), SeedFile(QStringLiteral("b.pdf"), 1'000, daysAgo(2)),
             SeedFile(QStringLiteral("photo.png"), 1'000, daysAgo(3), FileCategory::images, false,
                      QStringLiteral("example.com"))});
    reload();
    auto view = showDashboard();
    const QList<RecentCard *> cards = view->recentSection()->cards();
    ASSERT_EQ(cards.size(), 3);
    const QUuid a = cards[0]->file()->id(), b = cards[1]->file()->id();
    // Cards are equally large, so the first card's centre is used for the clicks on the second one
    // as well.
    const QPoint middle = cards[0]->rect().center();

    QTest::mouseClick(cards[0], Qt::LeftButton, {}, middle);
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{a});
    // Moving the clock a full second on keeps the next click from being taken as the second half
    // of a double click. The pair of clicks further down has no such step between them, which is
    // what makes it one.
    clock.advance(1s);
    QTest::mouseClick(cards[1], Qt::LeftButton, Qt::ControlModifier, middle);
    EXPECT_EQ(model->selectedFileIDs(), (QSet<QUuid>{a, b}));
    clock.advance(1s);

    // A double click selects the file alone and opens it.
    QTest::mouseClick(cards[0], Qt::LeftButton, {}, middle);
    QTest::mouseClick(cards[0], Qt::LeftButton, {}, middle);
    // Both files were selected before, so this shows that the double click reduced the selection
    // to its own file and didn't just add to it.
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{a});
    EXPECT_TRUE(fileActions.calls.contains(QStringLiteral("open ") + folder.filePath(QStringLiteral("a.pdf"))));
    clock.advance(1s);

    // A long press starts selection mode with the file.
    QTest::mousePress(cards[1], Qt::LeftButton, {}, middle);
    // Time passes between press and release with the pointer in place; 400 ms is enough to count
    // as a long press.
    clock.advance(400ms);
    QTest::mouseRelease(cards[1], Qt::LeftButton, {}, middle);
    EXPECT_TRUE(model->isSelectionMode());
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{b});
    EXPECT_TRUE(cards[0]->showsSelectionCheck());
    // Selection mode has to end first, so that the row below is tested with an ordinary click.
    model->endSelectionMode();

    // A download row: a click selects it alone.
    const QList<HomeDownloadRow *> rows = view->downloadsTable()->rows();
    ASSERT_EQ(rows.size(), 1);
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, rows[0]->rect().center());
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{rows[0]->file()->id()});

    // Dragging hands out the one file.
    std::unique_ptr<QMimeData> data(HomeFileGestures::dragData(*cards[0]->file()));
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(folder.filePath(QStringLiteral("a.pdf")))});
}

TEST_F(HomeDashboardViewTest, CardMenusActOnTheCardsFileAlone)
{
    addRoot(QStringLiteral("/home/u/Work"),
            {SeedFile(QStringLiteral("a.pdf"), 1'000, daysAgo(1)), SeedFile(QStringLiteral("b.pdf"), 1'000, daysAgo(2)),
             SeedFile(QStringLiteral("photo.png"), 1'000, daysAgo(3), FileCategory::images, false,
                      QStringLiteral("example.com"))});
    reload();
    auto view = showDashboard();
    const QList<RecentCard *> cards = view->recentSection()->cards();
    ASSERT_EQ(cards.size(), 3);
    // Two files are selected on purpose: a menu opened on one of them must act on that one, not on
    // the pair.
    model->setSelection({cards[0]->file()->id(), cards[1]->file()->id()});

    // The menu of a document: singular titles, no Copy Text; Copy Path copies this file only.
    std::unique_ptr<QMenu> menu(view->recentContextMenu(cards[1]->file(), nullptr));
    QStringList titles;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            titles.append(action->text());
    EXPECT_TRUE(titles.contains(QStringLiteral("Copy Path")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Move to Trash")));
    EXPECT_FALSE(titles.contains(QStringLiteral("Copy Text")));
    menu->findChild<QAction *>(QStringLiteral("copyPathAction"))->trigger();
    // Triggering the action also narrows the selection to the menu's file, which leaves the
    // selection and the copied path in agreement.
    EXPECT_EQ(model->selectedFileIDs(), QSet<QUuid>{cards[1]->file()->id()});
    EXPECT_EQ(clipboard.texts.last(), QStringLiteral("/home/u/Work/b.pdf"));

    // An image's menu (from its download row too) offers Copy Text.
    std::unique_ptr<QMenu> imageMenu(view->recentContextMenu(cards[2]->file(), nullptr));
    EXPECT_NE(imageMenu->findChild<QAction *>(QStringLiteral("copyTextAction")), nullptr);

    // The card's actions button and a right click both pop the menu up.
    QTest::mouseClick(cards[0]->actionsButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    // The popup is closed before the next gesture; left open, it would satisfy the wait below
    // without the right click having done anything.
    QApplication::activePopupWidget()->close();
    QTest::mousePress(view->downloadsTable()->rows().first(), Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    EXPECT_NE(QApplication::activePopupWidget()->findChild<QAction *>(QStringLiteral("copyTextAction")), nullptr);
    QApplication::activePopupWidget()->close();
}

// Each control leads away from the dashboard, so the test goes back to the home category before
// trying the next one. No clean-up cards are set, which is why the make-room card has its
// openCleanUpButton.
TEST_F(HomeDashboardViewTest, LinksAndButtonsCallTheirOperations)
{
    addRoot(QStringLiteral("/home/u/Downloads"),
            {SeedFile(QStringLiteral("a.png"), 1'000, daysAgo(1), FileCategory::images, false,
                      QStringLiteral("example.com"))});
    reload();
    auto view = showDashboard();
    // Moves the filter off its default, since its return to "all" could not be noticed otherwise.
    view->recentSection()->pressChip(RecentFilter::images);

    view->findChild<QPushButton *>(QStringLiteral("recentViewAll"))->click();
    EXPECT_EQ(model->selectedCategory(), FileCategory::recent);
    EXPECT_FALSE(model->showsHomeDashboard());
    // Leaving the dashboard forgets the filter.
    EXPECT_EQ(view->recentFilter(), RecentFilter::all);

    model->selectCategory(FileCategory::home);
    view->downloadsTable()->viewAllButton()->click();
    EXPECT_EQ(model->selectedTool(), SidebarTool::downloadedFrom);
    EXPECT_EQ(model->selectedCategory(), FileCategory::all);
    // "View all" opens the downloaded-from page with no site chosen, so downloads from every
    // source are listed.
    EXPECT_FALSE(model->selectedSourceHost().has_value());

    model->selectCategory(FileCategory::home);
    view->makeRoomCard()->findChild<QPushButton *>(QStringLiteral("openCleanUpButton"))->click();
    EXPECT_EQ(model->selectedTool(), SidebarTool::cleanup);

    model->selectCategory(FileCategory::home);
    view->categoryStrip()->tiles().first()->click();
    EXPECT_EQ(model->selectedCategory(), FileCategory::images);
}

// Selecting a file swaps the right column on its spring: the details card fades in while it
// moves in from the trailing edge, the two cards come back fading only; with reduced motion
// both only fade. Values at frames on the clock are the spring's own; each ends exactly in
// place, without the fade's effect.
TEST_F(HomeDashboardViewTest, TheRightColumnSwapsOnItsSpring)
{
    // One file is enough, as only the column is watched. The loop runs the same selection and
    // clearing twice, first with normal motion and then with reduced motion.
    addRoot(QStringLiteral("/home/u/Work"), {SeedFile(QStringLiteral("a.pdf"), 1'000, daysAgo(1))});
    reload();
    auto view = showDashboard();
    view->setDetailsFactory([](QWidget *parent) { return new QLabel(QStringLiteral("inspector"), parent); });
    const auto opacityOf = [](QWidget *widget) {
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
        // No effect means fully opaque. An animation that has ended therefore reads as 1.0, the
        // same as one that never ran.
        return effect ? effect->opacity() : 1.0;
    };
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "moving");
        MotionSettings::setReduced(reduced);
        // The expected values come from the same curve the view should be using, so the test
        // checks how progress is applied without repeating the curve's numbers.
        const MotionCurve curve = reduced ? MotionCurve::reducedFade() : HomeDashboardView::columnSpring();
        model->select(idOf(QStringLiteral("a.pdf")));
        HomeDetailsCard *details = view->homeDetails();
        ASSERT_TRUE(details);
        // The card starts one column width to the right, so this is the distance it has to travel.
        const int travel = view->rightColumn()->width();
        EXPECT_EQ(opacityOf(details), 0.0);
        clock.advance(64ms);
        const qreal p = curve.progress(64ms);
        // The remaining distance is (1 - p) of the travel: at p = 0.25 in a column 320 wide, x
        // would be 240. Reduced motion keeps x at 0 from the start.
        EXPECT_EQ(details->x(), reduced ? 0 : int(std::lround((1 - p) * travel)));
        // A spring can run past 1 before it settles. Position may follow it, but opacity has to
        // stop at 1.
        EXPECT_NEAR(opacityOf(details), std::min(p, 1.0), 1e-9);
        if (!reduced)
            snapshot(*view, QStringLiteral("dashboard-details-arriving"));
        clock.advance(1s);
        EXPECT_EQ(details->x(), 0);
        // The effect must be removed and not just left at full opacity, because a widget with a
        // graphics effect is drawn through an extra buffer.
        EXPECT_EQ(details->graphicsEffect(), nullptr);

        // Clearing the selection brings the two cards back, fading in their place.
        model->select(std::nullopt);
        QWidget *cards = view->makeRoomCard()->parentWidget()->parentWidget();
        // Climbs to the direct child of the right column that contains the make-room card. That
        // container is what fades, so it carries the effect, however deeply the card is nested in
        // it.
        while (cards->parentWidget() != view->rightColumn())
            cards = cards->parentWidget();
        // Read after the swap has begun and before the clock moves, so the comparison 64 ms later
        // shows that the cards stay still while fading.
        const int cardsX = cards->x();
        clock.advance(64ms);
        EXPECT_EQ(cards->x(), cardsX);
        // The way back runs on the same curve from its own start, so p computed for 64 ms above is
        // valid here too.
        EXPECT_NEAR(opacityOf(cards), std::min(p, 1.0), 1e-9);
        clock.advance(1s);
        EXPECT_EQ(cards->graphicsEffect(), nullptr);
        // The setting is static and outlives the view, so it is put back before other tests run
        // with it.
        MotionSettings::setReduced(false);
    }
}
