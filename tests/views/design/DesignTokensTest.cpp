/*
 * Checks the spacing, radii, colours and fonts of the design layer and the border that CardChrome
 * puts on a card. Two fixed palettes, one light and one dark, give the colour checks known input
 * whatever theme the desktop has. The token tests call functions and compare what they return; the
 * card tests attach a CardChrome to a widget, send it events or change the palette, and then read
 * its state or grabbed pixels. The last test draws the same border through both paintBorder
 * overloads and compares the images pixel by pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>

#include "views/design/CardChrome.h"
#include "views/design/Radius.h"
#include "views/design/Spacing.h"
#include "views/design/Surface.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

namespace {

// The four roles get colours that differ from one another, so a surface taken from the wrong role
// fails its check.
QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(246, 245, 244));
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    palette.setColor(QPalette::Highlight, QColor(53, 132, 228));
    return palette;
}

// Window and text swap lightness against the light palette, but Base stays lighter than Window in
// both: 48 over 36 here, 255 over 246 there.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(36, 36, 36));
    palette.setColor(QPalette::WindowText, QColor(255, 255, 255));
    palette.setColor(QPalette::Base, QColor(48, 48, 48));
    palette.setColor(QPalette::Highlight, QColor(120, 174, 237));
    return palette;
}

// Restores the application's palette after a test changes it.
class PaletteGuard
{
public:
    // The copy is taken here, so the guard has to exist before the test calls setPalette. Being a
    // destructor, the restoring also happens when a fatal assertion leaves the test early.
    PaletteGuard() : m_saved(QApplication::palette()) { }
    ~PaletteGuard() { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

} // namespace

TEST(DesignTokensTest, SpacingAndRadiusSteps)
{
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    EXPECT_EQ((std::array{Spacing::xs, Spacing::s, Spacing::m, Spacing::l, Spacing::xl, Spacing::xxl}),
              (std::array{4, 8, 12, 16, 20, 28}));
    EXPECT_EQ((std::array{Radius::small, Radius::medium, Radius::large}), (std::array{6, 8, 12}));
}

TEST(DesignTokensTest, SurfacesComeFromThePalette)
{
    for (const QPalette &palette : {lightPalette(), darkPalette()}) {
        EXPECT_EQ(Surface::content(palette), palette.color(QPalette::Window));
        EXPECT_EQ(Surface::card(palette), palette.color(QPalette::Base));
        const QColor accent = palette.color(QPalette::Highlight);
        // rgb() leaves the alpha out, so the colour is compared here and the opacity on its own
        // below.
        EXPECT_EQ(Surface::selection(palette).rgb(), accent.rgb());
        // The tolerance leaves room for alpha rounded to 8 bits: 0.14 * 255 is 35.7, and 36 / 255
        // is about 0.141.
        EXPECT_NEAR(Surface::selection(palette).alphaF(), 0.14, 0.01);
        EXPECT_EQ(Surface::selectionStrong(palette).rgb(), accent.rgb());
        EXPECT_NEAR(Surface::selectionStrong(palette).alphaF(), 0.22, 0.01);
        // The well is a thin veil of the text colour, so it darkens a light palette (black text)
        // and lightens a dark one (white text).
        EXPECT_EQ(Surface::well(palette).rgb(), palette.color(QPalette::WindowText).rgb());
        EXPECT_NEAR(Surface::well(palette).alphaF(), 0.04, 0.01);
        EXPECT_NE(Surface::elevated(palette), Surface::content(palette));
        EXPECT_LT(Surface::hairline(palette).alphaF(), 0.5);
    }
    // The page under the content is darker in light and lighter in dark.
    EXPECT_LT(Surface::elevated(lightPalette()).lightnessF(), Surface::content(lightPalette()).lightnessF());
    EXPECT_GT(Surface::elevated(darkPalette()).lightnessF(), Surface::content(darkPalette()).lightnessF());
}

TEST(DesignTokensTest, SystemColoursFollowTheAppearance)
{
    EXPECT_EQ(SystemColors::color(SystemColor::blue, lightPalette()), QColor(0, 122, 255));
    EXPECT_EQ(SystemColors::color(SystemColor::blue, darkPalette()), QColor(10, 132, 255));
    EXPECT_EQ(SystemColors::color(SystemColor::brown, false), QColor(162, 132, 94));
    EXPECT_EQ(SystemColors::color(SystemColor::teal, true), QColor(64, 200, 224));
    // The accent tint is the palette's own highlight; orange and gray below are fixed colours that
    // neither palette holds.
    EXPECT_EQ(SystemColors::tint(Tint::accent, darkPalette()), darkPalette().color(QPalette::Highlight));
    EXPECT_EQ(SystemColors::tint(Tint::orange, lightPalette()), QColor(255, 149, 0));
    EXPECT_EQ(SystemColors::tint(Tint::gray, darkPalette()), QColor(142, 142, 147));
}

TEST(DesignTokensTest, TextStylesStepAroundTheApplicationFont)
{
    // Sizes are checked against the application font because its size differs between systems. It
    // must be set in points: pointSizeF() is -1 for a font set in pixels.
    const qreal body = QApplication::font().pointSizeF();
    EXPECT_DOUBLE_EQ(TextStyles::font(TextStyle::body).pointSizeF(), body);
    EXPECT_GT(TextStyles::font(TextStyle::largeTitle).pointSizeF(), TextStyles::font(TextStyle::title).pointSizeF());
    EXPECT_GT(TextStyles::font(TextStyle::title3).pointSizeF(), body);
    EXPECT_LT(TextStyles::font(TextStyle::caption).pointSizeF(), body);
    EXPECT_EQ(TextStyles::font(TextStyle::headline).pointSizeF(), body);
    EXPECT_GT(TextStyles::font(TextStyle::headline).weight(), QFont::Normal);
    EXPECT_EQ(TextStyles::font(TextStyle::callout, QFont::Bold).weight(), QFont::Bold);
    // The argument is scaled to the body size, not taken as points: with a 10-point application
    // font, 26 gives 20 points.
    EXPECT_DOUBLE_EQ(TextStyles::systemFont(26).pointSizeF(), 2 * body);
}

TEST(CardChromeTest, BorderOpacityRule)
{
    // Both flags are needed for 0.9; the other three combinations rest at 0.45.
    EXPECT_DOUBLE_EQ(CardChrome::borderOpacityFor(false, true), 0.45);
    EXPECT_DOUBLE_EQ(CardChrome::borderOpacityFor(true, true), 0.9);
    EXPECT_DOUBLE_EQ(CardChrome::borderOpacityFor(true, false), 0.45);
    EXPECT_DOUBLE_EQ(CardChrome::borderOpacityFor(false, false), 0.45);
    EXPECT_EQ(CardChrome::kHoverFadeMilliseconds, 120);
}

TEST(CardChromeTest, HoverFadesTheBorderInAndOut)
{
    QWidget card;
    card.resize(200, 120);
    auto *chrome = new CardChrome(&card);
    card.show();
    EXPECT_TRUE(chrome->emphasizesHover());
    EXPECT_FALSE(chrome->hovering());
    EXPECT_DOUBLE_EQ(chrome->borderOpacity(), 0.45);

    // Sent by hand, the event needs no real pointer over the window. sendEvent returns after
    // delivery, so hovering() can be read at once, while the opacity still needs the event loop to
    // move.
    QEnterEvent enter(QPointF(100, 60), QPointF(100, 60), QPointF(100, 60));
    QApplication::sendEvent(&card, &enter);
    EXPECT_TRUE(chrome->hovering());
    // It fades: not at once, and to the hover value.
    EXPECT_LT(chrome->borderOpacity(), 0.9);
    // qWaitFor runs the event loop that drives the animation. The fade takes 120 ms; the limit of
    // 2000 ms leaves room for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(chrome->borderOpacity(), 0.9); }, 2000));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&card, &leave);
    EXPECT_FALSE(chrome->hovering());
    EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(chrome->borderOpacity(), 0.45); }, 2000));
}

TEST(CardChromeTest, WithoutHoverEmphasisTheBorderStaysFaint)
{
    QWidget card;
    card.resize(200, 120);
    auto *chrome = new CardChrome(&card, false);
    card.show();
    QEnterEvent enter(QPointF(100, 60), QPointF(100, 60), QPointF(100, 60));
    QApplication::sendEvent(&card, &enter);
    // The enter event did arrive, but with emphasis off it does not count as hovering.
    EXPECT_FALSE(chrome->hovering());
    EXPECT_DOUBLE_EQ(chrome->borderOpacity(), 0.45);
    // No fade under way that could move it later.
    const auto *fade = chrome->findChild<QVariantAnimation *>();
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);
}

// The card takes the pointer and shows its children only inside its rounded shape, and the
// border is drawn over a child added later without taking the child's clicks.
TEST(CardChromeTest, TheRoundedShapeClipsAndTheBorderStaysOnTop)
{
    QWidget card;
    card.resize(200, 120);
    new CardChrome(&card);
    // Added after the chrome on purpose: a new child is stacked above its older siblings, so the
    // border has to come back on top by itself.
    auto *child = new QWidget(&card);
    child->setGeometry(card.rect());
    QPalette red = child->palette();
    red.setColor(QPalette::Window, Qt::red);
    child->setPalette(red);
    // A plain child widget does not fill its background by default; without this the red would not
    // be painted.
    child->setAutoFillBackground(true);
    card.show();
    QApplication::processEvents();

    // The card's pixels run from (0, 0) to (199, 119), so these two are opposite corners, cut off
    // by the rounding. The middle of the top edge lies clear of the corners and stays inside.
    EXPECT_FALSE(card.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(card.mask().contains(QPoint(199, 119)));
    EXPECT_TRUE(card.mask().contains(QPoint(100, 60)));
    EXPECT_TRUE(card.mask().contains(QPoint(100, 0)));
    EXPECT_EQ(card.childAt(QPoint(100, 60)), child);
    // This point lies under the border, and the child must still be the one found there.
    EXPECT_EQ(card.childAt(QPoint(100, 0)), child);

    const QImage image = card.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 60), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(100, 0), QColor(Qt::red)) << "the border must be drawn over the child";
}

// Colours are read at paint time: a palette change (how a light/dark switch arrives) shows
// in the next paint without rebuilding anything.
TEST(CardChromeTest, ColoursFollowAPaletteChange)
{
    // Declared before the card, so it is destroyed after it: the old palette returns once the card
    // is gone.
    PaletteGuard guard;
    QApplication::setPalette(lightPalette());
    QWidget card;
    card.resize(200, 120);
    new CardChrome(&card);
    card.show();
    // The centre lies far from the border and shows the plain card fill, which is Base: 255 in
    // light, 48 in dark. Each call renders the card anew.
    const auto centre = [&] { return card.grab().toImage().pixelColor(100, 60); };
    EXPECT_EQ(centre(), QColor(255, 255, 255));

    QApplication::setPalette(darkPalette());
    QApplication::processEvents();
    EXPECT_EQ(centre(), QColor(48, 48, 48));
    EXPECT_EQ(Surface::card(card.palette()), QColor(48, 48, 48));
}

// The largest difference of one channel between two images of one size.
static int difference(const QImage &a, const QImage &b)
{
    // Stays 0 for equal images. Pixels (200, 120, 40) and (199, 120, 42) differ by 1, 0 and 2,
    // which counts as 2.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            largest = std::max(largest, d);
        }
    }
    return largest;
}

// The border drawn from its kept corners and edges is the border stroked anew (but for
// rounding), for every card
// shape, state, palette and whole pixel ratio; a new palette's colour is never served from the
// pictures of the old one.
TEST(CardChromeTest, KeptBorderEqualsTheStrokedOne)
{
    const auto draw = [](QSize size, qreal ratio, const QPalette &palette, qreal opacity, bool kept) {
        // The image is sized in device pixels, so 120x90 at 1.5 becomes 180x135. Setting the ratio
        // before the painter starts lets the border be drawn in logical units.
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(200, 120, 40));
        QPainter painter(&image);
        // The rectangle type picks the overload: QRect with a ratio uses the kept pictures, QRectF
        // strokes the path.
        if (kept)
            CardChrome::paintBorder(painter, QRect(QPoint(0, 0), size), palette, opacity, ratio);
        else
            CardChrome::paintBorder(painter, QRectF(QPointF(0, 0), QSizeF(size)), palette, opacity);
        return image;
    };
    const struct
    {
        QSize size;
        qreal ratio;
    } shapes[] = {{{300, 200}, 1}, {{29, 29}, 1},   {{31, 31}, 1},    {{31, 400}, 1},
                  {{900, 40}, 1},  {{300, 200}, 2}, {{120, 90}, 1.5}, {{20, 300}, 1}};
    // Light runs before dark in one process, so a picture kept under the light palette and wrongly
    // reused would show up in the dark round.
    for (const QPalette &palette : {lightPalette(), darkPalette()}) {
        // 0.6 lies between rest and hover, like a frame in the middle of a fade.
        for (const qreal opacity : {CardChrome::kRestingBorderOpacity, CardChrome::kHoverBorderOpacity, 0.6}) {
            for (const auto &shape : shapes) {
                SCOPED_TRACE(testing::Message() << shape.size.width() << "x" << shape.size.height() << "@"
                                                << shape.ratio << " opacity " << opacity);
                const QImage kept = draw(shape.size, shape.ratio, palette, opacity, true);
                const QImage stroked = draw(shape.size, shape.ratio, palette, opacity, false);
                // Blending a kept, already covered colour may round a corner pixel one step
                // apart; nothing else differs.
                EXPECT_LE(difference(kept, stroked), 1);
                // Asked again, from what was kept.
                EXPECT_EQ(draw(shape.size, shape.ratio, palette, opacity, true), kept);
            }
        }
    }
}
