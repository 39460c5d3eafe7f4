#pragma once

#include "platform/x11/ScreenCoordinates.h"
#include "shelf/triggers/ShelfEdge.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where a shelf panel goes: pure rules in y-up points (origin at the bottom left of the primary
// screen), so they are tested with plain numbers; the controller converts at the boundary.
namespace ShelfPlacement {

// Gap between panels lined up leftwards, inset of the overlap test, and margins.
constexpr qreal kCascadeGap = 12;
constexpr qreal kOverlapInset = 4;
constexpr qreal kPointerOffset = 24;
constexpr qreal kCornerInset = 24;
constexpr qreal kMargin = 8;
// How close (in points) a panel's right edge must be to the visible frame's for it to grow
// leftwards.
constexpr qreal kRightEdgeSnap = 2;

// The frame of a panel of `size` shown near `point` (the pointer `mouse` without one), docked
// at `edge` when given (only together with a point). Without a point it goes to the top right
// of the screen and steps leftwards by its width and a gap while it overlaps one of
// `visiblePanelFrames`, stopping before it would pass the left edge. The result is kept inside
// the visible frame of the screen that holds the point (the first screen when none does).
QRectF frame(const QSizeF &size, std::optional<QPointF> point, std::optional<ShelfEdge> edge,
             const QList<ScreenFrame> &screens, const QList<QRectF> &visiblePanelFrames, const QPointF &mouse);

// The frame of a panel at `old` resized to `newSize`: its top edge stays, and its right edge
// when that lies at the visible frame's right edge, else its left edge; kept inside the visible
// frame horizontally and above its bottom margin. No clamping without a screen.
QRectF expandedFrame(const QRectF &old, const QSizeF &newSize, std::optional<QRectF> screenVisibleFrame);

} // namespace ShelfPlacement
