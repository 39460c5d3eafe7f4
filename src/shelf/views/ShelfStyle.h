#pragma once

#include <QColor>
#include <QPalette>
#include <QSize>

// The measures and colours the faces of a shelf share: the card's corner radius, the size of
// the compact pile, and the secondary text of the panels' dark palette (Surface::darkPanel).
namespace ShelfStyle {

inline constexpr int corner = 16;
inline constexpr QSize stackSize{150, 118};

// The secondary text colour of the dark palette.
inline QColor secondaryText()
{
    return QColor(235, 235, 245, 153);
}

} // namespace ShelfStyle
