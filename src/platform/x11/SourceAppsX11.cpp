/*
 * Finds applications through properties that the window manager and the windows set. Root window
 * properties give the active window or the list of managed ones, identities() reads what those
 * windows say about their application, and the m_resolve callback turns that into an app. Replies
 * are waited for in place, so work over several windows sends its requests before the first wait,
 * and a drain is scheduled afterwards for events read meanwhile. Atoms are cached across calls.
 */
#include "platform/x11/SourceAppsX11.h"

#include "platform/x11/XConnection.h"

#include <QGuiApplication>
#include <QSet>

#include <cstdlib>

namespace {

// Copies the bytes, so the caller may free the reply straight after. A failed request (null, as
// for a window closed meanwhile) and an unset property both give an empty array.
QByteArray value(xcb_get_property_reply_t *reply)
{
    if (!reply || reply->type == XCB_NONE)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
}

} // namespace

SourceAppsX11::SourceAppsX11(XConnection &connection, Resolve resolve, NameOf nameOf)
    : m_connection(connection), m_resolve(std::move(resolve)), m_nameOf(std::move(nameOf))
{ }

xcb_atom_t SourceAppsX11::atom(const char *name) const
{
    const QByteArray key(name);
    const auto known = m_atoms.constFind(key);
    if (known != m_atoms.cend())
        return *known;
    xcb_connection_t *c = m_connection.connection();
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(key.size()), key.constData()), nullptr);
    m_connection.scheduleDrain();
    const xcb_atom_t found = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    // A failed lookup isn't cached, so the next call asks the server again.
    if (found != XCB_NONE)
        m_atoms.insert(key, found);
    return found;
}

QList<xcb_window_t> SourceAppsX11::windowList(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
{
    xcb_connection_t *c = m_connection.connection();
    // The length counts 32-bit units, so at most 4096 windows are read.
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr);
    m_connection.scheduleDrain();
    QList<xcb_window_t> windows;
    if (reply && reply->format == 32) {
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(reply));
        // The value's length is in bytes: 12 bytes make three windows. An unset property has
        // format 0 and leaves the list empty.
        windows = QList<xcb_window_t>(ids, ids + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return windows;
}

// Gives one entry per window in the order passed in, an empty one for a window that has gone or
// names nothing.
QList<WindowAppIdentity> SourceAppsX11::identities(const QList<xcb_window_t> &windows) const
{
    xcb_connection_t *c = m_connection.connection();
    const xcb_atom_t gtk = atom("_GTK_APPLICATION_ID");
    const xcb_atom_t kde = atom("_KDE_NET_WM_DESKTOP_FILE");
    struct Asked
    {
        xcb_get_property_cookie_t gtk, kde, wmClass;
    };
    QList<Asked> asked;
    // All requests go out before a reply is awaited, so ten windows cost about one round trip
    // rather than thirty.
    for (const xcb_window_t window : windows) {
        asked.append({xcb_get_property(c, 0, window, gtk, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                      xcb_get_property(c, 0, window, kde, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                      xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256)});
    }
    QList<WindowAppIdentity> found;
    for (const Asked &cookies : asked) {
        WindowAppIdentity identity;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookies.gtk, nullptr);
        identity.gtkApplicationId = QString::fromUtf8(value(reply));
        std::free(reply);
        reply = xcb_get_property_reply(c, cookies.kde, nullptr);
        identity.kdeDesktopFile = QString::fromUtf8(value(reply));
        std::free(reply);
        reply = xcb_get_property_reply(c, cookies.wmClass, nullptr);
        // Two strings, each ending in a NUL: the instance, then the class.
        const QList<QByteArray> parts = value(reply).split('\0');
        std::free(reply);
        // value() gives an empty string past the end, so a missing class needs no check. The bytes
        // of "navigator", NUL, "Firefox", NUL split into those two names and an empty third part,
        // which is ignored.
        identity.wmInstance = QString::fromLatin1(parts.value(0));
        identity.wmClass = QString::fromLatin1(parts.value(1));
        found.append(identity);
    }
    m_connection.scheduleDrain();
    return found;
}

std::optional<SourceApp> SourceAppsX11::activeApp() const
{
    const QList<xcb_window_t> active = windowList(m_connection.root(), atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (active.isEmpty() || active.first() == XCB_NONE)
        return std::nullopt;
    const WindowAppIdentity identity = identities({active.first()}).value(0);
    if (identity.isEmpty())
        return std::nullopt;
    std::optional<SourceApp> app = m_resolve(identity);
    // Kavvo's own window, where no installed entry names it: the name it runs under.
    if (app && app->id == ownId() && app->name.isEmpty())
        app->name = QGuiApplication::applicationDisplayName();
    return app;
}

QList<SourceApp> SourceAppsX11::runningApps() const
{
    const QList<xcb_window_t> clients = windowList(m_connection.root(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    const xcb_atom_t windowType = atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t normal = atom("_NET_WM_WINDOW_TYPE_NORMAL");
    xcb_connection_t *c = m_connection.connection();
    QList<xcb_get_property_cookie_t> types;
    for (const xcb_window_t window : clients)
        types.append(xcb_get_property(c, 0, window, windowType, XCB_ATOM_ATOM, 0, 32));
    QList<xcb_window_t> ordinary;
    for (qsizetype i = 0; i < clients.size(); ++i) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(c, types[i], nullptr);
        // A managed window that names no type is an ordinary one.
        bool isNormal = !reply || reply->type == XCB_NONE || xcb_get_property_value_length(reply) < 4;
        // The first type alone decides, as windows list their types in order of preference: one
        // that puts dialog first and normal second is left out.
        if (!isNormal)
            isNormal = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply))[0] == normal;
        std::free(reply);
        if (isNormal)
            ordinary.append(clients[i]);
    }
    m_connection.scheduleDrain();

    QList<SourceApp> apps;
    // Starting with Kavvo's own id leaves it out by the same test that drops an application's
    // second window.
    QSet<QString> seen{ownId()};
    for (const WindowAppIdentity &identity : identities(ordinary)) {
        if (identity.isEmpty())
            continue;
        const std::optional<SourceApp> app = m_resolve(identity);
        if (!app || app->id.isEmpty() || seen.contains(app->id))
            continue;
        seen.insert(app->id);
        apps.append(*app);
    }
    return apps;
}

std::optional<QString> SourceAppsX11::name(const QString &id) const
{
    // Queries the windows afresh on each call. Kavvo's own id is never among the running apps and
    // an app without a name is skipped, so both fall through to m_nameOf.
    for (const SourceApp &app : runningApps()) {
        if (app.id == id && !app.name.isEmpty())
            return app.name;
    }
    return m_nameOf(id);
}
