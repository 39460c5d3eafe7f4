#pragma once

#include <QFont>

// The text styles of every window, sized relative to the desktop's own font so that they
// follow the user's font settings: body is the application font, the others are larger or
// smaller steps of it.
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};

namespace TextStyles {

// The font of a style, from the application font.
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);

// The system font at a size given in the design's points (13 is the body size), scaled to
// the application font, with the given weight.
QFont systemFont(qreal points, QFont::Weight weight = QFont::Normal);

// The design's point size of a style (13 for body).
qreal designPoints(TextStyle style);

} // namespace TextStyles
