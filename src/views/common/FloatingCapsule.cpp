/*
 * Paints a rounded bar with a shadow and keeps it placed over its parent. The shadow's margins tie
 * the parts together: the layout, the painted body and the position all allow for them. An event
 * filter on the parent reports its resizes, while the widget's own events cover reparenting,
 * showing and layout changes, and all of them end in place().
 */
#include "views/common/FloatingCapsule.h"

#include "views/design/Surface.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

QPainterPath capsule(const QRectF &rect)
{
    QPainterPath path;
    const qreal radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

FloatingCapsule::FloatingCapsule(Shadow shadow, QMargins padding, QWidget *parent) : QWidget(parent), m_shadow(shadow)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Subclasses put their content into this layout.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(shadowMargins() + padding);
    layout->setSpacing(0);
    watchParent();
}

void FloatingCapsule::watchParent()
{
    if (m_watchedParent == parentWidget())
        return;
    // The filter leaves the former parent first, so that its resizes no longer move this widget.
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = parentWidget();
    if (m_watchedParent)
        m_watchedParent->installEventFilter(this);
}

void FloatingCapsule::place()
{
    QWidget *host = parentWidget();
    if (!host || isWindow())
        return;
    const QSize hint = sizeHint();
    const int width = std::min({hint.width(), maximumWidth(), host->width()});
    const int height = hint.height();
    // The shadow's room may reach into the inset, as the inset is measured to the capsule itself.
    // With a host 600 high and a bottom margin of 16, the widget ends at 596 and the capsule at
    // 580.
    const int bottom = host->height() - bottomInset + shadowMargins().bottom();
    setGeometry((host->width() - width) / 2, bottom - height, width, height);
}

bool FloatingCapsule::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
        watchParent();
        place();
        break;
    case QEvent::LayoutRequest:
    case QEvent::Show:
        place();
        break;
    default:
        break;
    }
    return result;
}

bool FloatingCapsule::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedParent && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

QMargins FloatingCapsule::shadowMargins() const
{
    // The offset shifts room from the top to the bottom: radius 12 and offset 4 give 8 above, 16
    // below and 12 at each side.
    return QMargins(m_shadow.radius, std::max(0, m_shadow.radius - m_shadow.offsetY), m_shadow.radius,
                    m_shadow.radius + m_shadow.offsetY);
}

QRect FloatingCapsule::capsuleRect() const
{
    return rect().marginsRemoved(shadowMargins());
}

QColor FloatingCapsule::materialColor(const QPalette &palette)
{
    return Surface::withOpacity(palette.color(QPalette::Window), 0.92);
}

void FloatingCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so that the one-pixel border covers whole pixels instead of straddling
    // two.
    const QRectF body = QRectF(capsuleRect()).adjusted(0.5, 0.5, -0.5, -0.5);

    // The shadow: rings of the capsule growing outwards, each fainter, standing in for a blur.
    painter.setPen(Qt::NoPen);
    // At least one step, because the alpha below divides by the count.
    const int steps = std::max(1, m_shadow.radius);
    for (int i = steps; i >= 1; --i) {
        const qreal spread = i;
        const qreal weight = 1.0 - qreal(i) / (steps + 1);
        QColor color(Qt::black);
        // Each ring is a filled capsule, so the alphas build up towards the body. With 12 steps
        // the weight runs from 1/13 at the outermost ring to 12/13 at the innermost, and squaring
        // it softens the outer edge.
        color.setAlphaF(m_shadow.opacity * weight * weight * 2.0 / steps);
        painter.setBrush(color);
        painter.drawPath(capsule(body.translated(0, m_shadow.offsetY).adjusted(-spread, -spread, spread, spread)));
    }

    painter.setBrush(materialColor(palette()));
    painter.drawPath(capsule(body));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Surface::withOpacity(Surface::hairline(palette()), 0.5), 1));
    painter.drawPath(capsule(body));
}
