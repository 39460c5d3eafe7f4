/*
 * Runs the movements of one shelf's window and passes window events on to its owner. Slides and
 * resizes share a single property animation, while opacity goes through the base class's fade.
 * Each new movement first ends the running one through stopAnimations(), which also resets the
 * opacity to 1, so callers set or read opacity around that call with care. Activation and close
 * requests leave as signals.
 */
#include "shelf/windows/ShelfPanel.h"

#include <QCloseEvent>
#include <QEasingCurve>
#include <QLayout>
#include <QPropertyAnimation>

ShelfPanel::ShelfPanel(Clock &clock, QWidget *parent)
    : FloatingPanel(clock, {.cornerRadius = cornerRadius, .showsWithoutActivating = true, .movesByBackground = true},
                    parent)
{
    setObjectName(QStringLiteral("shelfPanel"));
    setFocusPolicy(Qt::ClickFocus);
    resize(compactSize);
}

ShelfPanel::~ShelfPanel() = default;

void ShelfPanel::setContent(QWidget *content)
{
    // Without this check, setting the same widget again would delete it and then add the dead
    // pointer to the layout.
    if (m_content == content)
        return;
    delete m_content.data();
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void ShelfPanel::animate(const QByteArray &property, const QVariant &from, const QVariant &to,
                         std::chrono::milliseconds duration, int easing)
{
    // One movement at a time: two animations on the geometry would overwrite each other's frames.
    stopAnimations();
    auto *animation = new QPropertyAnimation(this, property, this);
    animation->setDuration(int(duration.count()));
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(static_cast<QEasingCurve::Type>(easing));
    m_animation = animation;
    // The animation frees itself once it ends, and the QPointer m_animation then turns null, so no
    // stale pointer is left to stop.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ShelfPanel::fadeIn(std::chrono::milliseconds duration)
{
    stopAnimations();
    // Must follow stopAnimations(), which leaves the opacity at 1.
    setWindowOpacity(0.0);
    fade(1.0, duration, QEasingCurve::InOutQuad);
}

void ShelfPanel::fadeOut(std::chrono::milliseconds duration)
{
    // Read before stopAnimations() resets it: a fade-in cut short at 0.4 then fades out from 0.4
    // instead of flashing to full opacity first.
    const qreal from = windowOpacity();
    stopAnimations();
    setWindowOpacity(from);
    fade(0.0, duration, QEasingCurve::InOutQuad);
}

void ShelfPanel::slideIn(const QRect &from, const QRect &to, std::chrono::milliseconds duration)
{
    setGeometry(from);
    setWindowOpacity(1.0);
    animate("geometry", from, to, duration, QEasingCurve::OutCubic);
}

void ShelfPanel::animateGeometry(const QRect &to)
{
    // geometry() is evaluated before animate() stops a running slide, so the resize starts from
    // the frame on screen now, not from that slide's end.
    animate("geometry", geometry(), to, std::chrono::milliseconds(200), QEasingCurve::InOutQuad);
}

void ShelfPanel::stopAnimations()
{
    stopFade();
    if (m_animation) {
        QPropertyAnimation *running = m_animation;
        m_animation = nullptr;
        // The end value and property name are taken before stop(), because stopping lets the
        // animation delete itself.
        const QVariant end = running->endValue();
        const QByteArray property = running->propertyName();
        running->stop();
        // A slide or resize cut short ends where it was going; a fade ends opaque.
        if (property == "geometry")
            setGeometry(end.toRect());
    }
    setWindowOpacity(1.0);
}

bool ShelfPanel::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Q_EMIT activated();
    return FloatingPanel::event(event);
}

void ShelfPanel::closeEvent(QCloseEvent *event)
{
    // A spontaneous event comes from the window system and is refused, leaving the decision to the
    // owner. A close() called by the program is not spontaneous and goes through to the base
    // class.
    if (event->spontaneous()) {
        event->ignore();
        Q_EMIT closeRequested();
        return;
    }
    FloatingPanel::closeEvent(event);
}
