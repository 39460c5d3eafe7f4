#pragma once

#include "app/ClipboardHistoryControl.h"
#include "clipboard/panel/ClipboardController.h"
#include "clipboard/LazyClipboardController.h"

// The clipboard controller as the library window reaches it: the two sides live in folders
// that don't know each other, so the composition root joins them here. The controller is made
// when the panel is first asked for.
class ClipboardControllerBridge : public ClipboardHistoryControl
{
public:
    explicit ClipboardControllerBridge(LazyClipboardController &controller) : m_controller(controller) { }

    void toggle() override { m_controller.get().toggle(); }

private:
    LazyClipboardController &m_controller;
};
