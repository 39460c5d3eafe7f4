#pragma once

#include "platform/x11/SelectionWatcher.h"

#include <QByteArray>

#include <memory>

#include <xcb/xcb.h>

class XConnection;

// A SelectionWatcher over the XFixes extension: the server tells the connection about every
// new owner of the selection (and about an owner that went away), and the count moves by one
// for each. Events arrive through the connection's event filters; the watcher takes none of
// them from other filters, so several watchers may count the same selection.
class SelectionWatcherX11 : public SelectionWatcher
{
public:
    // A watcher of the selection named `selection`; null when the server lacks XFixes.
    static std::unique_ptr<SelectionWatcherX11> create(XConnection &connection, const QByteArray &selection);
    ~SelectionWatcherX11() override;

    quint64 changeCount() const override { return m_count; }

private:
    SelectionWatcherX11(XConnection &connection, xcb_atom_t selection, quint8 notifyEvent);

    XConnection &m_connection;
    xcb_atom_t m_selection;
    quint8 m_notifyEvent;
    int m_filter = 0;
    quint64 m_count = 0;
};
