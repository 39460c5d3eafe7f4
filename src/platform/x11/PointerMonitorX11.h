#pragma once

#include "platform/x11/PointerMonitor.h"

#include <memory>

#include <xcb/xcb.h>

class XConnection;

// A PointerMonitor over XInput2: raw button presses of every master pointer, selected on the
// root window, arrive even while another client holds a grab. Raw events carry the physical
// button, so the left button is the one that the server's pointer mapping turns into button 1;
// the mapping is read again when it changes. query() asks the server for the pointer at once
// and then hands the events that came meanwhile to the connection's filters, so their handlers
// may run inside it.
class PointerMonitorX11 : public PointerMonitor
{
public:
    // A monitor on `connection`; null when the server lacks XInput 2.2.
    static std::unique_ptr<PointerMonitorX11> create(XConnection &connection);
    ~PointerMonitorX11() override;

    void setPressHandler(std::function<void()> handler) override { m_handler = std::move(handler); }
    PointerState query() override;

private:
    PointerMonitorX11(XConnection &connection, quint8 opcode);
    bool handleEvent(const xcb_generic_event_t *event);
    void readLeftButton();

    XConnection &m_connection;
    quint8 m_opcode;
    int m_filter = 0;
    quint32 m_leftButton = 1;
    std::function<void()> m_handler;
};
