#pragma once

#include <QPointF>

#include <functional>

// Where the pointer is and whether its left button is down, read when asked.
struct PointerState
{
    QPointF position; // Qt global coordinates, logical pixels
    bool leftDown = false;
};

// The pointer over the whole desktop, in every application: a call on each press of the left
// button, and the pointer's position and left button read on demand. GUI thread only.
class PointerMonitor
{
public:
    virtual ~PointerMonitor() = default;

    // `handler` runs on the GUI thread at every left-button press anywhere; it replaces the
    // handler set before (an empty one runs nothing).
    virtual void setPressHandler(std::function<void()> handler) = 0;
    virtual PointerState query() = 0;
};
