/*
 * Runs a small state machine from presses, moves and releases to gestures. A left press starts the
 * hold timer; then either the timer, a long enough move or the release decides the gesture. The
 * first two leave the press consumed, so its release only returns the tracker to idle. The last
 * click is remembered separately, for the next press to be compared with.
 */
#include "views/common/GestureTracker.h"

#include <QGuiApplication>
#include <QLineF>
#include <QStyleHints>

namespace {

double distance(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length();
}

} // namespace

GestureTracker::Settings GestureTracker::systemSettings()
{
    Settings settings;
    // Style hints need a GUI application; under a plain QCoreApplication the defaults stay.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QStyleHints *hints = QGuiApplication::styleHints();
        settings.dragDistance = hints->startDragDistance();
        settings.doubleClickInterval = hints->mouseDoubleClickInterval() / 1000.0;
        settings.doubleClickDistance = hints->mouseDoubleClickDistance();
    }
    return settings;
}

GestureTracker::GestureTracker(Handler handler, Clock &clock, Settings settings)
    : m_handler(std::move(handler)), m_clock(clock), m_holdTimer(clock), m_settings(settings)
{
    // The timer is also the connection's context, so the lambda holding this goes when the timer
    // does.
    QObject::connect(&m_holdTimer, &ClockTimer::timeout, &m_holdTimer, [this] { holdElapsed(); });
}

GestureTracker::~GestureTracker() = default;

void GestureTracker::press(const QUuid &fileID, QPointF position, Qt::MouseButton button,
                           Qt::KeyboardModifiers modifiers)
{
    if (button == Qt::RightButton) {
        cancel();
        m_lastClick.reset();
        emitGesture(Kind::contextMenu, fileID, position, modifiers);
        return;
    }
    if (button != Qt::LeftButton)
        return;

    m_holdTimer.stop();
    const double now = m_clock.uptime();
    m_press = Press{fileID, position, now, false};
    // Decided at the press, against the previous click's press, but reported only at the release,
    // so a second press can still become a drag or a long press.
    m_press.isSecondClick = m_lastClick && m_lastClick->fileID == fileID
        && now - m_lastClick->time <= m_settings.doubleClickInterval
        && distance(m_lastClick->position, position) <= m_settings.doubleClickDistance;
    m_state = State::pressed;
    m_holdTimer.start(
        std::chrono::round<std::chrono::milliseconds>(std::chrono::duration<double>(m_settings.holdDuration)));
}

void GestureTracker::move(QPointF position)
{
    if (m_state != State::pressed)
        return;
    const double moved = distance(m_press.position, position);
    // Leaving the tolerance only ends the hold. With a tolerance of 10 and a drag distance of 20,
    // a move of 15 still ends as a click.
    if (moved > m_settings.holdTolerance)
        m_holdTimer.stop();
    if (moved >= m_settings.dragDistance) {
        m_holdTimer.stop();
        m_state = State::consumed;
        m_lastClick.reset();
        emitGesture(Kind::dragOut, m_press.fileID, m_press.position, Qt::NoModifier);
    }
}

void GestureTracker::release(QPointF position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (button != Qt::LeftButton || m_state == State::idle)
        return;
    m_holdTimer.stop();
    const State state = m_state;
    // Idle before the handler runs, so isPressed() is already false inside it.
    m_state = State::idle;
    if (state != State::pressed) {
        m_lastClick.reset();
        return;
    }
    if (m_press.isSecondClick) {
        // Forgotten, so a third quick click starts a new pair instead of making another
        // double-click.
        m_lastClick.reset();
        emitGesture(Kind::doubleClick, m_press.fileID, position, modifiers);
        return;
    }
    m_lastClick = m_press;
    emitGesture(Kind::click, m_press.fileID, position, modifiers);
}

// Leaves m_lastClick alone, so an earlier click can still pair with the next press; a right press
// clears it itself.
void GestureTracker::cancel()
{
    m_holdTimer.stop();
    m_state = State::idle;
}

void GestureTracker::holdElapsed()
{
    if (m_state != State::pressed)
        return;
    m_state = State::consumed;
    m_lastClick.reset();
    emitGesture(Kind::longPress, m_press.fileID, m_press.position, Qt::NoModifier);
}

void GestureTracker::emitGesture(Kind kind, const QUuid &fileID, const QPointF &position,
                                 Qt::KeyboardModifiers modifiers)
{
    // The handler may open a menu or replace the items; the tracker's state is settled first.
    const Gesture gesture{kind, fileID, position, modifiers};
    if (m_handler)
        m_handler(gesture);
}
