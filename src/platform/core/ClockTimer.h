#pragma once

#include "platform/core/Clock.h"

#include <QObject>

#include <chrono>

// A single-shot timer on a Clock: start() (again) runs the full interval from now, stop()
// cancels; timeout() fires once the interval passes while it runs. The debounces and notices
// of the app use it, so tests advance their clock instead of waiting.
class ClockTimer : public QObject
{
    Q_OBJECT

public:
    ClockTimer(Clock &clock, QObject *parent = nullptr);

    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    std::chrono::milliseconds interval() const { return m_interval; }
    void start();
    void start(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const { return m_active; }

Q_SIGNALS:
    void timeout();

private:
    Clock &m_clock;
    std::chrono::milliseconds m_interval{0};
    quint64 m_run = 0; // counts starts and stops: a call of an earlier run is stale
    bool m_active = false;
};
