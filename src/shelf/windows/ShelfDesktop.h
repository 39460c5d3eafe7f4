#pragma once

#include "platform/x11/GlobalHotKey.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <memory>

class PointerMonitor;
class ThumbnailService;
class SelectionWatcher;

// What the shelf controller reaches of the desktop and of the rest of the app. The app gives
// every hook: one left empty is reported (KAVVO_ASSERT) when it is needed, and does nothing.
// The pointers may be null: the drag triggers go without X11, and icons stand in for
// thumbnails.
struct ShelfDesktop
{
    // Registers the shelves' hot key with its handler; null when it can't be had.
    using HotKeyFactory = std::function<std::unique_ptr<GlobalHotKey>(GlobalHotKey::Handler)>;

    // Registers Meta+Alt+S at install; the key it makes is null when it can't be had.
    HotKeyFactory hotKeys;
    // The pointer and the drag selection that the drag triggers watch.
    PointerMonitor *pointer = nullptr;
    SelectionWatcher *drags = nullptr;
    // The tray menu's rows that open the rest of the app.
    std::function<void()> clipboardHistory;
    std::function<void()> openApp;
    std::function<void()> settings;
    // The shelf menus' "Edit Actions…": the settings on the shelf actions.
    std::function<void()> actionSettings;
    // Makes the shelf items' thumbnails off the GUI thread.
    ThumbnailService *thumbnails = nullptr;
    // Shows files in the app's one preview window, from the one at `index`.
    std::function<void(const QList<QUrl> &files, int index)> preview;
};
