// Kavvo's entry point and, with App, its composition root: makes the single instances of the
// process (the library store or its in-memory stand-in, the full-text index, the platform
// layers) and hands them to the App, which opens the library window. The process keeps running
// when the last window closes.
#include "ClipboardControllerBridge.h"
#include "ClipboardRecorderFactory.h"
#include "ShelfControllerBridge.h"
#include "clipboard/panel/ClipboardController.h"
#include "clipboard/views/ClipAppIcons.h"
#include "library/catalog/LibraryContainer.h"
#include "library/search/SearchIndexService.h"
#include "platform/core/Defaults.h"
#include "platform/core/Executors.h"
#include "platform/core/Logging.h"
#include "platform/core/Paths.h"
#include "platform/core/ScriptProcess.h"
#include "platform/core/SystemClock.h"
#include "platform/desktop/DesktopPortal.h"
#include "platform/desktop/DesktopServicesLinux.h"
#include "platform/desktop/InstanceChannel.h"
#include "platform/desktop/PrimarySelectionLinux.h"
#include "platform/desktop/ShareSpool.h"
#include "platform/desktop/SystemClipboardLinux.h"
#include "platform/fs/FolderEventStreamLinux.h"
#include "platform/x11/WindowDesktopFile.h"
#include "preview/ThumbnailService.h"
#include "shelf/export/ShelfExportBackend.h"
#include "shelf/feeds/LazyClipboardController.h"
#include "shelf/feeds/ShelfFeeds.h"
#include "shelf/feeds/ShelfInbox.h"
#include "shelf/model/ShelfLibrary.h"
#include "shelf/model/ShelfSettings.h"
#include "shelf/windows/ShelfController.h"
#include "views/settings/SettingsServices.h"
#include "views/shell/App.h"
#include "views/shell/PlatformLayers.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTextStream>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <optional>

