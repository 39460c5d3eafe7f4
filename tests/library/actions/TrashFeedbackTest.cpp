/*
 * Plays the trash sound into a recording fake, expecting one entry at first and none once sounds
 * are disabled.
 */
#include <gtest/gtest.h>

#include "library/actions/TrashFeedback.h"
#include "support/FakeSoundSink.h"

TEST(TrashFeedbackTest, PlaysTheTrashSoundOnlyWhenEventSoundsAreOn)
{
    FakeSoundSink sink;
    TrashFeedback::playSound(sink);
    EXPECT_EQ(sink.calls, QStringList{QStringLiteral("played trash-empty")});

    // The first call's entry would otherwise fail the emptiness check below.
    sink.calls.clear();
    sink.soundsEnabled = false;
    TrashFeedback::playSound(sink);
    EXPECT_TRUE(sink.calls.isEmpty());
}
