#pragma once

#include "views/common/Spring.h"

#include <QEasingCurve>

#include <chrono>
#include <optional>

// How a change moves from where it was to where it goes: a spring, an eased curve of a fixed
// duration, or at once. progress() is 0 at the start and 1 from duration() on; a spring may go
// past 1 on the way.
class MotionCurve
{
public:
    static MotionCurve spring(double response, double dampingFraction);
    static MotionCurve eased(std::chrono::milliseconds duration, QEasingCurve::Type type = QEasingCurve::InOutQuad);
    static MotionCurve easeOut(std::chrono::milliseconds duration) { return eased(duration, QEasingCurve::OutQuad); }
    static MotionCurve easeIn(std::chrono::milliseconds duration) { return eased(duration, QEasingCurve::InQuad); }
    static MotionCurve easeInOut(std::chrono::milliseconds duration) { return eased(duration, QEasingCurve::InOutQuad); }
    static MotionCurve linear(std::chrono::milliseconds duration) { return eased(duration, QEasingCurve::Linear); }
    static MotionCurve instant() { return eased(std::chrono::milliseconds(0)); }

    // What reduced motion puts in place of a movement or a scale: a plain fade, as short as a
    // quick ease.
    static MotionCurve reducedFade() { return eased(std::chrono::milliseconds(150), QEasingCurve::Linear); }

    std::chrono::milliseconds duration() const { return m_duration; }
    bool isInstant() const { return m_duration.count() == 0; }
    bool isSpring() const { return m_spring.has_value(); }
    double progress(std::chrono::milliseconds elapsed) const;

    // The value `progress` of the way from `from` to `to` (past `to` while a spring overshoots).
    static qreal between(qreal from, qreal to, qreal progress) { return from + (to - from) * progress; }

private:
    MotionCurve(std::optional<Spring> spring, QEasingCurve easing, std::chrono::milliseconds duration)
        : m_spring(spring), m_easing(easing), m_duration(duration)
    {
    }

    std::optional<Spring> m_spring;
    QEasingCurve m_easing;
    std::chrono::milliseconds m_duration;
};
