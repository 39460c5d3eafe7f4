/*
 * Decides, before Qt picks its platform theme, whether that theme should be the portal's.
 * preferPortalDialogs() reads the environment, gets the version from fileChooserVersion() over a
 * private bus connection, lets platformThemeFor() judge both and writes the answer back to the
 * environment for Qt to read. A failure on the way ends as an empty version, which leaves the
 * environment untouched.
 */
#include "platform/desktop/DesktopPortal.h"

#include <QFileInfo>
#include <QString>

#include <gio/gio.h>

namespace {

// Counts for each call by itself: the two calls in fileChooserVersion() can take 2 × 250 = 500 ms
// together.
constexpr int kCallTimeoutMs = 250;
constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";

// The result of a call, or null (the error dropped).
GVariant *call(GDBusConnection *bus, const char *service, const char *path, const char *interface,
               const char *method, GVariant *arguments, const char *replyType)
{
    GError *error = nullptr;
    // GIO turns a reply of any other type than `replyType` into an error, so callers can unpack
    // with a fixed format string. The floating `arguments` are consumed here; the reply belongs to
    // the caller, who must unref it.
    GVariant *reply =
        g_dbus_connection_call_sync(bus, service, path, interface, method, arguments, G_VARIANT_TYPE(replyType),
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
    if (error)
        g_error_free(error);
    return reply;
}

} // namespace

namespace DesktopPortal {

std::optional<uint> fileChooserVersion()
{
    // Without an address or the user's bus socket, GIO would try to launch a bus of its own.
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        && (runtimeDir.isEmpty() || !QFileInfo::exists(runtimeDir + QStringLiteral("/bus"))))
        return std::nullopt;
    // A connection of its own, closed at the end, leaves GIO's shared one to others.
    GError *error = nullptr;
    gchar *address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // The client flag runs the authentication handshake, and the message bus flag makes GIO say
    // Hello, without which a bus refuses further calls.
    GDBusConnection *bus = address ? g_dbus_connection_new_for_address_sync(
                                         address,
                                         GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                                              | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                         nullptr, nullptr, &error)
                                   : nullptr;
    g_free(address);
    // Covers both a missing address and a failed connection; `error` then holds whichever step
    // failed.
    if (!bus) {
        g_clear_error(&error);
        return std::nullopt;
    }
    std::optional<uint> version;
    if (GVariant *owned = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", g_variant_new("(s)", kPortalService), "(b)")) {
        // GLib writes a gboolean, which is as wide as an int, so a C++ bool would be too small to
        // receive it.
        gboolean running = FALSE;
        g_variant_get(owned, "(b)", &running);
        g_variant_unref(owned);
        if (running) {
            if (GVariant *reply = call(bus, kPortalService, "/org/freedesktop/portal/desktop",
                                       "org.freedesktop.DBus.Properties", "Get",
                                       g_variant_new("(ss)", "org.freedesktop.portal.FileChooser", "version"),
                                       "(v)")) {
                // Get wraps the property in a variant. Unpacking "v" gives a new reference to the
                // inner value, so value and reply are each released.
                GVariant *value = nullptr;
                g_variant_get(reply, "(v)", &value);
                // g_variant_get_uint32() requires exactly this type; a value of another type
                // leaves the version empty.
                if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32))
                    version = g_variant_get_uint32(value);
                g_variant_unref(value);
                g_variant_unref(reply);
            }
        }
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return version;
}

// With no requested theme, version 3 gives the portal's theme, while version 2 or no version gives
// an empty one; any requested theme gives an empty one whatever the version. The test for a
// version comes before the dereference.
QByteArray platformThemeFor(const QByteArray &requestedTheme, std::optional<uint> fileChooserVersion)
{
    // Older file choosers can't choose folders.
    if (!requestedTheme.isEmpty() || !fileChooserVersion || *fileChooserVersion < 3)
        return {};
    return QByteArray(portalTheme);
}

void preferPortalDialogs()
{
    // An unset variable and one set to nothing both read as empty, so both count as no choice.
    const QByteArray requested = qgetenv("QT_QPA_PLATFORMTHEME");
    if (!requested.isEmpty())
        return; // the user's choice stands, and the bus isn't asked
    const QByteArray theme = platformThemeFor(requested, fileChooserVersion());
    if (!theme.isEmpty())
        qputenv("QT_QPA_PLATFORMTHEME", theme);
}

} // namespace DesktopPortal
