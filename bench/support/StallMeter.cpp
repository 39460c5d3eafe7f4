#include "StallMeter.h"

#include <algorithm>

StallMeter::StallMeter()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last - 1'000'000);
        m_last = now;
    });
}

void StallMeter::start()
{
    m_longest = 0;
    m_clock.start();
    m_last = 0;
    m_timer.start();
}

double StallMeter::stopMs()
{
    m_timer.stop();
    return double(m_longest) / 1e6;
}
