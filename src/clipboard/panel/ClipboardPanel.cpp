#include "clipboard/panel/ClipboardPanel.h"

#include "platform/x11/Compositing.h"
#include "platform/x11/WindowDesktops.h"
#include "views/design/Surface.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

QRect ClipboardPanel::placement(const QRect &available, const QSize &size)
{
    const QSize fitted = available.isEmpty() ? size : size.boundedTo(available.size()).expandedTo(smallestSize);
    const double centreX = available.x() + available.width() / 2.0;
    const double centreY = available.y() + 0.38 * available.height();
    QPoint origin(int(std::lround(centreX - fitted.width() / 2.0)), int(std::lround(centreY - fitted.height() / 2.0)));
    if (!available.isEmpty()) {
        origin.setX(std::max(available.left(), std::min(origin.x(), available.right() + 1 - fitted.width())));
        origin.setY(std::max(available.top(), std::min(origin.y(), available.bottom() + 1 - fitted.height())));
    }
    return {origin, fitted};
}

ClipboardPanel::ClipboardPanel(QWidget *content, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_content(content)
{
    setObjectName(QStringLiteral("clipboardPanel"));
    setWindowTitle(QStringLiteral("Clipboard History"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Dark in light and dark desktops alike, as the shelves are; the accent stays the desktop's.
    // Its fields and lists lie on the card itself.
    QPalette dark = Surface::darkPanel(palette());
    dark.setColor(QPalette::Base, dark.color(QPalette::Window));
    dark.setColor(QPalette::AlternateBase, QColor(44, 44, 46));
    setPalette(dark);
    setMinimumSize(smallestSize);
    resize(defaultSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
    // The native window exists from now on, so that it is on every desktop before it first maps.
    create();
    if (QWindow *window = windowHandle())
        WindowDesktops::showOnAllDesktops(*window);
}

ClipboardPanel::~ClipboardPanel() = default;

void ClipboardPanel::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void ClipboardPanel::present()
{
    m_dismissing = false;
    m_activeSinceShown = isActiveWindow();
    ++m_showings;
    if (m_animation)
        m_animation->stop();
    setWindowOpacity(0.0);
    show();
    raise();
    activateWindow();
    fade(1.0, fadeInDuration);
}

void ClipboardPanel::dismiss()
{
    if (!isVisible() || m_dismissing)
        return;
    m_dismissing = true;
    fade(0.0, fadeOutDuration);
}

void ClipboardPanel::fade(qreal to, std::chrono::milliseconds duration)
{
    if (m_animation)
        m_animation->stop();
    auto *animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setStartValue(windowOpacity());
    animation->setEndValue(to);
    animation->setDuration(int(duration.count()));
    if (to == 0.0) {
        connect(animation, &QPropertyAnimation::finished, this, [this] {
            if (!m_dismissing)
                return;
            m_dismissing = false;
            hide();
            setWindowOpacity(1.0);
        });
    }
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ClipboardPanel::ownsWindow(const QWidget *window) const
{
    for (const QWidget *widget = window; widget; widget = widget->parentWidget()) {
        if (widget == this)
            return true;
    }
    return false;
}

bool ClipboardPanel::event(QEvent *event)
{
    // Focus may pass to one of the panel's own windows (a dialog, a menu) through a moment with
    // no active window: it is looked at once the events of the change are in. A deactivation
    // from before the panel was last shown counts for nothing.
    if (event->type() == QEvent::WindowActivate)
        m_activeSinceShown = true;
    else if (event->type() == QEvent::WindowDeactivate && m_activeSinceShown && isVisible() && !m_dismissing)
        QTimer::singleShot(0, this, [this, showing = m_showings] {
            if (showing == m_showings)
                checkFocusLeft();
        });
    return QWidget::event(event);
}

void ClipboardPanel::checkFocusLeft()
{
    if (!isVisible() || m_dismissing)
        return;
    if (ownsWindow(QApplication::activePopupWidget()) || ownsWindow(QApplication::activeModalWidget())
        || ownsWindow(QApplication::activeWindow()))
        return;
    Q_EMIT focusLeft();
    Q_EMIT hideRequested();
}

void ClipboardPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Q_EMIT hideRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ClipboardPanel::closeEvent(QCloseEvent *event)
{
    Q_EMIT hideRequested();
    // The window manager's close only hides the panel, as the controller does; any other close
    // (the application's quit, which gives up on a window that refuses) goes through.
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void ClipboardPanel::showEvent(QShowEvent *event)
{
    m_cutToShape = Compositing::needsWindowShape();
    updateShape();
    QWidget::showEvent(event);
}

void ClipboardPanel::resizeEvent(QResizeEvent *event)
{
    updateShape();
    QWidget::resizeEvent(event);
}

void ClipboardPanel::updateShape()
{
    if (m_cutToShape)
        setMask(Compositing::roundedShape(size(), cornerRadius));
    else
        clearMask();
}
