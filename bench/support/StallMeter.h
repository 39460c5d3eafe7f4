#pragma once

#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// The longest time the thread's event loop stays away from its events, sampled by a 1 ms
// timer: how long the longest handler ran between two returns to the loop.
//
// It also names what ran: while the loop is away for longer than `sampleAfterMs`, a watchdog
// thread takes the stack of the meter's thread every few milliseconds, and causes() reports the
// longest stretches with the code that most of their samples were in.
class StallMeter
{
public:
    static constexpr int sampleAfterMs = 20;

    StallMeter();
    ~StallMeter();
    StallMeter(const StallMeter &) = delete;
    StallMeter &operator=(const StallMeter &) = delete;

    // Starts measuring on the calling thread, which runs the event loop.
    void start();
    // The longest stretch since start(), in milliseconds.
    double stopMs();
    // The `count` longest stretches over `sampleAfterMs` since start(), longest first, one
    // line each with the call chains (innermost first) that most of its samples were in.
    QString causes(int count = 3) const;

private:
    struct Stretch
    {
        qint64 startNs = 0;
        qint64 lengthNs = 0;
    };

    void beat();
    void stopWatchdog();

    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    std::vector<Stretch> m_stretches;
    std::atomic_bool m_watching = false;
    std::thread m_watchdog;
};
