/*
 * Reports X11 as available exactly when the shared connection exists.
 */
#include "platform/x11/Platform.h"

#include "platform/x11/XConnection.h"

namespace Platform {

bool hasX11()
{
    return XConnection::shared() != nullptr;
}

} // namespace Platform
