#include "platform/desktop/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace WindowPlacement {

QScreen *screenUnderPointer()
{
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

QRect fitted(QSize size, const QMargins &frame, const QRect &area)
{
    // The room for the window's inside once the frame is taken off the area.
    const QRect room = area.marginsRemoved(frame);
    size = size.boundedTo(QSize(std::max(room.width(), 1), std::max(room.height(), 1)));
    return {QPoint(room.left() + (room.width() - size.width()) / 2, room.top() + (room.height() - size.height()) / 2),
            size};
}

QMargins frameMargins(const QWidget &window)
{
    if (window.windowFlags() & Qt::FramelessWindowHint)
        return {};
    const auto framedBy = [](const QWidget &widget) {
        const QRect inside = widget.geometry();
        const QRect frame = widget.frameGeometry();
        return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                        frame.bottom() - inside.bottom());
    };
    const QMargins own = framedBy(window);
    if (!own.isNull())
        return own;
    // Before it is first framed, a window is taken to get the frame of Kavvo's other windows.
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && !(other->windowFlags() & Qt::FramelessWindowHint)) {
            const QMargins margins = framedBy(*other);
            if (!margins.isNull())
                return margins;
        }
    }
    const int titleBar = window.style() ? window.style()->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    return {0, std::max(titleBar, 0), 0, 0};
}

namespace {

// Fits a window again once the window manager has framed it, when its frame turned out larger
// than the one it was placed with; goes once it has seen the frame, or when the window hides.
class FrameWatch : public QObject
{
public:
    FrameWatch(QWidget &window, const QRect &area) : QObject(&window), m_window(window), m_area(area)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            deleteLater();
            return false;
        }
        if (event->type() != QEvent::Show && event->type() != QEvent::Move && event->type() != QEvent::Resize)
            return false;
        const QRect inside = m_window.geometry();
        const QRect frame = m_window.frameGeometry();
        if (frame == inside)
            return false;
        if (!m_area.contains(frame)) {
            const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(),
                                   frame.right() - inside.right(), frame.bottom() - inside.bottom());
            const QRect placed = fitted(m_window.size(), margins, m_area);
            if (m_window.minimumSize() == m_window.maximumSize() && placed.size() != m_window.size())
                m_window.setFixedSize(placed.size());
            m_window.setGeometry(placed);
        }
        m_window.removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    QWidget &m_window;
    QRect m_area;
};

} // namespace

void centreOnScreen(QWidget &window, QScreen *screen)
{
    if (!screen)
        screen = screenUnderPointer();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect placed = fitted(window.size(), frameMargins(window), area);
    // A window of fixed size keeps its size unless the screen is too small for it.
    if (window.minimumSize() == window.maximumSize() && placed.size() != window.size())
        window.setFixedSize(placed.size());
    window.setGeometry(placed);
    // Before it is first shown the frame is an estimate.
    if (!(window.windowFlags() & Qt::FramelessWindowHint) && window.frameGeometry() == window.geometry())
        new FrameWatch(window, area);
}

} // namespace WindowPlacement
