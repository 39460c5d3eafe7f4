#pragma once

#include "views/common/MotionCurve.h"

#include <QObject>

#include <chrono>
#include <functional>

class Clock;

// Runs one motion on the clock it is given, a step a frame on the GUI thread's own timers: each
// step hands the curve's progress (0 at the start, 1 at the end, past 1 while a spring
// overshoots) to `step`; the last step hands exactly 1 and then `done` runs. A new start() or
// stop() ends the running motion where it is, without its `done`; finish() jumps to its end.
class ClockAnimation : public QObject
{
    Q_OBJECT

public:
    // The time between two steps.
    static constexpr std::chrono::milliseconds frame{16};

    explicit ClockAnimation(Clock &clock, QObject *parent = nullptr);
    ~ClockAnimation() override;

    void start(const MotionCurve &curve, std::function<void(qreal)> step, std::function<void()> done = {});
    void stop();
    void finish();
    bool isRunning() const { return m_running; }
    // The progress last handed to the step.
    qreal progress() const { return m_progress; }

private:
    void stepOn(quint64 run);
    void end();

    Clock &m_clock;
    MotionCurve m_curve = MotionCurve::instant();
    std::function<void(qreal)> m_step;
    std::function<void()> m_done;
    double m_startedAt = 0;
    bool m_running = false;
    qreal m_progress = 1;
    // Counts runs started and stopped: a step of an earlier run is stale.
    quint64 m_run = 0;
};
