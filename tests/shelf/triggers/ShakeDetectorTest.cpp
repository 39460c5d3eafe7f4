#include <gtest/gtest.h>

#include "shelf/triggers/ShakeDetector.h"

#include <vector>

namespace {

struct Strokes
{
    const char *name;
    qreal stroke;         // length of each stroke
    int samplesPerStroke; // the stroke is walked in this many equal steps
    double step;          // seconds between samples
    int strokes;
    std::vector<int> fires; // indexes of the samples at which add() returned true
};

// Feeds a start sample and then `strokes` alternating strokes rightwards and leftwards.
std::vector<int> firesOf(const Strokes &row)
{
    ShakeDetector detector;
    std::vector<int> fires;
    qreal x = 500;
    double t = 0;
    int index = 0;
    if (detector.add(x, t))
        fires.push_back(index);
    for (int stroke = 0; stroke < row.strokes; ++stroke) {
        const qreal sign = stroke % 2 == 0 ? 1 : -1;
        for (int i = 0; i < row.samplesPerStroke; ++i) {
            x += sign * row.stroke / row.samplesPerStroke;
            t += row.step;
            ++index;
            if (detector.add(x, t))
                fires.push_back(index);
        }
    }
    return fires;
}

} // namespace

TEST(ShakeDetectorTest, FiveStrokesOfEnoughTravelWithinTheWindowAreAShake)
{
    const Strokes rows[] = {
        // The first stroke only sets the direction; the fifth completes the fourth reversal.
        {"24 px strokes", 24, 1, 0.1, 5, {5}},
        {"23 px strokes never count", 23, 1, 0.1, 12, {}},
        {"four strokes are not enough", 24, 1, 0.1, 4, {}},
        // The extreme follows the pointer, so a stroke walked in small steps counts whole.
        {"strokes in 8 px steps", 24, 3, 0.03, 5, {15}},
        // After a shake the detector starts over: the next start sample, then five more strokes.
        {"a second shake in the same press", 24, 1, 0.1, 11, {5, 11}},
        // Reversals 0.25 s apart: four span 0.75 s, and the oldest falls out as each new one comes.
        {"reversals spread past 0.6 s", 40, 1, 0.25, 20, {}},
        // Reversals 0.19 s apart: four span 0.57 s.
        {"reversals within 0.6 s", 40, 1, 0.19, 5, {5}},
    };
    for (const Strokes &row : rows)
        EXPECT_EQ(firesOf(row), row.fires) << row.name;
}

TEST(ShakeDetectorTest, SlowReversalsGiveWayToQuickOnes)
{
    ShakeDetector detector;
    const std::vector<std::pair<qreal, double>> samples = {
        {0, 0.0}, {30, 0.1},           // start, direction
        {0, 1.0}, {30, 2.0},           // two slow reversals
        {0, 2.1}, {30, 2.2}, {0, 2.3}, // three quick ones: with the one at 2.0, four within 0.6 s
    };
    std::vector<bool> results;
    for (const auto &[x, t] : samples)
        results.push_back(detector.add(x, t));
    EXPECT_EQ(results, std::vector<bool>({false, false, false, false, false, false, true}));
    // Fired and reset: thresholds kept, the strokes forgotten.
    EXPECT_EQ(detector.direction, 0);
    EXPECT_FALSE(detector.hasStart);
    EXPECT_TRUE(detector.reversalTimes.empty());
    EXPECT_EQ(detector.minTravel, 24);
}
