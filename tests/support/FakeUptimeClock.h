#pragma once

#include "app/UptimeClock.h"

// A clock that stands still until a test moves it.
class FakeUptimeClock : public UptimeClock
{
public:
    double now() const override { return time; }
    void advance(double seconds) { time += seconds; }

    double time = 1000.0;
};
