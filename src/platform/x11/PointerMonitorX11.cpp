#include "platform/x11/PointerMonitorX11.h"

#include "platform/x11/ScreenCoordinates.h"
#include "platform/x11/XConnection.h"

#include <xcb/xinput.h>

#include <cstdlib>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

std::unique_ptr<PointerMonitorX11> PointerMonitorX11::create(XConnection &connection)
{
    xcb_connection_t *c = connection.connection();
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(c, &xcb_input_id);
    if (!extension || !extension->present)
        return nullptr;
    // Raw events reach the root during other clients' grabs only for clients that speak 2.1 or
    // later; the server answers with the highest version both sides know.
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr), &std::free);
    connection.scheduleDrain();
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 2))
        return nullptr;
    return std::unique_ptr<PointerMonitorX11>(new PointerMonitorX11(connection, extension->major_opcode));
}

PointerMonitorX11::PointerMonitorX11(XConnection &connection, quint8 opcode)
    : m_connection(connection), m_opcode(opcode)
{
    readLeftButton();
    m_filter = m_connection.addEventFilter([this](const xcb_generic_event_t *event) { return handleEvent(event); });
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } select{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    xcb_input_xi_select_events(m_connection.connection(), m_connection.root(), 1, &select.head);
    xcb_flush(m_connection.connection());
}

PointerMonitorX11::~PointerMonitorX11()
{
    m_connection.removeEventFilter(m_filter);
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } none{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, 0};
    xcb_input_xi_select_events(m_connection.connection(), m_connection.root(), 1, &none.head);
    xcb_flush(m_connection.connection());
}

void PointerMonitorX11::readLeftButton()
{
    xcb_connection_t *c = m_connection.connection();
    Reply<xcb_get_pointer_mapping_reply_t> mapping(
        xcb_get_pointer_mapping_reply(c, xcb_get_pointer_mapping(c), nullptr), &std::free);
    m_connection.scheduleDrain();
    m_leftButton = 1;
    if (!mapping)
        return;
    const uint8_t *map = xcb_get_pointer_mapping_map(mapping.get());
    const int length = xcb_get_pointer_mapping_map_length(mapping.get());
    for (int physical = 0; physical < length; ++physical) {
        if (map[physical] == 1) {
            m_leftButton = quint32(physical + 1);
            return;
        }
    }
    m_leftButton = 0; // no physical button acts as the left one
}

bool PointerMonitorX11::handleEvent(const xcb_generic_event_t *event)
{
    const quint8 type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        if (reinterpret_cast<const xcb_mapping_notify_event_t *>(event)->request == XCB_MAPPING_POINTER)
            readLeftButton();
        return false;
    }
    if (type != XCB_GE_GENERIC)
        return false;
    const auto *generic = reinterpret_cast<const xcb_ge_generic_event_t *>(event);
    if (generic->extension != m_opcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return false;
    const auto *press = reinterpret_cast<const xcb_input_raw_button_press_event_t *>(event);
    if (m_leftButton != 0 && press->detail == m_leftButton && m_handler) {
        const std::function<void()> handler = m_handler; // it may replace itself
        handler();
    }
    return false; // other filters may watch the presses too
}

PointerState PointerMonitorX11::query()
{
    xcb_connection_t *c = m_connection.connection();
    Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, m_connection.root()), nullptr), &std::free);
    // Events read while waiting are handed on here and now rather than through a queued drain:
    // this runs 60 times a second during a press, and a posted call per poll costs about as
    // much as the poll itself. Inside a drain this returns at once and that drain's loop reads
    // them.
    m_connection.drainEvents();
    if (!pointer)
        return {};
    return {ScreenCoordinates::fromDevicePixels(QPoint(pointer->root_x, pointer->root_y),
                                                ScreenCoordinates::deviceScreens()),
            (pointer->mask & XCB_BUTTON_MASK_1) != 0};
}
