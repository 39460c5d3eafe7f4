/*
 * Turns the opening and closing of a pane into changes of the window's width. An update with a new
 * state queues a resize step, which measures the window, lets the pure function step decide, then
 * stores the width still owed and resizes.
 */
#include "views/shell/WindowWidthKeeper.h"

#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

WindowWidthKeeper::Step WindowWidthKeeper::step(bool paneOpen, int paneWidth, const Window &window, int grewBy)
{
    if (window.fullScreenOrMaximized)
        return {0, grewBy};
    if (paneOpen) {
        const int frameRight = window.frame.x() + window.frame.width();
        // Uses x plus width because QRect::right() is one less. With a frame ending at 900, a work
        // area ending at 1000 and a pane of 300, the window grows by 100. Without a work area the
        // limit is the frame itself, so nothing grows.
        const int limit = window.work ? window.work->x() + window.work->width() : frameRight;
        const int grow = std::max(0, std::min(limit - frameRight, paneWidth));
        return {grow, grow};
    }
    if (grewBy > 0)
        return {-grewBy, 0};
    return {0, grewBy};
}

WindowWidthKeeper::WindowWidthKeeper(QWidget *view) : QObject(view), m_view(view)
{ }

void WindowWidthKeeper::update(bool paneOpen, int paneWidth)
{
    if (paneOpen == m_wasOpen)
        return;
    m_wasOpen = paneOpen;
    // After the current update, so that the window is never resized in the middle of one.
    QTimer::singleShot(0, this, [this, paneOpen, paneWidth] { resizeStep(paneOpen, paneWidth); });
}

void WindowWidthKeeper::resizeStep(bool paneOpen, int paneWidth)
{
    QWidget *window = m_view ? m_view->window() : nullptr;
    if (!window) {
        Q_EMIT stepped();
        return;
    }
    Window state;
    state.frame = window->frameGeometry();
    if (QScreen *screen = window->screen())
        state.work = screen->availableGeometry();
    state.fullScreenOrMaximized = window->isFullScreen() || window->isMaximized();
    const Step result = step(paneOpen, paneWidth, state, m_grewBy);
    m_grewBy = result.grewBy;
    if (result.widthChange != 0)
        window->resize(window->width() + result.widthChange, window->height());
    Q_EMIT stepped();
}
