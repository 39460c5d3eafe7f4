#pragma once

#include <functional>
#include <memory>

class ClipboardController;

// The one clipboard controller of the process, made on its first use: making it starts reading
// the saved history on a worker thread, so recording can start at once. Everything that
// opens the clipboard panel, records or reads the history reaches the controller through this
// object. GUI thread only.
class LazyClipboardController
{
public:
    using Factory = std::function<std::unique_ptr<ClipboardController>()>;

    explicit LazyClipboardController(Factory factory);
    ~LazyClipboardController();

    // The controller, made now when it does not exist yet.
    ClipboardController &get();
    // The controller when it was made, else null; never makes it.
    ClipboardController *ifMade() const { return m_controller.get(); }

private:
    Factory m_factory;
    std::unique_ptr<ClipboardController> m_controller;
};
