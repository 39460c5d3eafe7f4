#include "views/shell/App.h"

#include "app/ClipboardHistoryControl.h"
#include "app/LibraryViewModel.h"
#include "app/ShelfControl.h"
#include "platform/core/Assert.h"
#include "platform/core/Executors.h"
#include "platform/desktop/ShelfInboxControl.h"
#include "platform/desktop/WindowPlacement.h"
#include "platform/x11/OwnWindowLayer.h"
#include "platform/x11/WindowActivation.h"
#include "views/preview/PreviewWindow.h"
#include "views/settings/SettingsView.h"
#include "views/settings/SettingsWindow.h"
#include "views/shell/LibraryMenus.h"
#include "views/shell/LibraryWindow.h"
#include "views/shell/RootView.h"
#include "views/shell/ShelfEntryPoints.h"
#include "views/shell/WelcomeView.h"

#include <QApplication>
#include <QIcon>

// The app's icon, compiled in (resources of a static library are registered by hand).
static void initShellResources()
{
    Q_INIT_RESOURCE(shell);
}

App::App(LibraryContainer store, LibraryEnvironment environment, ShelfEntryPoints &entryPoints,
         ShelfInboxControl &inbox, QObject *parent)
    : QObject(parent), m_store(std::move(store)), m_entryPoints(entryPoints), m_inbox(inbox)
{
    // Every preview (Space, the file menu, the inspector, the summary, the shelves) shows in
    // the one preview window, made when it is first asked for.
    environment.previewPanel = [this](bool make) { return previewPanel(make); };
    m_library = std::make_unique<LibraryViewModel>(environment);
    // Every window carries the app's icon, also where no icon theme has it.
    initShellResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.kavvo.Kavvo.svg")));
}

void App::shutDown(QDeadlineTimer deadline)
{
    m_library->shutDown(deadline);
}

App::~App()
{
    delete m_window.data();
    delete m_settings.data();
    delete m_previewWindow.data();
}

PreviewPanel *App::previewPanel(bool make)
{
    if (!m_previewWindow && make) {
        m_previewWindow = new PreviewWindow(m_library->executors().io());
        connect(qApp, &QCoreApplication::aboutToQuit, m_previewWindow, &QObject::deleteLater);
    }
    return m_previewWindow.data();
}

void App::showPreview(const QList<QUrl> &files, int index)
{
    PreviewPanel *panel = previewPanel(true);
    panel->reloadItems(files, index);
    panel->present();
}

void App::activate(QWidget *window)
{
    // A window already on screen (or minimized) is the one the user asks for again: the window
    // manager is asked for it as for a click on its task bar entry, since focus-stealing
    // prevention may hold back the toolkit's own request. A new window is activated as it maps.
    const bool wasOpen = window->isVisible();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    if (wasOpen && m_activation)
        m_activation->requestActivation(window->winId(), 0);
}

void App::reopen()
{
    if (m_window) {
        activate(m_window);
        return;
    }
    m_window = new LibraryWindow(*m_library);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    WindowPlacement::centreOnScreen(*m_window);
    // Files are dragged from the library window onto the shelves: it stays under them.
    m_window->winId();
    OwnWindowLayer::keepInNormalLayer(*m_window->windowHandle());
    LibraryMenus *menus = m_window->menus();
    connect(menus, &LibraryMenus::settingsRequested, this, [this] { showSettings(); });
    connect(menus, &LibraryMenus::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // Both welcome buttons and Add Folder… ask for a folder; Return and Add Folder… propose
    // the Downloads folder.
    connect(m_window->rootView()->welcome(), &WelcomeView::chooseFolder, m_library.get(),
            &LibraryViewModel::presentFolderPicker);
    connect(menus, &LibraryMenus::addFolderRequested, m_library.get(),
            [this] { m_library->presentFolderPicker(true); });
    connect(menus, &LibraryMenus::refreshRequested, m_library.get(), [this] { m_library->refresh(); });
    // Copy Path is enabled only while there is a primary selection.
    connect(menus, &LibraryMenus::copyPathRequested, m_library.get(), &LibraryViewModel::copySelectedPath);
    // The clipboard history and the shelf commands (the toolbar's Shelf button among them) go to
    // their features, which the app always links.
    connect(menus, &LibraryMenus::clipboardHistoryRequested, this, [this] {
        ClipboardHistoryControl *history = m_library->clipboardHistory();
        KAVVO_ASSERT(history, return);
        history->toggle();
    });
    connect(menus, &LibraryMenus::toggleShelvesRequested, this, [this] {
        ShelfControl *shelf = m_library->shelf();
        KAVVO_ASSERT(shelf, return);
        shelf->toggleShelves();
    });
    connect(menus, &LibraryMenus::newShelfRequested, this, [this] {
        ShelfControl *shelf = m_library->shelf();
        KAVVO_ASSERT(shelf, return);
        shelf->newShelf();
    });
    connect(menus, &LibraryMenus::addClipboardToShelfRequested, this, [this] {
        ShelfControl *shelf = m_library->shelf();
        KAVVO_ASSERT(shelf, return);
        shelf->addClipboard();
    });
    activate(m_window);
    startUp();
}

void App::showSettings(std::optional<SettingsTab> tab)
{
    if (!m_settings) {
        auto *window = new SettingsWindow(*m_library, *m_library, m_settingsServices);
        window->setWindowTitle(LibraryWindow::titleFor(QStringLiteral("Settings")));
        window->setAttribute(Qt::WA_DeleteOnClose);
        // On the screen it is asked for on (the tray's, the pointer's), all of it inside.
        WindowPlacement::centreOnScreen(*window);
        m_settings = window;
    }
    if (tab)
        static_cast<SettingsWindow *>(m_settings.data())->view()->showTab(*tab);
    activate(m_settings);
}

QCoro::Task<> App::startUp()
{
    m_library->attach(*m_store.container);
    if (m_store.startupIssue)
        m_library->setErrorMessage(m_store.startupIssue);
    if (!m_entryPointsInstalled) {
        m_entryPointsInstalled = true;
        m_entryPoints.installSystemEntryPoints();
    }
    // Restoring a large library waits over several turns of the event loop; the app may be
    // gone by its end.
    const QPointer<App> self(this);
    co_await m_library->restoreFolders();
    if (self)
        Q_EMIT self->startedUp();
}

InstanceChannel::Reply App::handle(const InstanceChannel::Request &request)
{
    if (request.cmd == QLatin1String("reopen")) {
        reopen();
        return {};
    }
    if (request.cmd == QLatin1String("url") && request.args.size() == 1) {
        m_inbox.handleGetURL(request.args.front());
        return {};
    }
    if (request.cmd == QLatin1String("open")) {
        QList<QUrl> urls;
        for (const QString &arg : request.args)
            urls.append(QUrl(arg));
        m_inbox.receive(urls);
        return {};
    }
    if (request.cmd == QLatin1String("service")) {
        if (!m_inbox.addSelection())
            return {false, QStringLiteral("Kavvo couldn’t find any files, links or text to add.")};
        return {};
    }
    return {false, QStringLiteral("Kavvo didn’t understand the request.")};
}
