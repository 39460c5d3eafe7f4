#pragma once

#include <functional>

class ClipAppIcons;
class ClipboardHistory;
class Defaults;
class FolderChooser;
class ShelfRecipeStore;
class SourceApps;
class WatchedFolderStore;
class WorkerPool;

// What the settings window reaches of the running app. Each part may be missing: its rows then
// do nothing (hooks) or are left out (stores).
struct SettingsServices
{
    std::function<void(bool on)> setClipboardCollecting;
    std::function<bool()> isCollectingClipboard;
    std::function<void()> refreshWatchedFolders;
    std::function<void()> applyDragSettings;

    // The user's settings, which the drag switches, the appearance and the default view write.
    Defaults *defaults = nullptr;
    // The shelves' recipes and watched folders, and the clipboard history, which the tabs edit.
    // The history is asked for when its section is first made: getting it may read it.
    ShelfRecipeStore *recipes = nullptr;
    WatchedFolderStore *watchedFolders = nullptr;
    std::function<ClipboardHistory *()> clipboardHistory;
    // The running applications offered by "Never Record an App", and their names.
    SourceApps *sourceApps = nullptr;
    // The icons of the applications never recorded.
    ClipAppIcons *appIcons = nullptr;
    // Asks for the watched folders and the folders of "Save to Folder…".
    FolderChooser *folderChooser = nullptr;
    // Where folders are listed off the GUI thread (the Scripts folder).
    WorkerPool *files = nullptr;
};
