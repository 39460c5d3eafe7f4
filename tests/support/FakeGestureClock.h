#pragma once

#include "views/library/GestureClock.h"

#include <functional>
#include <optional>

// A gesture clock that stands still until a test moves it; moving it past the timer's
// deadline fires the timer once.
class FakeGestureClock : public GestureClock
{
public:
    double now() const override { return time; }

    void startTimer(double seconds, std::function<void()> timeout) override
    {
        m_deadline = time + seconds;
        m_timeout = std::move(timeout);
    }

    void stopTimer() override
    {
        m_deadline.reset();
        m_timeout = nullptr;
    }

    bool timerRunning() const { return m_deadline.has_value(); }

    void advance(double seconds)
    {
        time += seconds;
        if (m_deadline && time >= *m_deadline) {
            auto timeout = std::move(m_timeout);
            stopTimer();
            timeout();
        }
    }

    double time = 500.0;

private:
    std::optional<double> m_deadline;
    std::function<void()> m_timeout;
};
