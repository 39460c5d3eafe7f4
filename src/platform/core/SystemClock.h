#pragma once

#include "platform/core/Clock.h"

// The real time: QDateTime for the wall clock, MonotonicClock for uptime, precise single-shot
// QTimers for the calls after a delay.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    double uptime() const override;
    void callAfter(std::chrono::milliseconds delay, QObject *context, std::function<void()> action) override;
};
