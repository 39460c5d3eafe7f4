#include "shelf/ShelfFeature.h"

#include "platform/core/ScriptProcess.h"
#include "platform/fs/FolderEventStreamLinux.h"
#include "platform/x11/X11Layers.h"
#include "preview/ThumbnailService.h"
#include "shelf/export/ShelfExportBackend.h"
#include "shelf/feeds/ShelfFeeds.h"
#include "shelf/feeds/ShelfInbox.h"
#include "shelf/recipes/ShelfRecipeRunner.h"
#include "shelf/windows/ShelfController.h"

#include "platform/core/Assert.h"
#include "platform/core/Executors.h"
#include "platform/core/Logging.h"

namespace {

// A hook that calls whatever the root has set for `link` by the time it is called. The root sets
// every link before the app runs: a row whose link is missing does nothing, and says so.
template <typename... Args>
std::function<void(Args...)> through(const ShelfFeature::Links &links,
                                     std::function<void(Args...)> ShelfFeature::Links::*link)
{
    return [&links, link](Args... args) {
        KAVVO_ASSERT(links.*link, return);
        (links.*link)(args...);
    };
}

} // namespace

std::unique_ptr<ShelfFeature> ShelfFeature::create(Dependencies dependencies)
{
    return std::unique_ptr<ShelfFeature>(new ShelfFeature(std::move(dependencies)));
}

ShelfFeature::ShelfFeature(Dependencies dependencies)
    : m_dependencies(std::move(dependencies)),
      m_services(std::make_unique<ShelfExportBackend>(dependencies.executors.io())),
      m_thumbnails(std::make_unique<ThumbnailService>(dependencies.executors.io()))
{
    Dependencies &d = m_dependencies;
    if (!d.folderEvents) {
        m_ownFolderEvents = std::make_unique<FolderEventStreamLinux>(d.clock);
        d.folderEvents = m_ownFolderEvents.get();
    }
    if (X11Layers *x11 = d.x11) {
        if (!d.hotKeys) {
            d.hotKeys = [x11](GlobalHotKey::Handler handler) {
                return x11->createHotKey(GlobalHotKey::shelfDefault.keyCode, GlobalHotKey::shelfDefault.modifiers,
                                         std::move(handler));
            };
        }
        if (!d.pointer)
            d.pointer = x11->pointerMonitor();
        if (!d.drags)
            d.drags = x11->dragSelection();
    }
    // Without an X server there is no key to have.
    if (!d.hotKeys)
        d.hotKeys = [](GlobalHotKey::Handler) { return std::unique_ptr<GlobalHotKey>(); };

    ShelfEnvironment environment;
    environment.services = m_services.get();
    environment.desktop = &d.desktop;
    environment.folderChooser = &d.folderChooser;
    environment.clock = &d.clock;
    // The shelves' files and their index are written beside the GUI thread, one after another.
    environment.writer = &d.executors.serialQueue(QStringLiteral("shelves"));
    // The tray's and the menus' ways out of the shelves go through the links, which the root
    // sets once the rest of the app exists.
    ShelfDesktop desktop;
    desktop.hotKeys = d.hotKeys;
    desktop.pointer = d.pointer;
    desktop.drags = d.drags;
    desktop.thumbnails = m_thumbnails.get();
    desktop.clipboardHistory = through(m_links, &Links::clipboardHistory);
    desktop.openApp = through(m_links, &Links::openApp);
    desktop.settings = through(m_links, &Links::settings);
    desktop.actionSettings = through(m_links, &Links::actionSettings);
    desktop.preview = through(m_links, &Links::preview);
    m_controller = std::make_unique<ShelfController>(d.folder, d.legacyFile, environment, d.clock, &d.settings,
                                                     std::move(desktop));

    // What other programs hand over waits in the inbox until the feeds start.
    m_inbox = std::make_unique<ShelfInbox>(d.shareSpool, d.primarySelection);
    m_inbox->setNotice([this](const QString &message) { m_controller->notify(message); });

    ShelfFeeds::Sources sources;
    sources.installInbox = d.installInbox;
    sources.runRecipe = [environment = RecipeEnvironment{*m_services, d.clipboard, d.desktop, d.executors.io()}](
                            ShelfRecipe recipe, QList<ShelfItem> items) {
        return ShelfRecipeRunner::run(std::move(recipe), std::move(items), environment);
    };
    sources.desktop = &d.desktop;
    m_feeds =
        std::make_unique<ShelfFeeds>(*m_controller, *m_inbox, d.settings, *d.folderEvents, d.clock, std::move(sources));
    m_controller->setRecipeActions(m_feeds.get());
}

ShelfFeature::~ShelfFeature() = default;

void ShelfFeature::setLinks(Links links)
{
    m_links = std::move(links);
}

void ShelfFeature::start()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_controller->installed())
        m_controller->installSystemEntryPoints();
    m_feeds->start();
}

void ShelfFeature::shutDown(QDeadlineTimer deadline)
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // Users' scripts run without a time-out; quitting ends them (and what they started), so
    // the recipe runs that wait for them end too.
    ScriptProcess::stopAll();
    // Image conversions and estimates end too: those waiting are dropped, those under way stop
    // before their next stage.
    m_services->shutDown();
    // The last changes are written before the executors stop taking work.
    ShelfLibrary &library = m_controller->library();
    library.save();
    if (!library.flush(deadline))
        qCWarning(lcShelf, "The shelves were still being written when the time to quit was up");
}
