#include "shelf/windows/ShelfPanel.h"

#include "platform/x11/Compositing.h"
#include "platform/x11/WindowDesktops.h"
#include "views/design/Surface.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPalette>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QWindow>

ShelfPanel::ShelfPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("shelfPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::ClickFocus);
    // Shelves are dark in light and dark desktops alike; the accent stays the desktop's.
    setPalette(Surface::darkPanel(palette()));
    resize(compactSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The native window exists from now on, so that it is on every desktop before it first maps.
    create();
    if (QWindow *window = windowHandle())
        WindowDesktops::showOnAllDesktops(*window);
}

ShelfPanel::~ShelfPanel() = default;

void ShelfPanel::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    delete m_content.data();
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void ShelfPanel::orderFront()
{
    const bool wasVisible = isVisible();
    show();
    raise();
    // A mapped window's desktop belongs to the window manager: ask it again.
    if (!wasVisible)
        if (QWindow *window = windowHandle())
            WindowDesktops::showOnAllDesktops(*window);
}

void ShelfPanel::animate(const QByteArray &property, const QVariant &from, const QVariant &to,
                         std::chrono::milliseconds duration, int easing)
{
    stopAnimations();
    auto *animation = new QPropertyAnimation(this, property, this);
    animation->setDuration(int(duration.count()));
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(static_cast<QEasingCurve::Type>(easing));
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ShelfPanel::fadeIn(std::chrono::milliseconds duration)
{
    setWindowOpacity(0.0);
    animate("windowOpacity", 0.0, 1.0, duration, QEasingCurve::InOutQuad);
}

void ShelfPanel::fadeOut(std::chrono::milliseconds duration)
{
    animate("windowOpacity", windowOpacity(), 0.0, duration, QEasingCurve::InOutQuad);
}

void ShelfPanel::slideIn(const QRect &from, const QRect &to, std::chrono::milliseconds duration)
{
    setGeometry(from);
    setWindowOpacity(1.0);
    animate("geometry", from, to, duration, QEasingCurve::OutCubic);
}

void ShelfPanel::animateGeometry(const QRect &to)
{
    animate("geometry", geometry(), to, std::chrono::milliseconds(200), QEasingCurve::InOutQuad);
}

void ShelfPanel::stopAnimations()
{
    if (m_animation) {
        QPropertyAnimation *running = m_animation;
        m_animation = nullptr;
        const QVariant end = running->endValue();
        const QByteArray property = running->propertyName();
        running->stop();
        // A slide or resize cut short ends where it was going; a fade ends opaque.
        if (property == "geometry")
            setGeometry(end.toRect());
    }
    setWindowOpacity(1.0);
}

void ShelfPanel::showEvent(QShowEvent *event)
{
    m_cutToShape = Compositing::needsWindowShape();
    updateShape();
    QWidget::showEvent(event);
}

void ShelfPanel::resizeEvent(QResizeEvent *event)
{
    updateShape();
    QWidget::resizeEvent(event);
}

void ShelfPanel::updateShape()
{
    if (m_cutToShape)
        setMask(Compositing::roundedShape(size(), cornerRadius));
    else
        clearMask();
}

bool ShelfPanel::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        Q_EMIT activated();
    return QWidget::event(event);
}

void ShelfPanel::closeEvent(QCloseEvent *event)
{
    if (event->spontaneous()) {
        event->ignore();
        Q_EMIT closeRequested();
        return;
    }
    QWidget::closeEvent(event);
}

void ShelfPanel::mousePressEvent(QMouseEvent *event)
{
    // Presses that reach the panel itself fell on its background: dragged, they move it. The
    // move starts only once the pointer has gone the drag distance: a window manager's move
    // started by a press that has already been released would never end.
    if (event->button() == Qt::LeftButton) {
        m_pressedAt = event->globalPosition();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ShelfPanel::mouseMoveEvent(QMouseEvent *event)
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

void ShelfPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressedAt) {
        m_pressedAt.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}
