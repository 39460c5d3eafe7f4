#pragma once

#include <functional>
#include <memory>

// The time source of a GestureTracker: a reading in seconds and one single-shot timer. The
// system one reads MonotonicClock and runs a QTimer on the GUI thread; tests pass a clock they
// move by hand, which fires the timer when it passes its deadline.
class GestureClock
{
public:
    virtual ~GestureClock() = default;

    // Seconds since an arbitrary start.
    virtual double now() const = 0;
    // Calls `timeout` once, `seconds` from now; replaces a timer already running.
    virtual void startTimer(double seconds, std::function<void()> timeout) = 0;
    // Stops the running timer, if any.
    virtual void stopTimer() = 0;

    // MonotonicClock with a QTimer (GUI thread).
    static std::unique_ptr<GestureClock> system();
};
