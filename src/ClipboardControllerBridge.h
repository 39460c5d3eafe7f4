#pragma once

#include "app/ClipboardHistoryControl.h"
#include "clipboard/panel/ClipboardController.h"

// The clipboard controller as the library window reaches it: the two sides live in folders
// that don't know each other, so the composition root joins them here.
class ClipboardControllerBridge : public ClipboardHistoryControl
{
public:
    explicit ClipboardControllerBridge(ClipboardController &controller) : m_controller(controller) { }

    void toggle() override { m_controller.toggle(); }

private:
    ClipboardController &m_controller;
};
