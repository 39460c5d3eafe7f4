#pragma once

#include "platform/x11/PointerMonitor.h"

// A pointer that the test moves and presses: set `state`, and press() runs the press handler
// as a left-button press anywhere would.
class FakePointerMonitor : public PointerMonitor
{
public:
    void setPressHandler(std::function<void()> handler) override
    {
        this->handler = std::move(handler);
        ++handlerSets;
    }
    PointerState query() override
    {
        ++queries;
        return state;
    }

    // Holds the left button down at `position` and runs the handler.
    void press(QPointF position)
    {
        state = {position, true};
        press();
    }
    void press()
    {
        if (handler)
            handler();
    }
    void moveTo(QPointF position) { state.position = position; }
    void release() { state.leftDown = false; }

    PointerState state;
    std::function<void()> handler;
    int handlerSets = 0;
    int queries = 0;
};
