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
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_options(options), m_needsShape(&Compositing::needsWindowShape), m_fade(clock)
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
    const qreal from = windowOpacity();
    m_fade.start(
        MotionCurve::eased(duration, easing),
        [this, from, opacity](qreal progress) { setWindowOpacity(from + (opacity - from) * progress); },
        std::move(done));
}

void FloatingPanel::stopFade()
{
    m_fade.stop();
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
