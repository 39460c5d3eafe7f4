/*
 * Checks what a tile says and what it paints. The first two tests need no grid: they call the text
 * functions without a tile and paint one tile into an image of their own. The last test goes
 * through the fixture's grid and compares pixels of a selected and an unselected tile once the
 * animation clock has moved on.
 */
#include "ShelfViewFixture.h"

#include "shelf/views/ShelfItemTile.h"

#include "domain/ShownText.h"

#include <QPainter>

TEST(ShelfItemTile, SizeLine)
{
    const ShelfItem file = ShelfItem::file(QStringLiteral("/p/a.jpg"));
    // With its defaults the content has neither an estimate nor a failure, which is the waiting
    // state shown as "…".
    const auto content = [&file](std::optional<ExportEstimate> estimate, bool failed = false,
                                 std::optional<qint64> known = std::nullopt) {
        ShelfItemTile::Content c;
        c.item = file;
        c.estimate = estimate;
        c.estimateFailed = failed;
        c.knownSize = known;
        return c;
    };
    ShelfItemTile::Content link;
    link.item = ShelfItem::link(QUrl(QStringLiteral("https://example.com")));
    ShelfItemTile::Content text;
    text.item = ShelfItem::text(QStringLiteral("hello"));
    struct Case
    {
        const char *name;
        ShelfItemTile::Content content;
        QString line;
    };
    // Sizes use decimal units and are rounded: 2,400,000 bytes read "2.4 MB" and 1500 read "2 KB".
    // Equal sizes before and after show once, different ones with an arrow. A failure falls back
    // to the known size, or to an empty line without one. Links and notes show their kind though
    // they have no estimate either.
    const Case cases[] = {
        {"waiting", content(std::nullopt), QStringLiteral("…")},
        {"unchanged", content(ExportEstimate{2'400'000, 2'400'000, {}, QStringLiteral("pdf"), false}),
         QStringLiteral("2.4 MB")},
        {"smaller", content(ExportEstimate{4'000'000, 512'000, {}, QStringLiteral("jpg"), true}),
         QStringLiteral("4 MB → 512 KB")},
        {"failed with a size", content(std::nullopt, true, 1500), QStringLiteral("2 KB")},
        {"failed folder", content(std::nullopt, true), QString()},
        {"link", link, QStringLiteral("Link")},
        {"text", text, QStringLiteral("Note")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShelfItemTile::sizeLine(c.content), c.line);
    }
    // A file is told by its full path, a link by its host without the scheme.
    EXPECT_EQ(ShelfItemTile::helpText(file), QStringLiteral("/p/a.jpg"));
    EXPECT_EQ(ShelfItemTile::helpText(link.item), QStringLiteral("example.com"));
}

// A note of megabytes is painted, and told in its tool tip, from the beginning of its title.
TEST(ShelfItemTile, AHugeNoteShowsTheBeginningOfItsTitle)
{
    const QString line(3'000'000, u'w');
    const QString shown = line.left(ShownText::lineLength);
    ShelfItemTile tile;
    const auto painted = [&tile](const ShelfItem &item) {
        QImage image(120, ShelfItemTile::cellHeight(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, so without the fill two equal paintings could
        // still compare as different.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ShelfItemTile::Content content;
        content.item = item;
        tile.paint(painter, image.rect(), content, QPalette(), 1);
        return image;
    };
    EXPECT_TRUE(painted(ShelfItem::text(line)) == painted(ShelfItem::text(shown)));
    EXPECT_EQ(ShelfItemTile::helpText(ShelfItem::text(line)), shown);
}

TEST_F(ShelfViewFixture, SelectedTilesArePaintedWithTheAccent)
{
    shelf->add({ShelfItem::text(QStringLiteral("a")), ShelfItem::text(QStringLiteral("b"))});
    shelf->setSelection({item(0).id});
    // The tiles and the selection's look come to rest.
    clock.advance(std::chrono::seconds(2));
    QCoreApplication::processEvents();
    const QImage image = viewport()->grab().toImage();
    // Reads one pixel just inside the tile's left edge at half its height. The tile's viewport
    // coordinates index the grabbed image directly, which holds at a device pixel ratio of 1.
    const auto probe = [&](int row) {
        const QRect cell = grid().viewportRect(row);
        return image.pixelColor(cell.left() + 3, cell.center().y());
    };
    const QColor accent = view->palette().color(QPalette::Highlight);
    // Margins instead of exact colours leave room for blending: if the unselected tile has a blue
    // of 30, the selected one needs at least 71.
    EXPECT_GT(probe(0).blue(), probe(1).blue() + 40);
    EXPECT_GT(probe(0).blue(), accent.blue() / 3);
}
