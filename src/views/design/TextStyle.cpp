/*
 * Scales the design's point sizes to the application font. Both font() overloads end in
 * systemFont(), which reads that font on each call, so later fonts follow a changed setting.
 */
#include "views/design/TextStyle.h"

#include <QGuiApplication>

namespace {

constexpr qreal kBodyPoints = 13;

} // namespace

namespace TextStyles {

qreal designPoints(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle:
        return 26;
    case TextStyle::title:
        return 22;
    case TextStyle::title2:
        return 17;
    case TextStyle::title3:
        return 15;
    // Headline has the size of body; font() sets it apart by weight.
    case TextStyle::headline:
    case TextStyle::body:
        return 13;
    case TextStyle::callout:
        return 12;
    case TextStyle::subheadline:
        return 11;
    case TextStyle::footnote:
    case TextStyle::caption:
        return 10;
    case TextStyle::caption2:
        return 9;
    }
    return kBodyPoints;
}

QFont systemFont(qreal points, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // A font set in pixels reports -1 points, so 10 stands in.
    const qreal base = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    // With a 10 point desktop font, largeTitle becomes 10 × 26 / 13 = 20 points.
    font.setPointSizeF(base * points / kBodyPoints);
    font.setWeight(weight);
    return font;
}

QFont font(TextStyle style)
{
    return font(style, style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

QFont font(TextStyle style, QFont::Weight weight)
{
    return systemFont(designPoints(style), weight);
}

} // namespace TextStyles
