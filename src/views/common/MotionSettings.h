#pragma once

class QObject;

// Whether the views move and scale, or only fade and change at once: the desktop's reduced
// motion setting, read when the app starts and followed while it runs. Views ask each time a
// motion starts, so a change of the setting applies from the next one. GUI thread only.
class MotionSettings
{
public:
    static bool reduced();
    // Sets the answer, for the app's start and for tests.
    static void setReduced(bool reduced);
    // Reads the desktop's setting now and again each time it changes, while `context` lives.
    static void followDesktop(QObject *context);
};
