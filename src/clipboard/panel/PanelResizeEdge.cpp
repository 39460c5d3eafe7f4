/*
 * Places one resize handle, picks its cursor and passes a left press to the callback together with
 * the handle's edges. The geometry and the cursor depend on the arguments alone, so the owner can
 * lay the handles out again whenever its size changes.
 */
#include "clipboard/panel/PanelResizeEdge.h"

#include <QMouseEvent>

PanelResizeEdge::PanelResizeEdge(Qt::Edges edges, std::function<void(Qt::Edges)> startResize, QWidget *parent)
    : QWidget(parent), m_edges(edges), m_startResize(std::move(startResize))
{
    setObjectName(QStringLiteral("resizeEdge"));
    setCursor(cursorFor(edges));
}

QRect PanelResizeEdge::area(Qt::Edges edges, const QSize &size)
{
    const bool left = edges.testFlag(Qt::LeftEdge);
    const bool right = edges.testFlag(Qt::RightEdge);
    const bool top = edges.testFlag(Qt::TopEdge);
    const bool bottom = edges.testFlag(Qt::BottomEdge);
    const bool corner = (left || right) && (top || bottom);
    const int width = size.width();
    const int height = size.height();
    // In a window of 820 by 520 the bottom right square starts at 804, 504.
    if (corner)
        return {left ? 0 : width - cornerReach, top ? 0 : height - cornerReach, cornerReach, cornerReach};
    // An edge runs between the two corners at its ends.
    if (left || right)
        return {left ? 0 : width - edgeDepth, cornerReach, edgeDepth, std::max(0, height - 2 * cornerReach)};
    // At 820 by 520 the bottom strip starts at 16, 514 and is 820 - 32 = 788 wide; a window
    // narrower than two corners gets width 0, not a negative one.
    return {cornerReach, top ? 0 : height - edgeDepth, std::max(0, width - 2 * cornerReach), edgeDepth};
}

Qt::CursorShape PanelResizeEdge::cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges.testAnyFlags(Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges.testAnyFlags(Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

void PanelResizeEdge::mousePressEvent(QMouseEvent *event)
{
    // The base class ignores the press, so other buttons go on to the parent widget.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (m_startResize)
        m_startResize(m_edges);
}
