/*
 * Paints a round mark straight onto the caller's painter and keeps nothing between calls. paint()
 * gets its rectangle from markRect(), whose side comes from diameter(), so the mark follows the
 * font size and other code can ask for the same place.
 */
#include "views/common/SelectionCheck.h"

#include "views/design/TextStyle.h"
#include "views/common/FloatingCapsule.h"

#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>

int SelectionCheck::diameter()
{
    // QFontInfo gives the pixel size of the font really in use, even for a font set in points,
    // where QFont itself reports -1.
    return std::max(16, QFontInfo(TextStyles::font(TextStyle::title3, QFont::DemiBold)).pixelSize());
}

QRectF SelectionCheck::markRect(const QRectF &bounds)
{
    const qreal side = diameter();
    return QRectF(bounds.left() + inset, bounds.top() + inset, side, side);
}

void SelectionCheck::paint(QPainter &painter, const QRectF &bounds, bool shown, bool isOn, const QPalette &palette,
                           qreal appearance)
{
    if (!shown || appearance <= 0)
        return;
    const qreal grown = std::min<qreal>(appearance, 1.0);
    const QRectF full = markRect(bounds);
    const QPointF centre = full.center();
    // At appearance 0.5 the factor is 0.55, so a 16 pixel mark has a radius of 4.4 instead of 8.
    const qreal radius = full.width() / 2 * (0.1 + 0.9 * grown);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied, so an opacity the caller has already set still counts.
    painter.setOpacity(painter.opacity() * grown);
    painter.setPen(Qt::NoPen);
    if (isOn) {
        painter.setBrush(palette.color(QPalette::Highlight));
        painter.drawEllipse(centre, radius, radius);
        QPainterPath tick;
        tick.moveTo(centre + QPointF(-0.42, 0.02) * radius);
        tick.lineTo(centre + QPointF(-0.12, 0.32) * radius);
        tick.lineTo(centre + QPointF(0.44, -0.30) * radius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, std::max(1.5, radius * 0.22), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
    } else {
        // The translucent disc sits 2 pixels inside the ring.
        painter.setBrush(FloatingCapsule::materialColor(palette));
        painter.drawEllipse(centre, radius - 2, radius - 2);
        const qreal stroke = std::max(1.5, radius * 0.12);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette.color(QPalette::PlaceholderText), stroke));
        // A pen straddles its path, so half the stroke is taken off to keep the ring's outer edge
        // at the radius.
        painter.drawEllipse(centre, radius - stroke / 2, radius - stroke / 2);
    }
    painter.restore();
}
