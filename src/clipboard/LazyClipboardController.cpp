/*
 * Makes the clipboard controller through its factory on the first get() and returns the same one
 * from then on.
 */
#include "clipboard/LazyClipboardController.h"

#include "clipboard/panel/ClipboardController.h"

LazyClipboardController::LazyClipboardController(Factory factory) : m_factory(std::move(factory)) { }

// Defined here because destroying the unique_ptr needs the complete ClipboardController.
LazyClipboardController::~LazyClipboardController() = default;

ClipboardController &LazyClipboardController::get()
{
    if (!m_controller)
        m_controller = m_factory();
    // The factory must not return null, as its result is dereferenced unchecked.
    return *m_controller;
}
