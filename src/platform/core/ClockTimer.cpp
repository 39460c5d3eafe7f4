/*
 * A callback handed to the clock is not withdrawn: each carries its run number and does nothing
 * once a later start or stop has changed m_run.
 */
#include "platform/core/ClockTimer.h"

ClockTimer::ClockTimer(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

void ClockTimer::start(std::chrono::milliseconds interval)
{
    m_interval = interval;
    start();
}

void ClockTimer::start()
{
    const quint64 run = ++m_run;
    m_active = true;
    m_clock.callAfter(m_interval, this, [this, run] {
        if (run != m_run || !m_active)
            return;
        // Cleared before the signal, so that a slot may call start() again without its new run
        // being undone.
        m_active = false;
        Q_EMIT timeout();
    });
}

void ClockTimer::stop()
{
    ++m_run;
    m_active = false;
}
