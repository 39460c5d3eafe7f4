#pragma once

#include <functional>

class ClipAppIcons;
class ClipboardHistory;
class FolderChooser;
class Settings;
class ShelfRecipeStore;
class SourceApps;
class WatchedFolderStore;
class WorkerPool;

// What the settings window reaches of the running app. The app gives the hooks that act on a
// change: one left empty is reported (KAVVO_ASSERT) when a row needs it, and does nothing. The
// stores may be missing: their rows are then left out.
struct SettingsServices
{
    std::function<void(bool on)> setClipboardCollecting;
    // Whether the clipboard is recorded; the stored setting answers without it.
    std::function<bool()> isCollectingClipboard;
    std::function<void()> refreshWatchedFolders;
    std::function<void()> applyDragSettings;

    // The user's settings, which the drag switches, the appearance and the default view write.
    Settings *settings = nullptr;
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
