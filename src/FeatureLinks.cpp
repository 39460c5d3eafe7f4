/*
 * Hands out the pointers and callbacks through which the library window, the shelves, the settings
 * and other processes reach one another. libraryEnvironment() fills a struct with borrowed
 * addresses from the shared services and this object's two bridges, while attach() needs the app
 * itself, because the callbacks it installs call straight into it. Those callbacks hold references
 * and `this`, so what they name must still exist when they run.
 */
#include "FeatureLinks.h"

#include "ProcessServices.h"
#include "clipboard/ClipboardFeature.h"
#include "clipboard/panel/ClipboardController.h"
#include "shelf/ShelfFeature.h"
#include "shelf/feeds/ShelfFeeds.h"
#include "shelf/windows/ShelfController.h"
#include "views/settings/SettingsServices.h"
#include "views/shell/App.h"

FeatureLinks::FeatureLinks(ProcessServices &services, ShelfFeature &shelves, ClipboardFeature &clipboard)
    : m_services(services), m_shelves(shelves), m_clipboard(clipboard), m_shelfBridge(shelves, clipboard),
      m_clipboardBridge(clipboard.controller())
{ }

LibraryEnvironment FeatureLinks::libraryEnvironment()
{
    LibraryEnvironment environment;
    environment.fileActions = &m_services.platform.fileActions;
    // Taken from the platform layers, whereas the shelves and the clipboard feature are given
    // `m_services.clipboard`.
    environment.clipboard = &m_services.platform.clipboard;
    environment.folderChooser = &m_services.platform.folderChooser;
    environment.sound = &m_services.platform.sound;
    environment.searchIndex = &m_services.searchIndex;
    environment.clock = &m_services.clock;
    environment.executors = &m_services.executors;
    environment.shelf = &m_shelfBridge;
    environment.clipboardHistory = &m_clipboardBridge;
    return environment;
}

void FeatureLinks::attach(App &app)
{
    ShelfFeature::Links links;
    // get() is called when the link is used, not here, so attaching alone doesn't make the panel's
    // controller.
    links.clipboardHistory = [this] { m_clipboard.controller().get().toggle(); };
    links.openApp = [&app] { app.reopen(); };
    links.settings = [&app] { app.showSettings(SettingsTab::shelf); };
    links.actionSettings = [&app] { app.showSettings(SettingsTab::actions); };
    links.preview = [&app](const QList<QUrl> &files, int index) { app.showPreview(files, index); };
    m_shelves.setLinks(std::move(links));

    ShelfFeeds &feeds = m_shelves.feeds();
    SettingsServices settings;
    settings.settings = &m_services.settings;
    settings.recipes = &feeds.recipes();
    settings.watchedFolders = &feeds.watchedFolders();
    // A getter rather than a pointer, because taking the address now would already make the lazy
    // controller.
    settings.clipboardHistory = [this] { return &m_clipboard.controller().get().history(); };
    settings.sourceApps = m_clipboard.sourceApps();
    settings.appIcons = &m_clipboard.appIcons();
    settings.folderChooser = &m_services.platform.folderChooser;
    settings.files = &m_services.executors.io();
    settings.applyDragSettings = [this] { m_shelves.controller().applyDragSettings(); };
    settings.setClipboardCollecting = [this](bool on) { m_clipboard.setCollecting(on); };
    settings.isCollectingClipboard = [this] { return m_clipboard.isCollecting(); };
    settings.refreshWatchedFolders = [&feeds] { feeds.refreshWatchedFolders(); };
    app.setSettingsServices(std::move(settings));
    app.setWindowActivation(m_services.platform.x11.windowActivation());
    // Until this is set, ProcessServices::listen() answers a request with an empty Reply;
    // afterwards the app's own reply is returned.
    m_services.requests = [&app](const InstanceChannel::Request &request) { return app.handle(request); };
}
