/*
 * Turns elapsed time into progress, from the spring when the curve has one and from the easing
 * otherwise.
 */
#include "views/common/MotionCurve.h"

#include <algorithm>

MotionCurve MotionCurve::spring(double response, double dampingFraction)
{
    const Spring spring(response, dampingFraction);
    return MotionCurve(spring, QEasingCurve(QEasingCurve::Linear), spring.settleTime());
}

MotionCurve MotionCurve::eased(std::chrono::milliseconds duration, QEasingCurve::Type type)
{
    return MotionCurve(std::nullopt, QEasingCurve(type), std::max(duration, std::chrono::milliseconds(0)));
}

double MotionCurve::progress(std::chrono::milliseconds elapsed) const
{
    // The end is tested first, so a zero duration gives 1 even at elapsed 0 and the division below
    // never meets a zero.
    if (elapsed >= m_duration)
        return 1;
    if (elapsed.count() <= 0)
        return 0;
    if (m_spring)
        return m_spring->value(std::chrono::duration<double>(elapsed).count());
    return m_easing.valueForProgress(double(elapsed.count()) / double(m_duration.count()));
}
