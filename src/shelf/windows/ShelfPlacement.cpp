/*
 * Computes panel rectangles from plain numbers, with no access to windows or screens of its own. A
 * new panel's position is chosen in two stages: a wanted place from the point, the edge or the top
 * right corner, then a clamp into the visible frame. Resizing works from the old rectangle and
 * keeps the corner that should appear fixed. Since y grows upwards, a rectangle's y is its bottom
 * edge on screen.
 */
#include "shelf/windows/ShelfPlacement.h"

#include <algorithm>
#include <cmath>

namespace ShelfPlacement {

namespace {

// Left and bottom edges inclusive, right and top exclusive in x and inclusive in y, as a
// y-up pointer position is tested against a screen.
bool holds(const QRectF &rect, const QPointF &point)
{
    // For a screen spanning 0 to 1920 and 0 to 1080, the point (0, 1080) is inside, while (1920,
    // 1080) and (0, 0) are not. A border shared by two screens thus belongs to one of them.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() > rect.top()
           && point.y() <= rect.bottom();
}

// QRectF's top() is the y-up minimum and bottom() the maximum.
qreal minX(const QRectF &r) { return r.left(); }
qreal maxX(const QRectF &r) { return r.left() + r.width(); }
qreal minY(const QRectF &r) { return r.top(); }
qreal maxY(const QRectF &r) { return r.top() + r.height(); }

} // namespace

QRectF frame(const QSizeF &size, std::optional<QPointF> point, std::optional<ShelfEdge> edge,
             const QList<ScreenFrame> &screens, const QList<QRectF> &visiblePanelFrames, const QPointF &mouse)
{
    const qreal w = size.width();
    const qreal h = size.height();
    const QPointF p = point.value_or(mouse);
    // Stands in when there are no screens: a frame of the panel's own size at the origin, so the
    // steps below still have bounds to work with.
    QRectF vf(0, 0, w, h);
    if (!screens.isEmpty()) {
        const auto found = std::find_if(screens.begin(), screens.end(),
                                        [&p](const ScreenFrame &screen) { return holds(screen.frame, p); });
        vf = (found != screens.end() ? *found : screens.first()).visibleFrame;
    }

    qreal x = 0;
    qreal y = 0;
    if (point && edge) {
        x = *edge == ShelfEdge::right ? maxX(vf) - w : minX(vf);
        y = p.y() - h / 2;
    } else if (point) {
        // The panel goes right of the pointer, centred on it vertically: for a 200 by 232 panel,
        // (500, 400) gives x 524 and y 284.
        x = p.x() + kPointerOffset;
        y = p.y() - h / 2;
    } else {
        x = maxX(vf) - w - kCornerInset;
        y = maxY(vf) - h - kCornerInset;
        const auto overlaps = [&](qreal candidateX) {
            const QRectF inset = QRectF(candidateX, y, w, h).adjusted(kOverlapInset, kOverlapInset, -kOverlapInset,
                                                                      -kOverlapInset);
            return std::any_of(visiblePanelFrames.begin(), visiblePanelFrames.end(),
                               [&inset](const QRectF &other) { return other.intersects(inset); });
        };
        // Each step goes left by the width plus the gap, so 1696 becomes 1484 for a width of 200.
        // When the next step would pass the left edge, the last place is kept even if it overlaps.
        while (overlaps(x)) {
            const qreal next = x - w - kCascadeGap;
            if (next < minX(vf))
                break;
            x = next;
        }
    }

    // Maximum before minimum: a panel larger than the visible frame keeps to its right or top.
    const qreal m = edge ? 0 : kMargin;
    // With an edge, m is 0 and the panel may touch the screen's side. Otherwise a panel 200 wide
    // in a frame from 0 to 1920 is held between 8 and 1712. The vertical margin applies in both
    // cases.
    x = std::min(std::max(x, minX(vf) + m), maxX(vf) - w - m);
    y = std::min(std::max(y, minY(vf) + kMargin), maxY(vf) - h - kMargin);
    return {x, y, w, h};
}

QRectF expandedFrame(const QRectF &old, const QSizeF &newSize, std::optional<QRectF> screenVisibleFrame)
{
    const qreal w = newSize.width();
    const qreal h = newSize.height();
    // A panel from 1720 to 1920 in a frame ending at 1920 grows to a width of 340 by moving x to
    // 1580.
    qreal x = screenVisibleFrame && std::abs(maxX(old) - maxX(*screenVisibleFrame)) < kRightEdgeSnap
                  ? maxX(old) - w
                  : minX(old);
    // Keeps the top edge: y 784 with height 232 has its top at 1016, so a height of 460 needs y
    // 556.
    qreal y = minY(old) + (old.height() - h);
    if (screenVisibleFrame) {
        const QRectF &vf = *screenVisibleFrame;
        x = std::min(std::max(x, minX(vf)), maxX(vf) - w);
        // Lifting the bottom to its margin also lifts the top, which has no limit here.
        y = std::max(y, minY(vf) + kMargin);
    }
    return {x, y, w, h};
}

} // namespace ShelfPlacement
