/*
 * Splits a stream of x positions into strokes by following the farthest point and counting each
 * return of `minTravel` from it, with state that lasts between calls until a shake completes or
 * reset() runs.
 */
#include "shelf/triggers/ShakeDetector.h"

#include <algorithm>
#include <cmath>

bool ShakeDetector::add(qreal x, double time)
{
    const qreal d = x - extreme;
    if (direction == 0) {
        if (!hasStart) {
            hasStart = true;
            extreme = x;
        } else if (std::abs(d) >= minTravel) {
            direction = d > 0 ? 1 : -1;
            extreme = x;
        }
        return false;
    }
    if (direction * d > 0) {
        extreme = x; // still the same way: the extreme follows the pointer
        return false;
    }
    if (std::abs(d) < minTravel)
        return false;
    // With the defaults, x = 0, 30, 5, 30, 5, 30 sets the direction at the first 30 and counts a
    // reversal at each later sample; the fourth completes the shake if all four fit in 0.6 s.
    direction = -direction;
    extreme = x;
    reversalTimes.push_back(time);
    reversalTimes.erase(
        std::remove_if(reversalTimes.begin(), reversalTimes.end(), [&](double r) { return time - r > window; }),
        reversalTimes.end());
    if (int(reversalTimes.size()) < minReversals)
        return false;
    reset();
    return true;
}

void ShakeDetector::reset()
{
    direction = 0;
    extreme = 0;
    hasStart = false;
    reversalTimes.clear();
}
