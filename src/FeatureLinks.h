#pragma once

#include "ClipboardControllerBridge.h"
#include "ShelfControllerBridge.h"
#include "app/LibraryEnvironment.h"

class App;
class ClipboardFeature;
class ShelfFeature;
class ProcessServices;

// What joins the features of the process, which live in folders that don't know each other: the
// shelves' and the clipboard's faces for the library window, the shelves' tray rows that lead
// to the clipboard panel and the app's windows, and what the settings window edits of both.
// Made by the composition root after the features, before the app; outlives the app.
class FeatureLinks
{
public:
    FeatureLinks(ProcessServices &services, ShelfFeature &shelves, ClipboardFeature &clipboard);

    // What the library window reaches of the world, the shelves and the clipboard included.
    LibraryEnvironment libraryEnvironment();
    // The shelves' way into the app's start-up, which starts the features once.
    ShelfEntryPoints &entryPoints() { return m_shelfBridge; }

    // Leads the shelves' rows to `app`'s windows, hands it the settings' services and the
    // requests of other `kavvo` processes.
    void attach(App &app);

private:
    ProcessServices &m_services;
    ShelfFeature &m_shelves;
    ClipboardFeature &m_clipboard;
    ShelfControllerBridge m_shelfBridge;
    ClipboardControllerBridge m_clipboardBridge;
};
