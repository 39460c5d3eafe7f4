/*
 * Paints a faint ring with a brighter arc over it, whose position comes from an endlessly looping
 * animation. Each animation value is stored as the angle and requests a repaint. The show and hide
 * events start and stop the animation, so a hidden indicator causes no repaints.
 */
#include "views/common/BusyIndicator.h"

#include <QPainter>
#include <QVariantAnimation>

BusyIndicator::BusyIndicator(QWidget *parent, int side) : QWidget(parent), m_side(side)
{
    setObjectName(QStringLiteral("busyIndicator"));
    setAccessibleName(QStringLiteral("In progress"));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(900);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toReal();
        update();
    });
}

QSize BusyIndicator::sizeHint() const
{
    return {m_side, m_side};
}

bool BusyIndicator::isSpinning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An eighth of the side, but at least 1.5: a side of 16 gives 2, a side of 8 gives 1.5 rather
    // than 1.
    const qreal pen = qMax(1.5, m_side / 8.0);
    // A stroke lies half outside its outline, so the inset keeps it from being cut off at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor track = palette().color(QPalette::PlaceholderText);
    track.setAlphaF(0.25);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(box);
    // At angle 0 the arc starts at 90 degrees, the top, and spans 100 degrees clockwise; at angle
    // 90 it starts at 0, the right.
    painter.setPen(QPen(palette().color(QPalette::PlaceholderText), pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, anticlockwise; turn clockwise.
    painter.drawArc(box, int((90 - m_angle) * 16), -100 * 16);
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    m_turn->start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}
