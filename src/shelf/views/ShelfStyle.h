#pragma once

#include <QColor>
#include <QPalette>
#include <QSize>

// The measures and colours the faces of a shelf share: the card's corner radius, the size of
// the compact pile, and the dark palette every panel is drawn in whatever the desktop's
// appearance (the accent stays the desktop's).
namespace ShelfStyle {

inline constexpr int corner = 16;
inline constexpr QSize stackSize{150, 118};

// `base` with dark window, text and button colours; the highlight is kept.
inline QPalette darkPalette(QPalette base)
{
    const QColor text(255, 255, 255);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        base.setColor(role, text);
    base.setColor(QPalette::PlaceholderText, QColor(235, 235, 245, 153));
    base.setColor(QPalette::Window, QColor(30, 30, 32));
    base.setColor(QPalette::Base, QColor(44, 44, 46));
    base.setColor(QPalette::AlternateBase, QColor(58, 58, 60));
    base.setColor(QPalette::Button, QColor(58, 58, 60));
    base.setColor(QPalette::ToolTipBase, QColor(44, 44, 46));
    base.setColor(QPalette::ToolTipText, text);
    return base;
}

// The secondary text colour of the dark palette.
inline QColor secondaryText()
{
    return QColor(235, 235, 245, 153);
}

} // namespace ShelfStyle
