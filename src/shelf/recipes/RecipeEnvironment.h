#pragma once

class DesktopServices;
class ShelfServices;
class SystemClipboard;

// What a recipe run uses of the world: the export engine for the work folder, conversions and
// archives, the clipboard for the copy step and the desktop for the reveal step. The app gives
// all three, and all must outlive the run. One that is missing is reported (KAVVO_ASSERT): a run
// without the engine then fails as the export does, unable to make its folder, and the copy and
// reveal steps only leave their message.
struct RecipeEnvironment
{
    ShelfServices *services = nullptr;
    SystemClipboard *clipboard = nullptr;
    DesktopServices *desktop = nullptr;
};
