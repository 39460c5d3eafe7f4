#pragma once

#include <QtGlobal>

#include <vector>

// Recognises a shake from successive pointer x positions: five alternating strokes of at least
// `minTravel` each, whose four reversals lie within `window` seconds of each other. A reversal
// counts at the sample where the pointer has come back `minTravel` from the farthest point of
// the stroke, not at the turning point. A plain value; every field may be read.
struct ShakeDetector
{
    int minReversals = 4;
    qreal minTravel = 24;
    double window = 0.6;

    int direction = 0; // 0 none yet, 1 rightwards, -1 leftwards
    qreal extreme = 0; // the start point while direction is 0, else the farthest x of this stroke
    bool hasStart = false;
    std::vector<double> reversalTimes; // of the reversals within the window, oldest first

    // Feeds one x position taken at `time` (seconds); true exactly when it completes a shake,
    // after which the detector starts over.
    bool add(qreal x, double time);
    // Forgets the strokes; the thresholds stay.
    void reset();
};
