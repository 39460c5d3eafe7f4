#pragma once

#include <QList>
#include <QUrl>

#include <functional>

class Clock;
class DesktopServices;
class ShelfRecipeActions;
class ThumbnailService;

// What a shelf's views reach beyond their own shelf. Each part may be missing: the views then
// go without it (no recipes, icons in place of thumbnails, no settings link).
struct ShelfViewServices
{
    // The app's clock, which the views' motion steps on; without one a view keeps a system
    // clock of its own.
    Clock *clock = nullptr;
    ShelfRecipeActions *recipes = nullptr;
    ThumbnailService *thumbnails = nullptr;
    // Hands a shelf's files to the mail program ("Share…").
    DesktopServices *desktop = nullptr;
    // Brings the settings window forward.
    std::function<void()> openSettings;
    // Rebuilds the tray items of pinned shelves after a shelf's pin changed.
    std::function<void()> refreshPinned;
    // Shows the files in the app's one preview window, from the one at `index`.
    std::function<void(const QList<QUrl> &files, int index)> preview;
};
