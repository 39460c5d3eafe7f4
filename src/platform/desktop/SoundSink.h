#pragma once

#include <QString>

// Plays the desktop's event sounds (the freedesktop sound theme's named events, such as
// "trash-empty").
class SoundSink
{
public:
    virtual ~SoundSink() = default;

    // False when the user turned the desktop's event sounds off; true when the setting is on
    // or the desktop has none.
    virtual bool eventSoundsEnabled() const = 0;

    // Starts the named event sound and returns at once. Silent when nothing can play it;
    // never reports a failure.
    virtual void play(const QString &eventId) = 0;
};
