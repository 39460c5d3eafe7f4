#pragma once

class DesktopServices;
class ShelfServices;
class SystemClipboard;
class WorkerPool;

// What a recipe run uses of the world: the export engine for the work folder, conversions and
// archives; the clipboard for the copy step and the desktop for the reveal step; the pool the
// run's file work and scripts run on. Each must outlive the run.
struct RecipeEnvironment
{
    ShelfServices &services;
    SystemClipboard &clipboard;
    DesktopServices &desktop;
    WorkerPool &files;
};
