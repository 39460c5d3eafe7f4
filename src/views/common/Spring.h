#pragma once

#include <chrono>

// A damped spring that moves a value from 0 to 1, as the motion of panels, tiles and notices is
// described: by its response (the period of the undamped oscillation, in seconds) and its
// damping fraction (1 stops without overshoot, less swings past the target and back). The spring
// starts at rest; it has settled once it stays within `settleTolerance` of its target.
class Spring
{
public:
    // How close to the target the spring must stay to count as settled: a hair, below what a
    // pixel or an opacity step would show.
    static constexpr double settleTolerance = 0.001;

    constexpr Spring(double response, double dampingFraction) : m_response(response), m_damping(dampingFraction) {}

    double response() const { return m_response; }
    double dampingFraction() const { return m_damping; }

    // Where the spring is `seconds` after it started: 0 at the start, then towards 1, past it
    // and back for a damping fraction below 1.
    double value(double seconds) const;
    // The time after which value() stays within settleTolerance of 1 (rounded up to whole
    // milliseconds); value() is exactly 1 from then on for callers that stop there.
    std::chrono::milliseconds settleTime() const;

private:
    double m_response;
    double m_damping;
};
