// The clean-up page shows the view model's cards and opens one on a click.

#include "views/dashboard/CleanupView.h"
#include "views/dashboard/AdaptiveGridLayout.h"
#include "views/dashboard/CleanupCardView.h"
#include "views/common/ContentUnavailableView.h"
#include "views/common/LineLimitedLabel.h"

#include "support/LibraryViewFixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// The page is built from the model's dashboard and the model itself, so tests that need cards call
// addRoot and then reload before they construct it. showPage must follow before cards is called,
// because cards counts a card only when it is visible on screen. A test that skips the seeding,
// like the first one, sees the page with an empty library.
class CleanupViewTest : public LibraryViewFixture
{
protected:
    // Resizing before show lets the first layout use the requested size. The event pass then
    // delivers queued layout work, so positions and widths read afterwards are settled.
    void showPage(CleanupView &page, QSize size = {720, 520})
    {
        page.resize(size);
        page.show();
        QApplication::processEvents();
    }

    // findChildren follows the object tree and also returns hidden cards, so the result is
    // filtered and sorted into reading order before tests compare it with the model by index.
    static QList<CleanupCardView *> cards(const CleanupView &page)
    {
        QList<CleanupCardView *> shown;
        for (CleanupCardView *card : page.findChildren<CleanupCardView *>()) {
            // isVisible is false while an ancestor is hidden, so before showPage this drops the
            // cards and the list comes back empty.
            if (card->isVisible())
                shown.append(card);
        }
        // The pair compares y first and x second: a card at x 212, y 0 comes before one at x 0, y
        // 100. Positions are relative to the parent, so the order means something for cards in the
        // same grid.
        std::sort(shown.begin(), shown.end(),
                  [](QWidget *a, QWidget *b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
        return shown;
    }
};

// No root is added and reload is not called, so the model has no suggestions. The intro has to
// stay visible beside the empty state, while the grid is hidden.
TEST_F(CleanupViewTest, WithoutCardsShowsTheIntroAndNothingToReview)
{
    CleanupView page(model->dashboard(), *model);
    showPage(page);
    saveArtifact(page, QStringLiteral("cleanup-empty"));

    EXPECT_TRUE(page.findChild<QLabel *>(QStringLiteral("cleanupIntro"))->isVisible());
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("cleanupIntro"))->text(),
              QStringLiteral("Nothing is removed until you review it."));
    auto *empty = page.findChild<ContentUnavailableView *>(QStringLiteral("cleanupEmpty"));
    // The fatal check ends the test here if the child is missing, before the pointer is used
    // below.
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->title(), QStringLiteral("Nothing to review yet"));
    EXPECT_EQ(empty->description(),
              QStringLiteral("Cleanup cards appear after indexing. Candidates are suggestions "
                             "\u2014 nothing is removed until you review."));
    EXPECT_GE(empty->height(), 280);
    EXPECT_FALSE(page.findChild<QWidget *>(QStringLiteral("cleanupGrid"))->isVisible());
    EXPECT_TRUE(cards(page).isEmpty());
}

