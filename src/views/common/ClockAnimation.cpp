/*
 * Drives a motion by chaining single timer calls: start() schedules stepOn(), which schedules
 * itself until the curve's duration has passed and end() delivers the final step. Progress comes
 * from the clock's elapsed time, not from a count of steps, so late timers do not stretch the
 * motion.
 */
#include "views/common/ClockAnimation.h"

#include "platform/core/Clock.h"

#include <algorithm>
#include <cmath>

ClockAnimation::ClockAnimation(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

ClockAnimation::~ClockAnimation() = default;

void ClockAnimation::start(const MotionCurve &curve, std::function<void(qreal)> step, std::function<void()> done)
{
    const quint64 run = ++m_run;
    m_curve = curve;
    m_step = std::move(step);
    m_done = std::move(done);
    m_startedAt = m_clock.uptime();
    m_running = true;
    if (curve.isInstant()) {
        end();
        return;
    }
    m_progress = 0;
    if (m_step)
        m_step(0);
    // The first step may have called start() or stop(), which changes m_run; then this run must
    // not go on.
    if (run == m_run)
        m_clock.callAfter(std::min(frame, m_curve.duration()), this, [this, run] { stepOn(run); });
}

void ClockAnimation::stop()
{
    ++m_run;
    m_running = false;
    m_step = {};
    m_done = {};
}

void ClockAnimation::finish()
{
    if (m_running) {
        // Makes the step already scheduled stale.
        ++m_run;
        end();
    }
}

void ClockAnimation::stepOn(quint64 run)
{
    if (run != m_run || !m_running)
        return;
    // Whole milliseconds, so that a clock stepped by hand reaches the end exactly.
    const auto elapsed = std::chrono::milliseconds(std::llround((m_clock.uptime() - m_startedAt) * 1000.0));
    if (elapsed >= m_curve.duration()) {
        end();
        return;
    }
    m_progress = m_curve.progress(elapsed);
    if (m_step)
        m_step(m_progress);
    // The last wait is shortened to land on the end: 96 ms into a 100 ms motion, the next step
    // comes after 4 ms.
    if (run == m_run)
        m_clock.callAfter(std::clamp(m_curve.duration() - elapsed, std::chrono::milliseconds(1), frame), this,
                          [this, run] { stepOn(run); });
}

void ClockAnimation::end()
{
    const quint64 run = m_run;
    m_running = false;
    m_progress = 1;
    // Moved out before they are called, because either may call start(), which fills these members
    // anew.
    std::function<void(qreal)> step = std::move(m_step);
    std::function<void()> done = std::move(m_done);
    m_step = {};
    m_done = {};
    if (step)
        step(1);
    // The step may have started a new run, which keeps its own end.
    if (done && run == m_run)
        done();
}
