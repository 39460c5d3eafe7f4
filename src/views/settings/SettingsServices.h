#pragma once

#include <functional>

// What the settings window reaches of the running app. Each part may be missing: its rows then
// do nothing.
struct SettingsServices
{
    std::function<void(bool on)> setClipboardCollecting;
    std::function<bool()> isCollectingClipboard;
    std::function<void()> refreshWatchedFolders;
    std::function<void()> applyDragSettings;
};
