// The springs and curves the views move with, and their animation stepped on a clock moved by
// hand.

#include "views/common/ClockAnimation.h"
#include "views/common/MotionCurve.h"
#include "views/common/Spring.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A spring's two settings with the results expected of it; the response is in seconds.
struct SpringCase
{
    double response;
    double damping;
    // The settle time and the highest point the spring reaches, worked out from the damped
    // oscillator's closed form.
    int settleMs;
    // How far past 1 the highest value goes. It follows from the damping alone: 0.8 gives 0.0152
    // at responses of 0.25, 0.3 and 0.35.
    double overshoot;
};

// The response and damping pairs the views use.
const std::vector<SpringCase> springCases = {
    {0.25, 0.75, 319, 0.0284}, {0.25, 0.8, 338, 0.0152}, {0.3, 0.8, 405, 0.0152},
    {0.3, 0.825, 414, 0.0102}, {0.35, 0.7, 574, 0.0460}, {0.35, 0.8, 473, 0.0152},
    {0.32, 0.72, 515, 0.0384}, {0.5, 0.85, 697, 0.0063}, {0.3, 0.85, 419, 0.0063},
};

// Samples a spring every millisecond for a second and a half.
struct Trace
{
    double highest = 0;
    // The last sampled moment at which the value was further from 1 than the settle tolerance, or
    // -1 if it never was.
    int lastOutsideMs = -1;
};

Trace trace(const Spring &spring)
{
    Trace result;
    // Samples the whole span instead of stopping at the first value near 1, because a spring that
    // swings past its target can leave the tolerance again.
    for (int ms = 0; ms <= 1500; ++ms) {
        const double value = spring.value(ms / 1000.0);
        result.highest = std::max(result.highest, value);
        if (std::abs(1 - value) > Spring::settleTolerance)
            result.lastOutsideMs = ms;
    }
    return result;
}

} // namespace

TEST(SpringTest, SettlesAndOvershootsAsItsResponseAndDampingSay)
{
    for (const SpringCase &c : springCases) {
        SCOPED_TRACE(testing::Message() << c.response << " s, " << c.damping);
        const Spring spring(c.response, c.damping);
        EXPECT_EQ(spring.value(0), 0);
        const Trace sampled = trace(spring);
        // The settle time is the first whole millisecond after the last one outside: if that was
        // 318, it has to be 319.
        EXPECT_EQ(spring.settleTime().count(), sampled.lastOutsideMs + 1) << "settled from the first moment it stays";
        EXPECT_NEAR(spring.settleTime().count(), c.settleMs, 2);
        EXPECT_NEAR(sampled.highest - 1, c.overshoot, 0.001);
    }
}

TEST(SpringTest, FullDampingAndMoreNeverOvershoot)
{
    for (const double damping : {1.0, 1.5}) {
        SCOPED_TRACE(damping);
        const Spring spring(0.3, damping);
        const Trace sampled = trace(spring);
        EXPECT_LE(sampled.highest, 1.0);
        EXPECT_EQ(spring.settleTime().count(), sampled.lastOutsideMs + 1);
        double previous = 0;
        for (int ms = 1; ms < 600; ++ms) {
            // The value may rest but not fall back, which the check on the highest value alone
            // would not show.
            EXPECT_GE(spring.value(ms / 1000.0), previous);
            previous = spring.value(ms / 1000.0);
        }
    }
}

TEST(MotionCurveTest, EndsAtOneAtItsDurationAndIsInstantWithoutOne)
{
    const MotionCurve spring = MotionCurve::spring(0.35, 0.8);
    EXPECT_TRUE(spring.isSpring());
    EXPECT_EQ(spring.duration(), Spring(0.35, 0.8).settleTime());
    // Exactly 1, although the spring itself is then only within its tolerance of 1, so what is
    // moved ends on its target.
    EXPECT_EQ(spring.progress(spring.duration()), 1);
    // 250 ms lies well inside this spring's duration of about 473 ms, at a point where it is
    // beyond its target.
    EXPECT_GT(spring.progress(250ms), 1) << "the spring swings past its target on the way";

    const MotionCurve easeOut = MotionCurve::easeOut(120ms);
    EXPECT_EQ(easeOut.progress(0ms), 0);
    EXPECT_GT(easeOut.progress(60ms), 0.5) << "an ease-out covers most of the way in its first half";
    EXPECT_EQ(easeOut.progress(120ms), 1);
    EXPECT_LT(MotionCurve::easeIn(160ms).progress(80ms), 0.5);
    EXPECT_TRUE(MotionCurve::instant().isInstant());
    EXPECT_EQ(MotionCurve::instant().progress(0ms), 1);
}

