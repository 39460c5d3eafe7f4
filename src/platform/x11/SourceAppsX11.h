#pragma once

#include "platform/x11/SourceApps.h"
#include "platform/x11/WindowAppIdentity.h"

#include <QHash>
#include <QList>

#include <functional>

#include <xcb/xcb.h>

class XConnection;

// SourceApps from the window manager's root properties: _NET_ACTIVE_WINDOW for the active
// window, _NET_CLIENT_LIST for the managed ones (those of type NORMAL, or of no type, count).
// What a window says about its application (WindowAppIdentity) is turned into an application
// by `resolve`, which knows the desktop entries; `nameOf` names an id no window shows.
class SourceAppsX11 : public SourceApps
{
public:
    using Resolve = std::function<std::optional<SourceApp>(const WindowAppIdentity &identity)>;
    using NameOf = std::function<std::optional<QString>(const QString &id)>;

    // The id of Kavvo's own desktop entry, never among the running applications.
    static QString ownId() { return QStringLiteral("app.kavvo.Kavvo"); }

    SourceAppsX11(XConnection &connection, Resolve resolve, NameOf nameOf);

    std::optional<SourceApp> activeApp() const override;
    QList<SourceApp> runningApps() const override;
    std::optional<QString> name(const QString &id) const override;

    // What these windows say about their applications, read with one round trip.
    QList<WindowAppIdentity> identities(const QList<xcb_window_t> &windows) const;

private:
    xcb_atom_t atom(const char *name) const;
    QList<xcb_window_t> windowList(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const;

    XConnection &m_connection;
    Resolve m_resolve;
    NameOf m_nameOf;
    mutable QHash<QByteArray, xcb_atom_t> m_atoms;
};
