#include <gtest/gtest.h>

#include "platform/desktop/SoundSinkLinux.h"

// There is no sound device here: playing must still return quietly, for known and unknown
// events alike, and reading the desktop's setting must not stop the program.
TEST(SoundSinkLinuxTest, PlayingReturnsQuietlyWhenNothingCanPlay)
{
    SoundSinkLinux sink;
    (void)sink.eventSoundsEnabled();
    sink.play(QStringLiteral("trash-empty"));
    sink.play(QStringLiteral("no-such-event"));
    SUCCEED();
}
