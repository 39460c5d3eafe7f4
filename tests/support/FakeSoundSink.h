#pragma once

#include <QStringList>

#include "platform/desktop/SoundSink.h"

// A sound output that records what it is asked to play ("played trash-empty").
class FakeSoundSink : public SoundSink
{
public:
    bool eventSoundsEnabled() const override { return soundsEnabled; }
    void play(const QString &eventId) override { calls.append(QStringLiteral("played ") + eventId); }

    bool soundsEnabled = true;
    QStringList calls;
};
