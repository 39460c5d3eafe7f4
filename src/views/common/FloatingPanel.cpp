#include "views/common/FloatingPanel.h"

#include "platform/core/Clock.h"
#include "platform/x11/Compositing.h"
#include "platform/x11/WindowDesktops.h"
#include "views/design/Surface.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

FloatingPanel::FloatingPanel(Clock &clock, const Options &options, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_clock(clock),
      m_options(options), m_needsShape(&Compositing::needsWindowShape)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating, options.showsWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Dark in light and dark desktops alike; the accent stays the desktop's.
    setPalette(Surface::darkPanel(palette()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The native window exists from now on, so that it is on every desktop before it first maps.
    create();
    if (QWindow *window = windowHandle())
        WindowDesktops::showOnAllDesktops(*window);
}

FloatingPanel::~FloatingPanel() = default;

void FloatingPanel::orderFront()
{
    const bool wasVisible = isVisible();
    show();
    raise();
    if (!m_options.showsWithoutActivating)
        activateWindow();
    // A mapped window's desktop belongs to the window manager: ask it again.
    if (!wasVisible)
        if (QWindow *window = windowHandle())
            WindowDesktops::showOnAllDesktops(*window);
}

void FloatingPanel::fade(qreal opacity, std::chrono::milliseconds duration, QEasingCurve::Type easing,
                         std::function<void()> done)
{
    const quint64 run = ++m_fadeRun;
    m_fade = Fade{windowOpacity(), opacity, m_clock.uptime(), std::max(duration, std::chrono::milliseconds(0)),
                  QEasingCurve(easing), std::move(done)};
    if (m_fade->duration.count() == 0) {
        stepFade(run);
        return;
    }
    m_clock.callAfter(std::min(fadeStep, m_fade->duration), this, [this, run] { stepFade(run); });
}

void FloatingPanel::stopFade()
{
    ++m_fadeRun;
    m_fade.reset();
}

void FloatingPanel::stepFade(quint64 run)
{
    if (run != m_fadeRun || !m_fade)
        return;
    // Whole milliseconds, so that a clock stepped by hand reaches the end exactly.
    const auto elapsed = std::chrono::milliseconds(std::llround((m_clock.uptime() - m_fade->startedAt) * 1000.0));
    if (elapsed >= m_fade->duration) {
        const std::function<void()> done = std::move(m_fade->done);
        setWindowOpacity(m_fade->to);
        m_fade.reset();
        if (done)
            done();
        return;
    }
    const qreal progress = qreal(elapsed.count()) / qreal(m_fade->duration.count());
    setWindowOpacity(m_fade->from + (m_fade->to - m_fade->from) * m_fade->easing.valueForProgress(progress));
    m_clock.callAfter(std::clamp(m_fade->duration - elapsed, std::chrono::milliseconds(1), fadeStep), this,
                      [this, run] { stepFade(run); });
}

void FloatingPanel::showEvent(QShowEvent *event)
{
    m_cutToShape = m_needsShape && m_needsShape();
    updateShape();
    QWidget::showEvent(event);
}

void FloatingPanel::resizeEvent(QResizeEvent *event)
{
    updateShape();
    QWidget::resizeEvent(event);
}

void FloatingPanel::updateShape()
{
    if (m_cutToShape)
        setMask(Compositing::roundedShape(size(), m_options.cornerRadius));
    else
        clearMask();
}

void FloatingPanel::mousePressEvent(QMouseEvent *event)
{
    // Presses that reach the panel itself fell on its background: dragged, they move it. The
    // move starts only once the pointer has gone the drag distance: a window manager's move
    // started by a press that has already been released would never end.
    if (m_options.movesByBackground && event->button() == Qt::LeftButton) {
        m_pressedAt = event->globalPosition();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void FloatingPanel::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressedAt && (event->buttons() & Qt::LeftButton)) {
        if ((event->globalPosition() - *m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
            m_pressedAt.reset();
            if (m_systemMove)
                m_systemMove();
            else if (QWindow *window = windowHandle())
                window->startSystemMove();
        }
        event->accept();
        return;
    }
    m_pressedAt.reset();
    QWidget::mouseMoveEvent(event);
}

void FloatingPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressedAt) {
        m_pressedAt.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
