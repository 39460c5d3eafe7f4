/*
 * Asks the sink whether event sounds are on before handing it the sound.
 */
#include "library/actions/TrashFeedback.h"

#include <QString>

namespace TrashFeedback {

void playSound(SoundSink &sink)
{
    if (!sink.eventSoundsEnabled())
        return;
    // The id is plain ASCII, so Latin-1 decodes it exactly.
    sink.play(QString::fromLatin1(soundEventId));
}

} // namespace TrashFeedback
