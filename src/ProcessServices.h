#pragma once

#include "clipboard/ClipboardFeature.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/Defaults.h"
#include "platform/core/Executors.h"
#include "platform/core/Settings.h"
#include "platform/core/SystemClock.h"
#include "platform/desktop/DesktopServicesLinux.h"
#include "platform/desktop/InstanceChannel.h"
#include "platform/desktop/PrimarySelectionLinux.h"
#include "platform/desktop/ShareSpool.h"
#include "platform/desktop/SystemClipboardLinux.h"
#include "platform/x11/WindowDesktopFile.h"
#include "shelf/ShelfFeature.h"
#include "views/shell/PlatformLayers.h"

class QApplication;

// The services the features of the process share, made once by the composition root right
// after the application object is made and named, before any feature, and dropped after every
// feature. Also listens for other `kavvo` processes. GUI thread only.
class ProcessServices
{
public:
    ProcessServices(QApplication &application, ShareSpool &shareSpool, const QString &socketPath);

    // What the shelves and the clipboard history take of these services.
    ShelfFeature::Dependencies shelfDependencies();
    ClipboardFeature::Dependencies clipboardDependencies(ShelfFeature &shelves);

    // Listens for other `kavvo` processes, unless it does already; their requests go to
    // `requests` once set and are answered empty until then. False when it can't listen.
    bool listen();

    // Every window names the app's desktop entry (WM_CLASS "kavvo", "Kavvo"), so the desktop
    // and the clipboard history tell Kavvo's windows apart from other applications'.
    WindowDesktopFile windowDesktopFile;
    // The threads work runs on; made before and dropped after everything that queues work.
    Executors executors;
    // The full-text index, on a serial queue of its own; it does nothing when its database
    // cannot be opened.
    SearchIndexService searchIndex{executors.serialQueue(QStringLiteral("full-text index"))};
    SystemClock clock;
    PlatformLayers platform;
    Defaults defaults;
    // The typed face of the settings that every reader and writer goes through.
    Settings settings{defaults};
    SystemClipboardLinux clipboard;
    DesktopServicesLinux desktop;
    PrimarySelectionLinux primarySelection;
    // What `kavvo --share` leaves for the shelves' inbox.
    ShareSpool &shareSpool;
    InstanceChannel channel;
    InstanceChannel::Handler requests;
};
