#pragma once

#include "platform/x11/SelectionWatcher.h"

#include <memory>

class XConnection;

// The change count of the clipboard: a watcher of the CLIPBOARD selection's owner, which moves
// with every copy made in any X client.
namespace ClipboardChangeCounter {

// Null when the server lacks the XFixes extension.
std::unique_ptr<SelectionWatcher> create(XConnection &connection);

} // namespace ClipboardChangeCounter