int main(int argc, char **argv)
{
    // One process per user: a later `kavvo` hands its request to the running one and ends. It
    // does so before any GUI starts, so that handing over stays quick.
    InstanceChannel::Request request;
    ShareSpool shareSpool(ShareSpool::defaultFolder());
    const QString socketPath = InstanceChannel::defaultSocketPath();
    {
        QCoreApplication client(argc, argv);
        request = InstanceChannel::requestFor(QCoreApplication::arguments().mid(1), QDir::currentPath());
        // What `--share…` hands over waits in the spool for whichever process takes kavvo://share.
        if (request.cmd == QLatin1String("share") || request.cmd == QLatin1String("share-text")) {
            QFile input;
            input.open(stdin, QIODevice::ReadOnly);
            const QList<ShareSpool::Item> items = request.cmd == QLatin1String("share")
                ? ShareSpool::itemsForEntries(request.args)
                : ShareSpool::itemsForText(request.args.value(0), input, ShelfInbox::maxTextLength);
            if (!shareSpool.write(items)) {
                QTextStream(stderr) << QStringLiteral("Kavvo couldn’t prepare what to share.") << Qt::endl;
                return 1;
            }
            request = {QStringLiteral("url"), {QStringLiteral("kavvo://share")}};
        }
        if (const auto reply = InstanceChannel::sendToRunning(socketPath, request)) {
            if (!reply->ok)
                QTextStream(stderr) << reply->error << Qt::endl;
            return reply->ok ? 0 : 1;
        }
    }

    // The desktop's own folder dialog, through the portal where one runs (decided before Qt
    // loads its platform theme).
    DesktopPortal::preferPortalDialogs();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavvo"));
    QApplication::setApplicationVersion(QStringLiteral(KAVVO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("app.kavvo.Kavvo"));
    // Every window names that desktop entry, so the desktop and the clipboard history tell
    // Kavvo's windows apart from other applications' whether or not the entry is installed.
    // WM_CLASS is "kavvo", "Kavvo", which the entry's StartupWMClass matches.
    WindowDesktopFile windowDesktopFile(application);
    QApplication::setQuitOnLastWindowClosed(false);

    // The threads the parts below run their work on. Made before them, so that they go after
    // every part that hands them work; they are shut down, within a bound, when the app quits.
    Executors executors;

    // The full-text index lives as long as the application, on a queue of its own; it does
    // nothing when its database cannot be opened.
    SearchIndexService searchIndex(executors.serialQueue(QStringLiteral("full-text index")));
    SystemClock clock;
    PlatformLayers platform;
    Defaults defaults;

    // The clipboard history: its controller (which reads the saved history) is made on first use:
    // the panel's first showing, or recording when the user turned it on. The shelves' feeds
    // install Meta+Alt+V and start recording. Without X11 neither can be had; that is logged once.
    SystemClipboardLinux clipboardBoard;
    ClipboardRecorderFactory clipboardRecorders(platform.x11, clock);
    ClipboardController::Desktop clipboardDesktop;
    clipboardDesktop.recorder = [&clipboardRecorders](ClipboardHistory &history) {
        return clipboardRecorders.make(history);
    };
    clipboardDesktop.activation = platform.x11.windowActivation();
    ClipAppIcons clipboardAppIcons(&clipboardRecorders.entries());
    clipboardDesktop.appIcons = &clipboardAppIcons;
    clipboardDesktop.defaults = &defaults;
    // "Turn On" in the panel turns the setting on; the feeds follow it and start recording.
    clipboardDesktop.services.turnOnRecording = [&defaults] { defaults.setBool(ShelfSettings::clipboardKey(), true); };
    // The shelves are made after the clipboard: "Add to Shelf" reaches them once they exist.
    QPointer<ShelfController> clipboardShelves;
    clipboardDesktop.services.addToShelf = [&clipboardShelves](const QList<ShelfItem> &items) {
        if (clipboardShelves)
            clipboardShelves->add(items);
    };
    DesktopServicesLinux shelfDesktop;
    clipboardDesktop.desktopServices = &shelfDesktop;
    LazyClipboardController clipboard([&clipboardBoard, &clock, &clipboardDesktop] {
        return std::make_unique<ClipboardController>(ClipboardHistory::defaultFolder(), clipboardBoard, clock,
                                                     clipboardDesktop);
    });
    ClipboardControllerBridge clipboardBridge(clipboard);

    // The shelves: their library (read now), their panels and the Meta+Alt+S hot key.
    ShelfExportBackend shelfServices(executors.io());
    ShelfEnvironment shelfEnvironment;
    shelfEnvironment.services = &shelfServices;
    shelfEnvironment.desktop = &shelfDesktop;
    shelfEnvironment.folderChooser = &platform.folderChooser;
    shelfEnvironment.clock = &clock;
    // The app is made after the shelves; the tray's rows that open its windows reach it here.
    App *shell = nullptr;
    ShelfController::Desktop shelfDesktopHooks;
    ThumbnailService shelfThumbnails;
    shelfDesktopHooks.thumbnails = &shelfThumbnails;
    shelfDesktopHooks.hotKeys = [&platform](GlobalHotKey::Handler handler) {
        return platform.x11.createHotKey(GlobalHotKey::shelfDefault.keyCode, GlobalHotKey::shelfDefault.modifiers,
                                         std::move(handler));
    };
    shelfDesktopHooks.pointer = platform.x11.pointerMonitor();
    shelfDesktopHooks.drags = platform.x11.dragSelection();
    shelfDesktopHooks.clipboardHistory = [&clipboard] { clipboard.get().toggle(); };
    shelfDesktopHooks.openApp = [&shell] {
        if (shell)
            shell->reopen();
    };
    shelfDesktopHooks.settings = [&shell] {
        if (shell)
            shell->showSettings(SettingsTab::shelf);
    };
    shelfDesktopHooks.actionSettings = [&shell] {
        if (shell)
            shell->showSettings(SettingsTab::actions);
    };
    shelfDesktopHooks.preview = [&shell](const QList<QUrl> &files, int index) {
        if (shell)
            shell->showPreview(files, index);
    };
    ShelfController shelves(ShelfLibrary::defaultFolder(), ShelfStore::defaultSaveURL(), shelfEnvironment, clock,
                            &defaults, std::move(shelfDesktopHooks));

    // What other programs hand over waits in the inbox until the feeds start; the channel to
    // them listens before the first window opens (below), and the feeds open it again if that
    // failed.
    PrimarySelectionLinux primarySelection;
    ShelfInbox inbox(shareSpool, primarySelection);
    inbox.setNotice([&shelves](const QString &message) { shelves.notify(message); });
    InstanceChannel channel(socketPath);
    const InstanceChannel::Handler handOver = [&shell](const InstanceChannel::Request &received) {
        return shell ? shell->handle(received) : InstanceChannel::Reply{};
    };

    // The shelves' feeds: the inbox, the clipboard's hot key and recording, the watched folders'
    // arrivals and recipe runs. They start when the library window installs the shelves' entry
    // points.
    FolderEventStreamLinux folderEvents(clock);
    ShelfFeeds::Sources feedSources;
    feedSources.inbox = &inbox;
    feedSources.installInbox = [&channel, &handOver] {
        if (!channel.isListening())
            channel.listen(handOver);
    };
    feedSources.clipboard = &clipboard;
    feedSources.clipboardHotKey = [&platform](GlobalHotKey::Handler handler) {
        return platform.x11.createHotKey(ClipboardController::hotKeyCombination.keyCode,
                                         ClipboardController::hotKeyCombination.modifiers, std::move(handler));
    };
    feedSources.recipeEnvironment = {&shelfServices, &clipboardBoard, &shelfDesktop, &executors.io()};
    feedSources.desktop = &shelfDesktop;
    ShelfFeeds feeds(shelves, defaults, folderEvents, clock, std::move(feedSources));
    shelves.setRecipeActions(&feeds);
    ShelfControllerBridge shelfBridge(shelves, &feeds);
    clipboardShelves = &shelves;

    LibraryEnvironment environment;
    environment.fileActions = &platform.fileActions;
    environment.clipboard = &platform.clipboard;
    environment.folderChooser = &platform.folderChooser;
    environment.sound = &platform.sound;
    environment.searchIndex = &searchIndex;
    environment.clock = &clock;
    environment.executors = &executors;
    environment.shelf = &shelfBridge;
    environment.clipboardHistory = &clipboardBridge;
    // Without even an in-memory store there is nothing to run on.
    std::optional<App> app;
    try {
        app.emplace(LibraryContainer::open(Paths::dataDir()), environment, &shelfBridge, &inbox);
    } catch (const std::exception &error) {
        qCritical("Kavvo can't run: no library store could be opened (%s).", error.what());
        return 1;
    }
    shell = &*app;
    // What the settings window edits besides the library, and what it reaches of the feeds and
    // the shelves.
    SettingsServices settingsServices;
    settingsServices.defaults = &defaults;
    settingsServices.recipes = &feeds.recipes();
    settingsServices.watchedFolders = &feeds.watchedFolders();
    settingsServices.clipboardHistory = [&clipboard] { return &clipboard.get().history(); };
    settingsServices.sourceApps = clipboardRecorders.apps();
    settingsServices.appIcons = &clipboardAppIcons;
    settingsServices.folderChooser = &platform.folderChooser;
    settingsServices.files = &executors.io();
    settingsServices.applyDragSettings = [&shelves] { shelves.applyDragSettings(); };
    settingsServices.setClipboardCollecting = [&feeds](bool on) { feeds.setClipboardCollecting(on); };
    settingsServices.isCollectingClipboard = [&feeds] { return feeds.isCollectingClipboard(); };
    settingsServices.refreshWatchedFolders = [&feeds] { feeds.refreshWatchedFolders(); };
    app->setSettingsServices(std::move(settingsServices));
    app->setWindowActivation(platform.x11.windowActivation());
    if (!channel.listen(handOver)) {
        // Another `kavvo` may have become the instance while this one started: it takes the
        // request instead. Otherwise the app runs without the channel.
        if (const auto reply = InstanceChannel::sendToRunning(socketPath, request)) {
            if (!reply->ok)
                QTextStream(stderr) << reply->error << Qt::endl;
            return reply->ok ? 0 : 1;
        }
    }
    // The first process opens its own window, and hands its own files to the inbox.
    app->reopen();
    if (request.cmd != QLatin1String("reopen"))
        app->handle(request);
    const int code = QApplication::exec();

    // Quitting waits for work at most Executors::quitBound in all.
    const QDeadlineTimer quitDeadline(Executors::quitBound);
    // Users' scripts run without a time-out; quitting ends them (and what they started), so
    // the jobs that wait for them end too.
    ScriptProcess::stopAll();
    // No executor takes work from here on; what runs (exports, estimates, recipe steps, reads)
    // ends by the deadline or is left behind, and its awaiting coroutines never resume.
    executors.shutDown(quitDeadline);
    // Qt's own pool, which Qt paints on, encodes the shelves' images and frees large structures
    // aside, ends before the application it may use goes; nothing queued there begins now.
    QThreadPool::globalInstance()->clear();
    QThreadPool::globalInstance()->waitForDone(int(std::max<qint64>(0, quitDeadline.remainingTime())));
    return code;
}
