/*
 * Tests the tray icon of a pinned shelf in three layers. First the look, meaning symbol, tint,
 * count and tooltip, is derived from a store and a palette; then a look is rendered to an image
 * and its pixels are examined; last, a live item has to follow changes of its store and of the
 * application palette. The live tests also cover a store that is destroyed before its item.
 */
#include <gtest/gtest.h>

#include "shelf/model/ShelfStore.h"
#include "shelf/windows/PinnedShelfStatusItem.h"
#include "support/Artifacts.h"
#include "support/QtPrinters.h"
#include "views/design/ShelfColors.h"
#include "views/design/Surface.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>

#include <memory>

namespace {

std::unique_ptr<ShelfStore> makeShelf(const QString &name, ShelfColor color)
{
    return std::make_unique<ShelfStore>(QUuid::createUuid(), name, color, ShelfKind::regular(), true, std::nullopt);
}

// The items are "0", "1" and so on; a count of 0 gives an empty list, so adding it leaves the
// shelf empty.
QList<ShelfItem> texts(int count)
{
    QList<ShelfItem> items;
    for (int i = 0; i < count; ++i)
        items.append(ShelfItem::text(QString::number(i)));
    return items;
}

// Each channel may differ by up to 8, which allows for rounding in drawing: (250, 62, 50) passes
// for (255, 59, 48). Alpha is not compared, so callers that care must check it themselves.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}

// Whether any fully opaque pixel of the image has the colour.
bool contains(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() == 255 && near(image.pixelColor(x, y), color))
                return true;
    return false;
}

} // namespace

TEST(PinnedShelfStatusItem, TheSymbolTintCountAndTooltipFollowTheShelf)
{
    // The expected tints are taken from the same palette that is handed to lookOf, so the cases
    // hold on a light and on a dark desktop.
    const QPalette palette = QGuiApplication::palette();
    const bool dark = Surface::isDark(palette);
    struct Case
    {
        ShelfColor color;
        int items;
        const char *symbol;
        QColor tint;
    };
    // Graphite takes the palette's text colour, while the other colours use their system colour
    // for light or dark. The symbol depends only on whether there are items: one is enough for the
    // full tray.
    const Case cases[] = {
        {ShelfColor::graphite, 0, "tray", palette.color(QPalette::WindowText)},
        {ShelfColor::graphite, 2, "tray.full.fill", palette.color(QPalette::WindowText)},
        {ShelfColor::blue, 1, "tray.full.fill", ShelfColors::systemColor(ShelfColor::blue, dark)},
        {ShelfColor::yellow, 0, "tray", ShelfColors::systemColor(ShelfColor::yellow, dark)},
    };
    for (const Case &c : cases) {
        // The spaces around the name are deliberate: the tooltip must show it trimmed.
        auto shelf = makeShelf(QStringLiteral(" Inbox "), c.color);
        shelf->add(texts(c.items));
        const PinnedShelfStatusItem::Look look = PinnedShelfStatusItem::lookOf(*shelf, palette);
        EXPECT_EQ(look.symbol, c.symbol);
        EXPECT_EQ(look.tint, c.tint);
        EXPECT_EQ(look.count, c.items);
        // Tray icons take no drops on Linux: nothing invites one.
        EXPECT_EQ(look.toolTip, QString::fromUtf8("Inbox — click to show"));
    }
}

