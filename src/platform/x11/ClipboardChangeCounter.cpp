/*
 * Builds the clipboard's change counter by pointing the general selection watcher at CLIPBOARD.
 */
#include "platform/x11/ClipboardChangeCounter.h"

#include "platform/x11/SelectionWatcherX11.h"

std::unique_ptr<SelectionWatcher> ClipboardChangeCounter::create(XConnection &connection)
{
    return SelectionWatcherX11::create(connection, QByteArrayLiteral("CLIPBOARD"));
}
