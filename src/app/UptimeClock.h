#pragma once

// The clock of the model's click rules, in seconds since an arbitrary start. The system one
// reads MonotonicClock, which also stamps the views' mouse releases, so times from both sides
// compare; tests pass a clock they move by hand.
class UptimeClock
{
public:
    virtual ~UptimeClock() = default;
    virtual double now() const = 0;

    // MonotonicClock, in seconds.
    static UptimeClock &system();
};
