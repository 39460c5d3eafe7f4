/*
 * Turns one progress number into a look and paints content with it. The static functions form a
 * chain, from frame to transform to paint, that an item view can call by itself. For a widget,
 * apply installs an effect object, whose animation feeds setProgress; each change schedules a
 * repaint, and draw runs the same chain on a picture of the widget. The state of a drop lives in
 * its effect, while the desktop's motion setting is kept once for all callers.
 */
#include "views/library/TrashDropEffect.h"

#include "library/actions/TrashFeedback.h"
#include "platform/desktop/DesktopSettings.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

TrashDropEffect::Frame TrashDropEffect::frame(qreal progress, bool reduceMotion)
{
    const qreal t = std::clamp<qreal>(progress, 0, 1);
    Frame result;
    result.opacity = 1 - t;
    if (!reduceMotion) {
        // Each value runs straight from rest to gone: at 0.5 the scale is 0.625, the rotation -4,
        // the offset 18 and the opacity 0.5.
        result.scale = 1 + (trashedScale - 1) * t;
        result.rotation = trashedRotation * t;
        result.offsetY = trashedOffsetY * t;
    }
    return result;
}

QTransform TrashDropEffect::transform(const QRectF &bounds, const Frame &frame)
{
    const QPointF anchor(bounds.center().x(), bounds.bottom());
    QTransform result;
    // The last call acts on a point first: the anchor goes to the origin, then come scale, turn
    // and the way back with the drop. For bounds of 100 by 100 at (0, 0), a full drop takes the
    // anchor from (50, 100) to (50, 136).
    result.translate(anchor.x(), anchor.y() + frame.offsetY);
    result.rotate(frame.rotation);
    result.scale(frame.scale, frame.scale);
    result.translate(-anchor.x(), -anchor.y());
    return result;
}

void TrashDropEffect::paint(QPainter &painter, const QRectF &bounds, const Frame &frame,
                            const std::function<void(QPainter &)> &content)
{
    if (frame.opacity <= 0)
        return;
    painter.save();
    // Opacity and transform are combined with what the painter already has, so bounds are in the
    // caller's current coordinates.
    painter.setOpacity(painter.opacity() * frame.opacity);
    painter.setTransform(transform(bounds, frame), true);
    if (frame.scale != 1 || frame.rotation != 0)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    content(painter);
    painter.restore();
}

std::chrono::milliseconds TrashDropEffect::duration(bool reduceMotion)
{
    return reduceMotion ? reducedDuration : std::chrono::milliseconds(TrashFeedback::dropDuration);
}

QEasingCurve TrashDropEffect::easing(bool reduceMotion)
{
    return reduceMotion ? QEasingCurve(QEasingCurve::OutCubic) : QEasingCurve(QEasingCurve::InCubic);
}

bool TrashDropEffect::desktopReduceMotion()
{
    // Read once per application and again only when the desktop says it changed: reading asks
    // GSettings and parses kdeglobals, and views apply the effect to every card they update.
    static std::optional<bool> kept;
    static QPointer<QCoreApplication> followed;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return DesktopSettings::reduceMotion();
    // The QPointer turns null when its application is destroyed, so a later application gets its
    // own reading and subscription.
    if (!kept || followed != app) {
        followed = app;
        kept = DesktopSettings::reduceMotion();
        DesktopSettings::onReduceMotionChanged(app, [] { kept = DesktopSettings::reduceMotion(); });
    }
    return *kept;
}

void TrashDropEffect::apply(QWidget *widget, bool isTrashing)
{
    apply(widget, isTrashing, desktopReduceMotion());
}

void TrashDropEffect::apply(QWidget *widget, bool isTrashing, bool reduceMotion)
{
    if (!widget)
        return;
    auto *effect = qobject_cast<TrashDropEffect *>(widget->graphicsEffect());
    if (!effect) {
        // Bringing back a widget that was never trashed needs no effect.
        if (!isTrashing)
            return;
        effect = new TrashDropEffect(reduceMotion);
        widget->setGraphicsEffect(effect);
    }
    widget->setAttribute(Qt::WA_TransparentForMouseEvents, isTrashing);
    effect->animateTo(isTrashing);
}

TrashDropEffect::TrashDropEffect(bool reduceMotion, QObject *parent)
    : QGraphicsEffect(parent), m_reduceMotion(reduceMotion)
{
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toReal()); });
}

void TrashDropEffect::setProgress(qreal progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    // boundingRectFor depends on the progress, so Qt has to be told before the repaint or it would
    // clip to the old area.
    updateBoundingRect();
    update();
}

void TrashDropEffect::animateTo(bool trashing)
{
    // Asking again for the same direction must not restart a running drop.
    if (trashing == m_trashing)
        return;
    m_trashing = trashing;
    m_animation->stop();
    m_animation->setDuration(int(duration(m_reduceMotion).count()));
    m_animation->setEasingCurve(easing(m_reduceMotion));
    // The curve runs over the progress still to go, from where the item is now.
    m_animation->setStartValue(m_progress);
    // Reversed at 0.4, the progress goes from 0.4 to 0 over the full duration.
    m_animation->setEndValue(trashing ? 1.0 : 0.0);
    m_animation->start();
}

QRectF TrashDropEffect::boundingRectFor(const QRectF &rect) const
{
    if (m_progress <= 0)
        return rect;
    // Turning a rectangle that is still large can reach past its corners; the drop then
    // carries it below its bottom edge.
    const qreal margin = 0.1 * std::max(rect.width(), rect.height());
    // A 200 by 100 card gets 20 pixels at the top and sides and 56 below.
    return rect.adjusted(-margin, -margin, margin, margin + trashedOffsetY);
}

void TrashDropEffect::draw(QPainter *painter)
{
    const Frame current = frame(m_progress, m_reduceMotion);
    // At rest the source is drawn directly, without going through a pixmap.
    if (current == Frame{}) {
        drawSource(painter);
        return;
    }
    if (current.opacity <= 0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
    paint(*painter, bounds, current, [&](QPainter &p) { p.drawPixmap(offset, pixmap); });
}