TEST(ClockAnimationTest, StepsAFrameAtATimeAndEndsExactlyAtOne)
{
    ManualClock clock;
    ClockAnimation animation(clock);
    std::vector<qreal> steps;
    int done = 0;
    animation.start(MotionCurve::linear(100ms), [&](qreal progress) { steps.push_back(progress); }, [&] { ++done; });
    EXPECT_TRUE(animation.isRunning());
    // The first step comes from start() itself, before the clock has moved.
    ASSERT_EQ(steps, std::vector<qreal>{0});
    clock.advance(50ms);
    // The step at the start and those at 16, 32 and 48 ms make four, and 48 of 100 ms is a
    // progress of 0.48.
    EXPECT_EQ(steps.size(), 4u) << "one step a frame";
    EXPECT_NEAR(steps.back(), 0.48, 1e-9);
    clock.advance(50ms);
    // 100 is no multiple of the 16 ms frame, yet the animation has ended by then with a step of
    // exactly 1.
    EXPECT_EQ(steps.back(), 1);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(animation.isRunning());
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
}

// Covers three ways to cut an animation short. A new start and a stop drop its remaining steps and
// its end call, while finish() takes the last step and makes the end call at once.
TEST(ClockAnimationTest, ANewStartOrAStopEndsTheRunningOneWithoutItsEnd)
{
    ManualClock clock;
    ClockAnimation animation(clock);
    int firstDone = 0;
    int secondDone = 0;
    int firstSteps = 0;
    animation.start(MotionCurve::spring(0.3, 0.8), [&](qreal) { ++firstSteps; }, [&] { ++firstDone; });
    clock.advance(40ms);
    const int stepsBefore = firstSteps;
    qreal last = -1;
    animation.start(MotionCurve::easeOut(120ms), [&](qreal progress) { last = progress; }, [&] { ++secondDone; });
    clock.advance(1s);
    // The second's run of the clock would have carried the first spring to its end, had the new
    // start not replaced it.
    EXPECT_EQ(firstSteps, stepsBefore);
    EXPECT_EQ(firstDone, 0);
    EXPECT_EQ(secondDone, 1);
    EXPECT_EQ(last, 1);

    animation.start(MotionCurve::linear(100ms), [&](qreal progress) { last = progress; }, [&] { ++secondDone; });
    clock.advance(30ms);
    animation.stop();
    const qreal stoppedAt = last;
    clock.advance(1s);
    EXPECT_EQ(last, stoppedAt);
    EXPECT_EQ(secondDone, 1);
    // A stopped animation leaves nothing waiting on the clock.
    EXPECT_EQ(clock.pendingCount(), 0);

    animation.start(MotionCurve::linear(100ms), [&](qreal progress) { last = progress; }, [&] { ++secondDone; });
    // The clock is not moved here, so both the step to 1 and the end call come from finish()
    // itself.
    animation.finish();
    EXPECT_EQ(last, 1);
    EXPECT_EQ(secondDone, 2);
}

// The single step and the end call both happen inside start(), so there is no step at 0 and the
// clock is never advanced.
TEST(ClockAnimationTest, AnInstantCurveStepsOnceToItsEnd)
{
    ManualClock clock;
    ClockAnimation animation(clock);
    std::vector<qreal> steps;
    int done = 0;
    animation.start(MotionCurve::instant(), [&](qreal progress) { steps.push_back(progress); }, [&] { ++done; });
    EXPECT_EQ(steps, std::vector<qreal>{1});
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(animation.isRunning());
}
