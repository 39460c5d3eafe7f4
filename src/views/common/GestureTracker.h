#pragma once

#include "platform/core/ClockTimer.h"
#include "views/common/SelectionMode.h"

#include <QPointF>
#include <QUuid>
#include <Qt>

#include <chrono>
#include <functional>
#include <optional>

// Turns the mouse input over file items (grid tiles, recent cards, download rows) into the
// gestures they answer to:
// - click: a left press and release that moved little and was not held; reported at the
//   release, with the modifiers held then;
// - doubleClick: the second click on the same file within the double-click interval and
//   distance; it takes the place of that second click;
// - longPress: the left button held for the hold duration without moving beyond the hold
//   tolerance; the release that follows reports nothing;
// - dragOut: the left button moved the drag distance from the press; reported once, with the
//   press position, and the release that follows reports nothing;
// - contextMenu: a right press, at once.
// The host hit-tests each press and passes the id of the file under it. Plain C++ over a
// Clock (its uptime and a timer for the hold), so tests drive it with synthetic events and a
// clock they move by hand.
class GestureTracker
{
public:
    enum class Kind { click, doubleClick, longPress, dragOut, contextMenu };

    struct Gesture
    {
        Kind kind;
        QUuid fileID;
        // Where the gesture happened, in the host's coordinates: the release for a click or a
        // double-click, the press for the others.
        QPointF position;
        Qt::KeyboardModifiers modifiers;

        bool operator==(const Gesture &) const = default;
    };

    using Handler = std::function<void(const Gesture &)>;

    struct Settings
    {
        double holdDuration = std::chrono::duration<double>(SelectionMode::holdDuration).count(); // seconds
        double holdTolerance = 10;        // points a long press may move
        double dragDistance = 10;         // points that start a drag
        double doubleClickInterval = 0.4; // seconds from the first press to the second
        double doubleClickDistance = 5;   // points between the two presses

        bool operator==(const Settings &) const = default;
    };

    // The defaults above, with the drag distance and double-click interval of the desktop's
    // style hints when a GUI application runs.
    static Settings systemSettings();

    GestureTracker(Handler handler, Clock &clock, Settings settings = systemSettings());
    ~GestureTracker();
    GestureTracker(const GestureTracker &) = delete;
    GestureTracker &operator=(const GestureTracker &) = delete;

    void setSettings(const Settings &settings) { m_settings = settings; }
    const Settings &settings() const { return m_settings; }

    // A button went down over the file (a double-click event counts as a press: the tracker
    // decides about double-clicks itself).
    void press(const QUuid &fileID, QPointF position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void move(QPointF position);
    void release(QPointF position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // Forgets the press under way (the pointer grab was lost, the item went away); reports
    // nothing.
    void cancel();

    // Whether a left press is under way (pressed and not yet released or cancelled).
    bool isPressed() const { return m_state != State::idle; }
    // The file of the press under way, or a null id.
    QUuid pressedFileID() const { return isPressed() ? m_press.fileID : QUuid(); }

private:
    enum class State { idle, pressed, consumed };

    struct Press
    {
        QUuid fileID;
        QPointF position;
        double time = 0;
        bool isSecondClick = false;
    };

    void holdElapsed();
    void emitGesture(Kind kind, const QUuid &fileID, const QPointF &position, Qt::KeyboardModifiers modifiers);

    Handler m_handler;
    Clock &m_clock;
    ClockTimer m_holdTimer;
    Settings m_settings;
    State m_state = State::idle;
    Press m_press;
    std::optional<Press> m_lastClick; // the press of the last click, for a double-click
};
