// The downloaded-from page shows one card per download source and narrows the results to one.

#include "views/dashboard/DownloadedFromView.h"
#include "views/dashboard/AdaptiveGridLayout.h"
#include "views/dashboard/DownloadSourceCard.h"
#include "views/common/ContentUnavailableView.h"
#include "views/common/LineLimitedLabel.h"

#include "support/LibraryViewFixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// Tests seed files with or without a source host, reload the model and then build the page on it.
// The cards are read back from the shown page in reading order, so their order and widths are
// those a user would see.
class DownloadedFromViewTest : public LibraryViewFixture
{
protected:
    // The size is set before showing, and one pass of the event loop settles the layout. Cards are
    // not counted as visible until this has run.
    void showPage(DownloadedFromView &page, QSize size = {760, 520})
    {
        page.resize(size);
        page.show();
        QApplication::processEvents();
    }

    // Hidden cards are left out, and the rest are sorted by row and then by column, because
    // findChildren promises nothing about their place on screen.
    static QList<DownloadSourceCard *> cards(const DownloadedFromView &page)
    {
        QList<DownloadSourceCard *> shown;
        for (DownloadSourceCard *card : page.findChildren<DownloadSourceCard *>()) {
            if (card->isVisible())
                shown.append(card);
        }
        std::sort(shown.begin(), shown.end(),
                  [](QWidget *a, QWidget *b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
        return shown;
    }

    // Age and category are fixed, even for the zip files, so seeds made here differ in name, size
    // and host alone.
    static SeedFile download(const QString &name, qint64 size, const QString &host)
    {
        return SeedFile(name, size, 10, FileCategory::documents, false, host);
    }
};

TEST_F(DownloadedFromViewTest, WithoutSourcesShowsTheHeaderAndTheEmptyState)
{
    // The library holds a file, but one without a host. The empty state therefore depends on known
    // sources, not on whether there are files.
    addRoot(QStringLiteral("/home/me/Downloads"), {SeedFile(QStringLiteral("local.txt"))});
    reload();
    DownloadedFromView page(model->dashboard(), *model);
    showPage(page);
    saveArtifact(page, QStringLiteral("downloaded-from-empty"));

    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("downloadedFromTitle"))->text(),
              QStringLiteral("Downloaded From"));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("downloadedFromNote"))->text(),
              QStringLiteral("Best-effort origin from download metadata. Missing sources show as Unknown."));
    auto *empty = page.findChild<ContentUnavailableView *>(QStringLiteral("downloadedFromEmpty"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->title(), QStringLiteral("No known download sources"));
    EXPECT_EQ(empty->description(),
              QStringLiteral("Origins appear when files carry where-from metadata (common for browser downloads)."));
    // The empty state keeps a minimum height of 260 pixels.
    EXPECT_GE(empty->height(), 260);
    EXPECT_TRUE(cards(page).isEmpty());
}

