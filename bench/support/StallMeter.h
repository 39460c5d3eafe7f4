#pragma once

#include <QElapsedTimer>
#include <QTimer>

// The longest time the thread's event loop stays away from its events, sampled by a 1 ms
// timer: how long the longest handler ran between two returns to the loop.
class StallMeter
{
public:
    StallMeter();
    void start();
    // The longest stretch since start(), in milliseconds.
    double stopMs();

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
