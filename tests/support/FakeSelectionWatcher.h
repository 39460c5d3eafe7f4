#pragma once

#include "platform/x11/SelectionWatcher.h"

// A selection whose owner changes when the test says so.
class FakeSelectionWatcher : public SelectionWatcher
{
public:
    quint64 changeCount() const override { return count; }
    void bump() { ++count; }

    quint64 count = 0;
};
