/*
 * Reads the desktop's event-sound setting through GSettings and plays named sounds through a
 * single libcanberra context. The first play() tries to make that context, later calls reuse it,
 * and the destructor destroys it. The mutex guards the context and its failure flag between
 * concurrent play() calls. eventSoundsEnabled() uses neither, and play() does not consult the
 * setting.
 */
#include "platform/desktop/SoundSinkLinux.h"

#include "platform/core/Logging.h"

#include <canberra.h>
#include <gio/gio.h>

namespace {

constexpr const char *kSoundSchema = "org.gnome.desktop.sound";
constexpr const char *kEventSoundsKey = "event-sounds";

} // namespace

SoundSinkLinux::SoundSinkLinux() = default;

SoundSinkLinux::~SoundSinkLinux()
{
    if (m_context)
        ca_context_destroy(m_context);
}

bool SoundSinkLinux::eventSoundsEnabled() const
{
    // GSettings aborts on a schema or key it doesn't know, so both are looked up first.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return true;
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, kSoundSchema, TRUE);
    if (!schema)
        return true;
    bool enabled = true;
    // A schema without the key leaves the answer at true, as a missing schema does.
    if (g_settings_schema_has_key(schema, kEventSoundsKey)) {
        GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
        enabled = g_settings_get_boolean(settings, kEventSoundsKey);
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return enabled;
}

void SoundSinkLinux::play(const QString &eventId)
{
    const std::lock_guard lock(m_mutex);
    // A failed creation is remembered, so later calls return silently instead of trying again.
    if (!m_context && !m_contextFailed) {
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            m_contextFailed = true;
        } else {
            ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Kavvo", CA_PROP_APPLICATION_ID,
                                    "app.kavvo.Kavvo", nullptr);
        }
    }
    if (!m_context)
        return;
    // Named so that the UTF-8 bytes outlive both the play call and the log line.
    const QByteArray id = eventId.toUtf8();
    const int result = ca_context_play(m_context, 0, CA_PROP_EVENT_ID, id.constData(), nullptr);
    if (result != CA_SUCCESS)
        qCDebug(lcPlatform, "Could not play the sound %s: %s", id.constData(), ca_strerror(result));
}