TEST_F(DownloadedFromViewTest, ShowsOneCardPerSourceMostFilesFirst)
{
    // The source with one file is seeded first and the one with two files second, so the expected
    // order can't come from the order of the seeds. The local file has no host and must not add a
    // third card.
    addRoot(QStringLiteral("/home/me/Downloads"),
            {download(QStringLiteral("one.pdf"), 2'000, QStringLiteral("example.com")),
             download(QStringLiteral("a.zip"), 1'500'000, QStringLiteral("files.example.org")),
             download(QStringLiteral("b.zip"), 1'000'000, QStringLiteral("files.example.org")),
             SeedFile(QStringLiteral("local.txt"))});
    reload();
    DownloadedFromView page(model->dashboard(), *model);
    showPage(page);
    saveArtifact(page, QStringLiteral("downloaded-from-cards"));

    const QList<DownloadSourceCard *> shown = cards(page);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_FALSE(page.findChild<ContentUnavailableView *>(QStringLiteral("downloadedFromEmpty"))->isVisible());
    EXPECT_EQ(shown[0]->host(), QStringLiteral("files.example.org"));
    // The summary is the file count followed by the total size: 1,500,000 and 1,000,000 bytes add
    // up to 2.5 MB.
    EXPECT_EQ(shown[0]->findChild<QLabel *>(QStringLiteral("downloadSourceSummary"))->text(),
              QStringLiteral("2 \u00B7 2.5 MB"));
    EXPECT_EQ(shown[1]->host(), QStringLiteral("example.com"));
    EXPECT_EQ(shown[1]->findChild<LineLimitedLabel *>(QStringLiteral("downloadSourceHost"))->fullText(),
              QStringLiteral("example.com"));
    EXPECT_EQ(shown[1]->findChild<QLabel *>(QStringLiteral("downloadSourceSummary"))->text(),
              QStringLiteral("1 \u00B7 2 KB"));
    EXPECT_EQ(shown[1]->accessibleName(), QStringLiteral("example.com, 1 \u00B7 2 KB"));
    // The file without a host must not be collected under a card named "Unknown" either.
    for (DownloadSourceCard *card : shown)
        EXPECT_NE(card->host(), QStringLiteral("Unknown"));

    // Large counts are grouped in thousands, and a total of zero bytes is written out as "Zero
    // KB".
    EXPECT_EQ(DownloadSourceCard::summaryText(12345, 0), QStringLiteral("12,345 \u00B7 Zero KB"));
}

TEST_F(DownloadedFromViewTest, ClickingACardShowsTheFilesFromThatSource)
{
    addRoot(QStringLiteral("/home/me/Downloads"),
            {download(QStringLiteral("one.pdf"), 2'000, QStringLiteral("example.com")),
             download(QStringLiteral("two.pdf"), 2'000, QStringLiteral("other.net"))});
    reload();
    // The tool is chosen before the click because the page of sources is shown under it, and the
    // checks below compare the state before and after.
    model->selectTool(SidebarTool::downloadedFrom);
    DownloadedFromView page(model->dashboard(), *model);
    showPage(page);

    const QList<DownloadSourceCard *> shown = cards(page);
    ASSERT_EQ(shown.size(), 2);
    // Both hosts have one file of the same size, so the test looks up the card by its host instead
    // of relying on how the tie is ordered.
    DownloadSourceCard *other = shown[0]->host() == QStringLiteral("other.net") ? shown[0] : shown[1];
    EXPECT_TRUE(model->showsDownloadedFrom());
    // The click goes 8 pixels inside the bottom right corner, so the card has to respond near its
    // edge. No events are processed afterwards, which means the model must be updated before
    // mouseClick returns.
    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(other->width() - 8, other->height() - 8));

    EXPECT_EQ(model->selectedSourceHost(), QStringLiteral("other.net"));
    // The tool stays selected while a host is chosen. It is the chosen host that makes
    // showsDownloadedFrom turn false, so the results take the place of the cards.
    EXPECT_EQ(model->selectedTool(), SidebarTool::downloadedFrom);
    EXPECT_FALSE(model->showsDownloadedFrom());
}

TEST_F(DownloadedFromViewTest, CardsAreBetweenTheMinimumAndMaximumWidthAndLongHostsWrapInTwoLines)
{
    // A narrow pane: one column, the card at most 280 wide and centred in it.
    const AdaptiveGridLayout::Columns narrow = AdaptiveGridLayout::columns(350, 200, 280, 14);
    // Two columns would need 2 * 200 + 14 = 414, more than the 350 available. The single column
    // could be 350 wide, but the maximum holds the item at 280.
    EXPECT_EQ(narrow.count, 1);
    EXPECT_DOUBLE_EQ(narrow.itemWidth, 280);
    // A wide pane fits as many 200-wide columns as the width allows.
    const AdaptiveGridLayout::Columns wide = AdaptiveGridLayout::columns(1000, 200, 280, 14);
    // Four columns need 4 * 200 + 3 * 14 = 842, and five would need 1,056. The 958 pixels left
    // after three gaps are shared by four, which gives 239.5, below the maximum.
    EXPECT_EQ(wide.count, 4);
    EXPECT_DOUBLE_EQ(wide.itemWidth, 239.5);

    // The host contains no spaces, so the label has to break inside the name to use its second
    // line.
    const QString host = QStringLiteral("a-very-long-subdomain-name.of-a-content-delivery-network.example-"
                                        "downloads.com.long-enough-to-wrap-twice.example");
    addRoot(QStringLiteral("/home/me/Downloads"), {download(QStringLiteral("x.bin"), 10, host)});
    reload();
    DownloadedFromView page(model->dashboard(), *model);
    showPage(page, {400, 400});
    saveArtifact(page, QStringLiteral("downloaded-from-narrow"));
    const QList<DownloadSourceCard *> shown = cards(page);
    ASSERT_EQ(shown.size(), 1);
    // The limits from the arithmetic above must also hold for a real card in a page 400 pixels
    // wide.
    EXPECT_LE(shown[0]->width(), 280);
    EXPECT_GE(shown[0]->width(), 200);
    auto *hostLabel = shown[0]->findChild<LineLimitedLabel *>(QStringLiteral("downloadSourceHost"));
    // shownLines depends on the label's laid-out width, so it is read after showPage. Two lines
    // with an ellipsis at the end show that the host was cut, not given a third line.
    EXPECT_EQ(hostLabel->shownLines().size(), 2);
    EXPECT_TRUE(hostLabel->shownLines().last().endsWith(QChar(0x2026)));
}

} // namespace
