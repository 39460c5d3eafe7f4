#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

#include "domain/FileCategory.h"
#include "domain/SidebarTool.h"
#include "views/design/Symbol.h"

namespace {

// Every symbol name the windows use: sidebar and categories, tool pages and clean-up cards,
// menus and buttons of the library window and dashboard, shelf panels, tray items and
// instant actions, recipe steps, clipboard kinds and detections, clip actions and settings
// tabs. A name missing from the table, or an icon theme or SVG plugin missing from the
// system, fails here.
const char *const kUsedNames[] = {
    "app",
    "arrow.down.circle",
    "arrow.down.right.and.arrow.up.left",
    "arrow.right",
    "arrow.triangle.2.circlepath",
    "bolt",
    "camera",
    "camera.viewfinder",
    "checkmark",
    "checkmark.circle",
    "checkmark.circle.fill",
    "chevron.down",
    "chevron.left.forwardslash.chevron.right",
    "chevron.right",
    "chevron.up.chevron.down",
    "circle",
    "clock",
    "clock.arrow.circlepath",
    "doc",
    "doc.on.clipboard",
    "doc.on.doc",
    "doc.on.doc.fill",
    "doc.text",
    "doc.zipper",
    "ellipsis",
    "envelope",
    "envelope.fill",
    "exclamationmark.triangle.fill",
    "externaldrive",
    "eye",
    "eye.slash",
    "film",
    "folder",
    "folder.badge.plus",
    "folder.fill",
    "gearshape",
    "globe",
    "hand.draw",
    "house",
    "icloud",
    "info.circle",
    "internaldrive",
    "key",
    "line.3.horizontal.decrease.circle",
    "link",
    "list.bullet",
    "magnifyingglass",
    "minus.circle",
    "minus.circle.fill",
    "paintbrush",
    "paintpalette",
    "pause.circle.fill",
    "pencil",
    "phone",
    "photo",
    "photo.on.rectangle.angled",
    "pin",
    "pin.fill",
    "pin.slash",
    "play.circle.fill",
    "plus",
    "plus.rectangle.on.rectangle",
    "safari",
    "shippingbox",
    "sidebar.trailing",
    "sparkles",
    "square.and.arrow.up",
    "square.grid.2x2",
    "square.stack.3d.up.fill",
    "terminal",
    "text.alignleft",
    "text.append",
    "text.viewfinder",
    "textformat",
    "trash",
    "trash.fill",
    "tray",
    "tray.and.arrow.down",
    "tray.and.arrow.down.fill",
    "tray.full",
    "tray.full.fill",
    "wand.and.stars",
    "waveform",
    "xmark",
    "xmark.circle.fill",
};

// Whether the pixmap has a pixel of `colour` (ignoring alpha) that is at least half opaque.
bool hasOpaquePixelOf(const QPixmap &pixmap, const QColor &colour)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() >= 128 && pixel.red() == colour.red() && pixel.green() == colour.green()
                && pixel.blue() == colour.blue())
                return true;
        }
    }
    return false;
}

} // namespace

TEST(SymbolTest, EveryUsedNameHasADrawableIcon)
{
    const QStringList table = Symbol::names();
    for (const char *name : kUsedNames) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(table.contains(QString::fromLatin1(name)));
        EXPECT_TRUE(Symbol::hasIcon(QString::fromLatin1(name)));
        EXPECT_FALSE(Symbol::icon(QString::fromLatin1(name)).isNull());
    }
}

TEST(SymbolTest, EnumerationSymbolsAreInTheTable)
{
    for (const FileCategory category : allCases<FileCategory>())
        EXPECT_TRUE(Symbol::hasIcon(symbol(category))) << symbol(category).toStdString();
    for (const SidebarTool tool : allCases<SidebarTool>())
        EXPECT_TRUE(Symbol::hasIcon(symbol(tool))) << symbol(tool).toStdString();
}

// A themed icon and a bundled one, each drawn in a colour: the shape keeps the tint exactly.
TEST(SymbolTest, PixmapsAreDrawnInTheTint)
{
    const QColor tint(10, 132, 255);
    for (const char *name : {"house", "tray.full.fill"}) {
        SCOPED_TRACE(name);
        const QPixmap pixmap = Symbol::pixmap(QString::fromLatin1(name), 16, tint);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(16, 16));
        EXPECT_TRUE(hasOpaquePixelOf(pixmap, tint));
        EXPECT_FALSE(hasOpaquePixelOf(pixmap, QColor(0x2e, 0x34, 0x36)));
    }
}

// Copy Path's symbol is a chain link of our own: the theme's link reads as two lines merging.
TEST(SymbolTest, TheLinkIsTheBundledChainLink)
{
    const QImage drawn = Symbol::icon(QStringLiteral("link")).pixmap(32).toImage();
    const QImage bundled = QIcon(QStringLiteral(":/symbols/link.svg")).pixmap(32).toImage();
    ASSERT_FALSE(bundled.isNull());
    EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32), bundled.convertToFormat(QImage::Format_ARGB32));
}

TEST(SymbolTest, AnUnknownNameDrawsAQuestionMark)
{
    EXPECT_FALSE(Symbol::hasIcon(QStringLiteral("no.such.symbol")));
    EXPECT_FALSE(Symbol::names().contains(QStringLiteral("no.such.symbol")));
    const QIcon icon = Symbol::icon(QStringLiteral("no.such.symbol"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(16).isNull());
}

// A tinted symbol is drawn once per name, size and colour: asked again it is the same picture;
// another colour or size is drawn anew, in that colour.
TEST(SymbolTest, TintedPixmapsAreKeptPerNameSizeAndColour)
{
    const QColor blue(10, 132, 255), red(255, 59, 48);
    const QPixmap first = Symbol::pixmap(QStringLiteral("folder"), 16, blue);
    const QPixmap again = Symbol::pixmap(QStringLiteral("folder"), 16, blue);
    EXPECT_EQ(again.cacheKey(), first.cacheKey());
    EXPECT_EQ(again.toImage(), first.toImage());

    const QPixmap recoloured = Symbol::pixmap(QStringLiteral("folder"), 16, red);
    EXPECT_NE(recoloured.cacheKey(), first.cacheKey());
    EXPECT_TRUE(hasOpaquePixelOf(recoloured, red));
    EXPECT_FALSE(hasOpaquePixelOf(recoloured, blue));
    // The same colour with another alpha is another tint.
    const QPixmap faint = Symbol::pixmap(QStringLiteral("folder"), 16, QColor(10, 132, 255, 100));
    EXPECT_NE(faint.toImage(), first.toImage());

    const QPixmap larger = Symbol::pixmap(QStringLiteral("folder"), 24, blue);
    EXPECT_EQ(larger.deviceIndependentSize().toSize(), QSize(24, 24));
    EXPECT_TRUE(hasOpaquePixelOf(larger, blue));
    EXPECT_NE(Symbol::pixmap(QStringLiteral("house"), 16, blue).toImage(), first.toImage());
}
