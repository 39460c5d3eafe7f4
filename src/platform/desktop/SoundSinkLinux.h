#pragma once

#include <mutex>

#include "platform/desktop/SoundSink.h"

struct ca_context;

// Event sounds through libcanberra, with GNOME's org.gnome.desktop.sound "event-sounds" key
// (read through GIO, only when that schema and key are installed) as the on/off setting.
class SoundSinkLinux : public SoundSink
{
public:
    SoundSinkLinux();
    ~SoundSinkLinux() override;
    SoundSinkLinux(const SoundSinkLinux &) = delete;
    SoundSinkLinux &operator=(const SoundSinkLinux &) = delete;

    bool eventSoundsEnabled() const override;
    void play(const QString &eventId) override;

private:
    std::mutex m_mutex;
    ca_context *m_context = nullptr; // made on first play; kept so that a sound plays out
    bool m_contextFailed = false;
};
