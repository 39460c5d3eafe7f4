#pragma once

class Clock;
class DesktopServices;
class FolderChooser;
class ShelfServices;
class WorkerPool;

// What the shelves use of the world outside them; the shelf library hands it to every shelf it
// makes or reads. A shelf goes without what is null: no estimates or exports without services,
// nothing opened or revealed without desktop services, no saving without a folder chooser.
// `clock` dates the closings and times every shelf's notices and must outlive the shelves;
// without it each shelf keeps a system clock of its own. `writer`, a serial queue that outlives
// the shelves, is where the index and the shelves' files are encoded and written, one after the
// other in the order they were asked for; without it they are written at once on the GUI thread.
struct ShelfEnvironment
{
    ShelfServices *services = nullptr;
    DesktopServices *desktop = nullptr;
    FolderChooser *folderChooser = nullptr;
    Clock *clock = nullptr;
    WorkerPool *writer = nullptr;
};
