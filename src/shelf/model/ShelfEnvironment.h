#pragma once

class Clock;
class DesktopServices;
class FolderChooser;
class ShelfServices;

// What the shelves use of the world outside them; the shelf library hands it to every shelf it
// makes or reads. A shelf goes without what is null: no estimates or exports without services,
// nothing opened or revealed without desktop services, no saving without a folder chooser.
// `clock` dates the closings and times every shelf's notices and must outlive the shelves;
// without it each shelf keeps a system clock of its own.
struct ShelfEnvironment
{
    ShelfServices *services = nullptr;
    DesktopServices *desktop = nullptr;
    FolderChooser *folderChooser = nullptr;
    Clock *clock = nullptr;
};
