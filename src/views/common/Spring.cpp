#include "views/common/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Below this response the spring is a jump.
constexpr double kShortestResponse = 1e-4;

} // namespace

double Spring::value(double seconds) const
{
    if (seconds <= 0)
        return 0;
    if (m_response < kShortestResponse)
        return 1;
    // Mass 1, stiffness (2π / response)², damping 2ζω: the natural frequency ω and the damping
    // fraction ζ are the two numbers given.
    const double omega = 2 * std::numbers::pi / m_response;
    const double zeta = std::max(m_damping, 0.0);
    const double t = seconds;
    if (zeta < 1) {
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        const double envelope = std::exp(-zeta * omega * t);
        return 1 - envelope * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
    }
    if (zeta == 1)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    // Overdamped: two decaying modes, starting at rest.
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double slow = -zeta * omega + root;
    const double fast = -zeta * omega - root;
    const double a = fast / (fast - slow);
    const double b = -slow / (fast - slow);
    return 1 - (a * std::exp(slow * t) + b * std::exp(fast * t));
}

std::chrono::milliseconds Spring::settleTime() const
{
    if (m_response < kShortestResponse)
        return std::chrono::milliseconds(0);
    // The distance from the target never grows past the envelope's bound; walk back from the
    // time the bound settles to the last moment the spring itself was outside the tolerance.
    const double omega = 2 * std::numbers::pi / m_response;
    const double zeta = std::max(m_damping, 0.01);
    if (zeta >= 1) {
        // Without overshoot the spring comes closer every moment: the first moment within the
        // tolerance is the settle time.
        int ms = 0;
        while (std::abs(1 - value(ms / 1000.0)) > settleTolerance)
            ++ms;
        return std::chrono::milliseconds(ms);
    }
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    const double amplitude = std::hypot(1.0, zeta * omega / damped);
    const double bound = std::log(amplitude / settleTolerance) / (zeta * omega);
    auto ms = std::llround(std::ceil(bound * 1000));
    while (ms > 0 && std::abs(1 - value((ms - 1) / 1000.0)) <= settleTolerance)
        --ms;
    return std::chrono::milliseconds(ms);
}
