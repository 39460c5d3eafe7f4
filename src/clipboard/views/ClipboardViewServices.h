#pragma once

#include "shelf/model/ShelfItem.h"

#include <QList>

#include <functional>

// What the clipboard panel's views reach beyond the history. The app gives both; one left empty
// is reported (KAVVO_ASSERT) when it is used, and does nothing.
struct ClipboardViewServices
{
    // Puts items on the shelves' target shelf and shows it.
    std::function<void(const QList<ShelfItem> &items)> addToShelf;
    // Turns clipboard recording on (the history-off banner's "Turn On").
    std::function<void()> turnOnRecording;
};
