/*
 * Fades a round symbol button in and out and runs its action on a click. setShown drives
 * everything: it switches mouse transparency at once, while the animation moves m_opacity, which
 * the painting reads. The hover state only changes the disc's darkness.
 */
#include "shelf/views/HoverButton.h"

#include "views/common/ClockAnimation.h"
#include "views/design/Symbol.h"

#include <QEnterEvent>
#include <QPainter>

#include <algorithm>

HoverButton::HoverButton(Clock &clock, const QString &symbol, const QString &label, std::function<void()> action,
                         QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol), m_fade(new ClockAnimation(clock, this))
{
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    // Hidden, it lets clicks through to the tile under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The mouse attribute stops only pointer input; a click made in code or by an assistive tool
    // still arrives here, so m_shown is tested again.
    connect(this, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
        if (m_shown && action)
            action();
    });
}

void HoverButton::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // Cleared here rather than left to a later leave event, so the next showing starts with the
    // lighter disc.
    if (!shown)
        m_hovering = false;
    // A fade turned back half-way goes on from where it is.
    const qreal from = m_opacity;
    // Hidden at opacity 0.4, the fade runs from 0.4 to 0 and passes 0.2 at progress 0.5; it still
    // takes the full duration.
    const qreal to = shown ? 1.0 : 0.0;
    m_fade->start(MotionCurve::easeOut(std::chrono::milliseconds(fadeMilliseconds)), [this, from, to](qreal progress) {
        m_opacity = std::clamp(from + (to - from) * progress, 0.0, 1.0);
        update();
    });
}

QSize HoverButton::sizeHint() const
{
    return QSize(diameter + 2 * margin, diameter + 2 * margin);
}

void HoverButton::paintEvent(QPaintEvent *)
{
    if (m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor disc(Qt::black);
    disc.setAlphaF(float(discOpacity()));
    painter.setBrush(disc);
    const QRect circle(margin, margin, diameter, diameter);
    painter.drawEllipse(circle);
    constexpr int side = 10;
    // The circle spans 3 to 22 and QRect's integer centre is 12, so the symbol starts at 12 - 5 +
    // 1 = 8 and ends at 17, five pixels from either edge.
    painter.drawPixmap(circle.center().x() - side / 2 + 1, circle.center().y() - side / 2 + 1,
                       Symbol::pixmap(m_symbol, side, Qt::white));
}

void HoverButton::enterEvent(QEnterEvent *event)
{
    m_hovering = m_shown;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}
