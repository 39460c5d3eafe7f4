#pragma once

class DesktopServices;
class ShelfServices;
class SystemClipboard;

// What a recipe run uses of the world: the export engine for output folders, conversions,
// archives and copies; the clipboard for the copy step; the desktop for the reveal step. A run
// goes without what is null: the copy and reveal steps then do nothing but their message. All
// must outlive the run.
struct RecipeEnvironment
{
    ShelfServices *services = nullptr;
    SystemClipboard *clipboard = nullptr;
    DesktopServices *desktop = nullptr;
};