TEST_F(CleanupViewTest, ShowsOneCardPerSuggestionInTheModelsOrder)
{
    // The third seed value is an age in days. At 600 MB the video is over the 100 MB limit of the
    // large-files card, and the 50 MB installer is under it, so that card counts one file. Both
    // installers are 200 days old and count as old ones, even the one of 2,000 bytes.
    addRoot(QStringLiteral("/home/me/Downloads"),
            {SeedFile(QStringLiteral("movie.mkv"), 600'000'000, 300, FileCategory::videos),
             SeedFile(QStringLiteral("setup.dmg"), 50'000'000, 200, FileCategory::apps),
             SeedFile(QStringLiteral("other.pkg"), 2'000, 200, FileCategory::apps)});
    reload();
    CleanupView page(model->dashboard(), *model);
    showPage(page);
    saveArtifact(page, QStringLiteral("cleanup-cards"));

    const QList<CleanupCardView *> shown = cards(page);
    // Both size checks are fatal because the loop below indexes the two lists in step, and a
    // shorter one would be read past its end.
    ASSERT_EQ(shown.size(), model->cleanupCards().size());
    ASSERT_GE(shown.size(), 3);
    // Since shown is in reading order, equality at each index proves that the grid places cards
    // left to right, then down, in the model's order.
    for (qsizetype i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i]->card(), model->cleanupCards()[i]);
    EXPECT_FALSE(page.findChild<ContentUnavailableView *>(QStringLiteral("cleanupEmpty"))->isVisible());

    // The large-files card holds the one video: "1 file", and its accessible label.
    CleanupCardView *large = nullptr;
    // Looking the card up by its kind keeps the text checks independent of where the model places
    // it.
    for (CleanupCardView *card : shown) {
        if (card->card().id == CleanupCard::Kind::largeFiles)
            large = card;
    }
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->findChild<QLabel *>(QStringLiteral("cleanupCardCount"))->text(), QStringLiteral("1 file"));
    EXPECT_EQ(large->findChild<QLabel *>(QStringLiteral("cleanupCardSize"))->text(), QStringLiteral("600 MB"));
    EXPECT_EQ(large->findChild<QLabel *>(QStringLiteral("cleanupCardTitle"))->text(), QStringLiteral("Large files"));
    // The spoken label joins title, size and count with commas. Its count is formatted separately
    // from the visible "1 file" and keeps the plural noun.
    EXPECT_EQ(large->accessibleName(), QStringLiteral("Large files, 600 MB, 1 files"));
    // fullText gives the whole string even when the label has to cut what it paints, so the check
    // doesn't depend on the card's width.
    EXPECT_EQ(large->findChild<LineLimitedLabel *>(QStringLiteral("cleanupCardDetail"))->fullText(),
              QStringLiteral("100 MB and larger"));

    // The old-installers card counts both installers.
    const auto installers = std::find_if(shown.cbegin(), shown.cend(), [](CleanupCardView *card) {
        return card->card().id == CleanupCard::Kind::oldInstallers;
    });
    ASSERT_NE(installers, shown.cend());
    EXPECT_EQ((*installers)->findChild<QLabel *>(QStringLiteral("cleanupCardCount"))->text(),
              QStringLiteral("2 files"));
}

// Both helpers are static, so no page is needed. countText picks the singular for 1 and groups
// digits, giving "1,234 files", while accessibleText writes the bare number, "1234 files". Sizes
// use decimal units: 12,500,000 bytes read as 12.5 MB.
TEST_F(CleanupViewTest, CountTextsAndAccessibleLabels)
{
    EXPECT_EQ(CleanupCardView::countText(1), QStringLiteral("1 file"));
    EXPECT_EQ(CleanupCardView::countText(2), QStringLiteral("2 files"));
    EXPECT_EQ(CleanupCardView::countText(1234), QStringLiteral("1,234 files"));

    CleanupCard card;
    card.title = QStringLiteral("Old screenshots");
    card.byteSize = 12'500'000;
    card.count = 1234;
    EXPECT_EQ(CleanupCardView::accessibleText(card), QStringLiteral("Old screenshots, 12.5 MB, 1234 files"));
    card.count = 1;
    EXPECT_EQ(CleanupCardView::accessibleText(card), QStringLiteral("Old screenshots, 12.5 MB, 1 files"));
}

TEST_F(CleanupViewTest, ClickingACardListsItsFilesUnderAllFiles)
{
    // At 150 MB the first file is over the large-files limit and the second, at 10 bytes, is not.
    // That leaves one card holding one file, so the list after the click must differ from the
    // whole library.
    addRoot(QStringLiteral("/home/me/Projects"),
            {SeedFile(QStringLiteral("big.iso"), 150'000'000), SeedFile(QStringLiteral("small.txt"), 10)});
    reload();
    // The tool is selected first so that its absence after the click shows that opening the card
    // cleared it.
    model->selectTool(SidebarTool::cleanup);
    CleanupView page(model->dashboard(), *model);
    showPage(page);

    const QList<CleanupCardView *> shown = cards(page);
    ASSERT_EQ(shown.size(), 1);
    // The click lands 10 pixels in from the top right corner instead of the default centre, which
    // checks that the card reacts near its edge too.
    QTest::mouseClick(shown.first(), Qt::LeftButton, {}, QPoint(shown.first()->width() - 10, 10));
    QApplication::processEvents();

    // Opening a card leaves the tool, switches to the category of all files and narrows the list
    // to the card's own files. It must not select any of them.
    EXPECT_FALSE(model->selectedTool().has_value());
    EXPECT_EQ(model->selectedCategory(), FileCategory::all);
    ASSERT_EQ(model->files().size(), 1);
    EXPECT_EQ(model->files().first()->displayName(), QStringLiteral("big.iso"));
    EXPECT_TRUE(model->selectedFileIDs().isEmpty());
}

// The static column arithmetic is checked first, then a real page is laid out at the exact width
// where a second column starts to fit.
TEST_F(CleanupViewTest, GridFitsColumnsOfAtLeastTheMinimumWidth)
{
    // The page's grid is its width less 20 on each side; two 196-wide columns and a 16 gap need 408.
    EXPECT_EQ(AdaptiveGridLayout::columns(408, 196, std::nullopt, 16).count, 2);
    // One pixel less than 408 drops to a single column. A width of 0 still gives one column, so a
    // caller never has to handle a count of zero.
    EXPECT_EQ(AdaptiveGridLayout::columns(407, 196, std::nullopt, 16).count, 1);
    EXPECT_EQ(AdaptiveGridLayout::columns(0, 196, std::nullopt, 16).count, 1);
    // The item width is what remains after the gaps, shared by the columns: (408 - 16) / 2 = 196.
    EXPECT_DOUBLE_EQ(AdaptiveGridLayout::columns(408, 196, std::nullopt, 16).itemWidth, 196);

    addRoot(QStringLiteral("/home/me/Downloads"),
            {SeedFile(QStringLiteral("movie.mkv"), 600'000'000, 300, FileCategory::videos),
             SeedFile(QStringLiteral("setup.dmg"), 50'000'000, 200, FileCategory::apps)});
    reload();
    CleanupView page(model->dashboard(), *model);
    // 448 less the two 20 margins is 408, the smallest width for two columns, so a change to a
    // margin or the gap makes the checks below fail.
    showPage(page, {448, 600});
    const QList<CleanupCardView *> shown = cards(page);
    ASSERT_GE(shown.size(), 2);
    // An equal y puts both cards in the first row, and their left edges are then one column and
    // one gap apart, 212 pixels.
    EXPECT_EQ(shown[0]->y(), shown[1]->y());
    EXPECT_EQ(shown[0]->width(), 196);
    EXPECT_EQ(shown[1]->x() - shown[0]->x(), 196 + 16);
}

TEST_F(CleanupViewTest, ALongDetailIsCutAfterTwoLines)
{
    const QString detail = QStringLiteral("A rule that is stated in far more words than fit on two lines of a narrow "
                                          "card, so that the end of it cannot be shown at all");
    // The text is wrapped for a width of 120 pixels and at most two lines. Text that doesn't fit
    // ends in an ellipsis on the last line, while text that fits comes back unchanged as a single
    // line.
    const QStringList lines = LineLimitedLabel::wrap(detail, QApplication::font(), 120, 2);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    EXPECT_EQ(LineLimitedLabel::wrap(QStringLiteral("Short"), QApplication::font(), 120, 2),
              QStringList{QStringLiteral("Short")});
}

} // namespace
