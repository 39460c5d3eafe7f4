#pragma once

#include <chrono>

// The one monotonic clock that input timing reads: click and double-click rules, long
// presses and the stamps put on mouse releases all compare times from here, so they agree
// with each other and never jump with the wall clock.
class MonotonicClock
{
public:
    using clock = std::chrono::steady_clock;
    using time_point = clock::time_point;

    static time_point now() { return clock::now(); }

    // Seconds from one reading to a later one (negative when `later` is earlier).
    static double secondsBetween(time_point earlier, time_point later)
    {
        return std::chrono::duration<double>(later - earlier).count();
    }
};
