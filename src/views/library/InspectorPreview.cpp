/*
 * Paints a picture in a rounded box, or an icon when no picture is stored. The setters store a
 * value and schedule a repaint; paintEvent() then combines the stored values and asks imageRect()
 * where the picture goes.
 */
#include "views/library/InspectorPreview.h"

#include "views/design/Radius.h"
#include "views/design/Surface.h"

#include <QPainter>
#include <QPainterPath>

InspectorPreview::InspectorPreview(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("inspectorPreview"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void InspectorPreview::setImage(const std::optional<QImage> &image)
{
    m_image = image && !image->isNull() ? image : std::nullopt;
    update();
}

void InspectorPreview::setVisual(bool visual)
{
    m_visual = visual;
    update();
}

void InspectorPreview::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

QRectF InspectorPreview::imageRect(const QSizeF &imageSize, const QRectF &box, bool visual)
{
    if (imageSize.isEmpty())
        return {};
    const QRectF area = visual ? box : box.adjusted(kFitInset, kFitInset, -kFitInset, -kFitInset);
    // A 1000 by 500 image in a 300 by 180 box covers it at 360 by 180, starting at x -30. Fitted,
    // the area is 276 by 156, so it becomes 276 by 138, starting at y 21.
    const QSizeF scaled = imageSize.scaled(area.size(), visual ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    return {area.center().x() - scaled.width() / 2, area.center().y() - scaled.height() / 2, scaled.width(),
            scaled.height()};
}

void InspectorPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    QPainterPath shape;
    shape.addRoundedRect(box, Radius::medium, Radius::medium);
    painter.fillPath(shape, Surface::elevated(palette()));

    painter.save();
    // Cuts off the overhang of a covering picture and rounds its corners; the later restore leaves
    // the border unclipped.
    painter.setClipPath(shape);
    if (m_image) {
        const qreal ratio = m_image->devicePixelRatio() > 0 ? m_image->devicePixelRatio() : 1.0;
        painter.drawImage(imageRect(QSizeF(m_image->size()) / ratio, box, m_visual), *m_image);
    } else if (!m_icon.isNull()) {
        const QRect iconBox(int(box.center().x() - kIconSide / 2.0), int(box.center().y() - kIconSide / 2.0), kIconSide,
                            kIconSide);
        m_icon.paint(&painter, iconBox);
    }
    painter.restore();

    // The half-pixel inset keeps the 1-wide line wholly inside the widget, and the radius shrinks
    // with it to follow the fill's curve.
    painter.setPen(QPen(Surface::withOpacity(Surface::hairline(palette()), 0.5), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Radius::medium - 0.5, Radius::medium - 0.5);
}
