#pragma once

// The monotonic clock that stamps clicks and mouse releases, in seconds since an arbitrary
// start (the system's uptime). The views stamp their events with the same clock, so times from
// both sides can be compared.
class UptimeClock
{
public:
    virtual ~UptimeClock() = default;
    virtual double now() const = 0;

    // std::chrono::steady_clock.
    static UptimeClock &system();
};