// Builds the looks by hand, so drawing is tested without a store.
TEST(PinnedShelfStatusItem, TheIconIsTintedAndCarriesTheCount)
{
    const QColor red(255, 59, 48);
    const PinnedShelfStatusItem::Look empty{QStringLiteral("tray"), red, 0, {}};
    const QImage emptyIcon = PinnedShelfStatusItem::render(empty, 32, 2.0);
    // A size of 32 at a scale of 2.0 gives 64 real pixels a side.
    EXPECT_EQ(emptyIcon.size(), QSize(64, 64));
    EXPECT_TRUE(contains(emptyIcon, red));

    const PinnedShelfStatusItem::Look one{QStringLiteral("tray.full.fill"), red, 1, {}};
    const PinnedShelfStatusItem::Look two{QStringLiteral("tray.full.fill"), red, 2, {}};
    const PinnedShelfStatusItem::Look many{QStringLiteral("tray.full.fill"), red, 120, {}};
    const QImage oneIcon = PinnedShelfStatusItem::render(one, 32, 1.0);
    // The badge's fill, left of its digit.
    EXPECT_TRUE(near(oneIcon.pixelColor(17, 23), red));
    // Only the count differs between these looks, so unequal images show that the number is really
    // drawn; 120 against 2 checks the same for a long count.
    EXPECT_NE(oneIcon, PinnedShelfStatusItem::render(two, 32, 1.0));
    EXPECT_NE(PinnedShelfStatusItem::render(many, 32, 1.0), PinnedShelfStatusItem::render(two, 32, 1.0));

    // The three looks side by side, at twice the size, for a person to look at.
    QImage strip(QSize(3 * 72, 72), QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::darkGray);
    QPainter painter(&strip);
    // Each cell is 72 wide: a 64 pixel icon with 4 pixels on both sides, so the icons start at 4,
    // 76 and 148.
    for (int i = 0; const PinnedShelfStatusItem::Look &look : {empty, one, many})
        painter.drawImage(QPoint(4 + 72 * i++, 4), PinnedShelfStatusItem::render(look, 32, 2.0));
    // Painting has to end before the image is turned into a pixmap.
    painter.end();
    // The label is there because saveArtifact is given a widget, not an image.
    QLabel label;
    label.setPixmap(QPixmap::fromImage(strip));
    label.resize(strip.size());
    saveArtifact(label, QStringLiteral("pinned-tray-icons"));
}

// Changes the store step by step and reads the item after each change, with no events run in
// between, so the updates must arrive directly.
TEST(PinnedShelfStatusItem, RedrawnWhenTheShelfChangesAndQuietOnceItIsGone)
{
    auto shelf = makeShelf(QStringLiteral("Inbox"), ShelfColor::graphite);
    int clicks = 0;
    // The item gets a plain pointer and does not own the shelf, which is why the test can destroy
    // the shelf first.
    PinnedShelfStatusItem item(shelf.get(), [&] { ++clicks; });
    EXPECT_EQ(item.look().symbol, "tray");
    EXPECT_FALSE(item.icon().isNull());
    const QImage before = item.icon().pixmap(32).toImage();

    shelf->add(texts(3));
    EXPECT_EQ(item.look().symbol, "tray.full.fill");
    EXPECT_EQ(item.look().count, 3);
    shelf->setColor(ShelfColor::green);
    EXPECT_EQ(item.look().tint,
              ShelfColors::systemColor(ShelfColor::green, Surface::isDark(QGuiApplication::palette())));
    EXPECT_NE(item.icon().pixmap(32).toImage(), before);
    shelf->setName(QStringLiteral("Desk"));
    EXPECT_TRUE(item.look().toolTip.startsWith("Desk — "));

    item.click();
    item.click();
    EXPECT_EQ(clicks, 2);

    // Kept to show that the item holds on to its last look once the shelf is gone, while clicks no
    // longer reach the callback.
    const PinnedShelfStatusItem::Look last = item.look();
    shelf.reset();
    item.click();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(item.look(), last);
    item.remove();
    EXPECT_FALSE(item.isShown());
}

// Uses a graphite shelf because its tint comes from the palette's text colour; a blue one would
// not show the change.
TEST(PinnedShelfStatusItem, ANewPaletteDrawsItAgain)
{
    const QPalette original = QGuiApplication::palette();
    auto shelf = makeShelf(QStringLiteral("Inbox"), ShelfColor::graphite);
    PinnedShelfStatusItem item(shelf.get(), {});
    QPalette changed = original;
    changed.setColor(QPalette::WindowText, QColor(10, 200, 30));
    QGuiApplication::setPalette(changed);
    EXPECT_EQ(item.look().tint, QColor(10, 200, 30));
    // The palette belongs to the whole application, so it is put back for the tests that follow.
    // This also checks a second change.
    QGuiApplication::setPalette(original);
    EXPECT_EQ(item.look().tint, original.color(QPalette::WindowText));
}
