#pragma once

#include "preview/PreviewPanel.h"
#include "preview/ThumbnailService.h"

#include <chrono>
#include <functional>

class ClipboardHistoryControl;
class FileActions;
class FolderChooser;
class ShelfControl;
class SoundSink;
class TextClipboard;
class Clock;
class Executors;
class SearchIndexService;

// What the library view model uses of the world outside it. For a service left null the model
// makes the desktop's own one for itself; tests pass fakes. The app always links the shelves and
// the clipboard history: a command that reaches for one left null is reported (KAVVO_ASSERT) and
// does nothing.
struct LibraryEnvironment
{
    FileActions *fileActions = nullptr;
    TextClipboard *clipboard = nullptr;
    FolderChooser *folderChooser = nullptr;
    SoundSink *sound = nullptr;
    // The app's time; a system clock of the model's own when null.
    Clock *clock = nullptr;
    // The threads the model's long work runs on (the scans, the catalogue, the folder watch, the
    // clean-up cards, the duplicate scan, thumbnails, text recognition); executors of the
    // model's own when null.
    Executors *executors = nullptr;
    // The full-text index; the library searches names alone without it.
    SearchIndexService *searchIndex = nullptr;
    // Makes thumbnails on the service's worker threads; empty for the real renderer.
    ThumbnailService::Generator thumbnailGenerator;
    // Whether the desktop asks for reduced motion; empty for the desktop's own setting.
    std::function<bool()> reduceMotion;
    // Gives the memory freed by a scan back to the system once the library has been quiet
    // `giveBackMemoryAfter` after it; called on a pool thread. Empty for the allocator's own.
    std::function<void()> giveBackMemory;
    std::chrono::milliseconds giveBackMemoryAfter{6000};
    // The app's preview window; previews show nothing without it.
    PreviewPanel::Provider previewPanel;
    ShelfControl *shelf = nullptr;
    ClipboardHistoryControl *clipboardHistory = nullptr;
};
