#pragma once

#include <QDateTime>

#include <chrono>
#include <coroutine>
#include <functional>

class QObject;

// Where the app's time comes from: the wall clock, a monotonic reading and calls after a
// delay. The composition root makes one SystemClock and hands it to whoever needs time; tests
// hand a clock they advance by hand instead of sleeping. GUI thread only.
class Clock
{
public:
    virtual ~Clock() = default;

    // The wall clock, in UTC.
    virtual QDateTime now() const = 0;
    // Monotonic seconds since an arbitrary start: the unit of click and gesture rules. The
    // system clock reads MonotonicClock, which also stamps the views' mouse releases.
    virtual double uptime() const = 0;
    // Calls `action` once, `delay` from now, on the GUI thread; never when `context` (if given)
    // is gone by then.
    virtual void callAfter(std::chrono::milliseconds delay, QObject *context, std::function<void()> action) = 0;

    // `co_await clock.sleep(delay)` resumes the coroutine once `delay` has passed.
    class Sleep
    {
    public:
        Sleep(Clock &clock, std::chrono::milliseconds delay) : m_clock(clock), m_delay(delay) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting)
        {
            m_clock.callAfter(m_delay, nullptr, [waiting] { waiting.resume(); });
        }
        void await_resume() const noexcept {}

    private:
        Clock &m_clock;
        std::chrono::milliseconds m_delay;
    };
    Sleep sleep(std::chrono::milliseconds delay) { return Sleep(*this, delay); }
};
