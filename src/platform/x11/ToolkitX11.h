#pragma once

#include <xcb/xcb.h>

// The toolkit's own X connection, for reading and setting properties of Kavvo's windows (which
// that connection made), and atoms on it. GUI thread only.
namespace ToolkitX11 {

// The connection; null off X11.
xcb_connection_t *connection();

// The atom of that name, made when `create` and it doesn't exist yet; XCB_NONE when it can't
// be had (or doesn't exist and isn't to be made).
xcb_atom_t atom(xcb_connection_t *connection, const char *name, bool create = true);

} // namespace ToolkitX11
