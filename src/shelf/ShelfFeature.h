#pragma once

#include "shelf/model/ShelfLibrary.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/windows/ShelfDesktop.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class DesktopServices;
class Executors;
class FolderChooser;
class FolderEventStream;
class PointerMonitor;
class PrimarySelection;
class SelectionWatcher;
class Settings;
class ShareSpool;
class ShelfController;
class ShelfExportBackend;
class ShelfFeeds;
class ShelfInbox;
class SystemClipboard;
class ThumbnailService;
class X11Layers;

// The shelves as one feature of the process: the controller with its panels, tray item, hot key
// and drag triggers, the feeds (the inbox of hand-overs, watched folders, recipes) and the
// services they share (the export engine, the thumbnails, the folder events). The composition
// root makes it with create(), starts it once and shuts it down at quit; this is the only place
// where those parts are connected. GUI thread only.
class ShelfFeature
{
public:
    // What the feature takes from the process. The references outlive the feature.
    struct Dependencies
    {
        Clock &clock;
        // The I/O pool that exports, estimates and recipe runs work on, and the serial queue the
        // shelves are written on.
        Executors &executors;
        Settings &settings;
        DesktopServices &desktop;
        FolderChooser &folderChooser;
        // The clipboard that recipes copy to.
        SystemClipboard &clipboard;
        // What `kavvo --share` leaves for the inbox, and the desktop's selection it may read.
        ShareSpool &shareSpool;
        PrimarySelection &primarySelection;
        // Folder changes under the watched folders (made by the feature on the system when null).
        FolderEventStream *folderEvents = nullptr;
        // The X server: Meta+Alt+S, and the pointer and drag selection that the drag triggers
        // follow. Without it (and the stand-ins below) the shelves go without the key or the
        // triggers.
        X11Layers *x11 = nullptr;
        // Stand-ins for what the X server would give.
        ShelfDesktop::HotKeyFactory hotKeys = {};
        PointerMonitor *pointer = nullptr;
        SelectionWatcher *drags = nullptr;
        // Opens the inbox's ways in from other programs (the instance channel) again, when the
        // launch could not.
        std::function<void()> installInbox = {};
        // Where the shelves are kept, and the file of an older version read once; in memory
        // only without a folder.
        std::optional<QString> folder = ShelfLibrary::defaultFolder();
        std::optional<QString> legacyFile = ShelfStore::defaultSaveURL();
    };

    // The rows of the shelves' menus that lead out of the shelves, set by the root once the rest
    // of the app exists (a row used before that reports its missing link and does nothing).
    struct Links
    {
        std::function<void()> clipboardHistory;
        std::function<void()> openApp;
        std::function<void()> settings;
        std::function<void()> actionSettings;
        std::function<void(const QList<QUrl> &files, int index)> preview;
    };

    static std::unique_ptr<ShelfFeature> create(Dependencies dependencies);
    ~ShelfFeature();
    ShelfFeature(const ShelfFeature &) = delete;
    ShelfFeature &operator=(const ShelfFeature &) = delete;

    ShelfController &controller() { return *m_controller; }
    ShelfFeeds &feeds() { return *m_feeds; }
    ShelfInbox &inbox() { return *m_inbox; }

    void setLinks(Links links);

    // Installs the tray item, the hot key, the drag triggers and the restored panels, then
    // starts the feeds. Once; later calls do nothing.
    void start();
    bool started() const { return m_started; }

    // At quit: ends the users' scripts (and the recipe steps that wait for them) and writes the
    // shelves, waiting for their writes until `deadline`. Exports and estimates under way end
    // with the executors' shutdown that follows.
    void shutDown(QDeadlineTimer deadline);

private:
    explicit ShelfFeature(Dependencies dependencies);

    // Gone in the reverse order: the feeds reach the controller and the inbox; the controller's
    // panels reach the thumbnails and the services.
    Dependencies m_dependencies;
    Links m_links;
    std::unique_ptr<FolderEventStream> m_ownFolderEvents;
    std::unique_ptr<ShelfExportBackend> m_services;
    std::unique_ptr<ThumbnailService> m_thumbnails;
    std::unique_ptr<ShelfController> m_controller;
    std::unique_ptr<ShelfInbox> m_inbox;
    std::unique_ptr<ShelfFeeds> m_feeds;
    bool m_started = false;
    bool m_shutDown = false;
};
