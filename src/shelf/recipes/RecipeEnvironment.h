#pragma once

class DesktopServices;
class ShelfServices;
class SystemClipboard;
class WorkerPool;

// What a recipe run uses of the world: the export engine for the work folder, conversions and
// archives (without it a run fails as the export does, unable to make its folder); the clipboard
// for the copy step and the desktop for the reveal step (without them those steps only leave
// their message); the pool the run's file work and scripts run on (without it a run fails as
// without the export engine). The app gives all four, and all must outlive the run; one that is
// missing is reported (KAVVO_ASSERT).
struct RecipeEnvironment
{
    ShelfServices *services = nullptr;
    SystemClipboard *clipboard = nullptr;
    DesktopServices *desktop = nullptr;
    WorkerPool *files = nullptr;
};
