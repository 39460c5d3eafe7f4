#include "clipboard/panel/ClipboardController.h"

#include "clipboard/panel/ClipboardKeyMap.h"
#include "clipboard/panel/ClipboardPanel.h"
#include "clipboard/recorder/ClipboardRecorder.h"
#include "clipboard/views/ClipDrag.h"
#include "clipboard/views/ClipMenu.h"
#include "clipboard/views/ClipboardHistoryView.h"
#include "clipboard/views/ClipboardPreview.h"
#include "clipboard/views/ClipboardSidebar.h"
#include "platform/core/Assert.h"
#include "platform/core/Clock.h"
#include "platform/core/Executors.h"
#include "platform/x11/WindowActivation.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The available area of the screen under the pointer, else of the primary screen; empty
// without screens.
QRect screenAreaUnderPointer()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

ClipboardController::ClipboardController(const std::optional<QString> &folder, SystemClipboard &board,
                                         Executors &executors, Clock &clock, Desktop desktop, QObject *parent)
    : QObject(parent), m_clock(clock),
      m_history(folder, board, executors, clock, ClipboardHistory::Loading::inBackground),
      m_desktop(std::move(desktop)), m_images(executors.io())
{ }

ClipboardController::~ClipboardController()
{
    // The panel is a top-level window of its own: it goes with the controller.
    delete m_panel.data();
}

ClipboardRecorder *ClipboardController::recorder()
{
    if (!m_recorderMade) {
        m_recorderMade = true;
        // The app always gives the factory; it makes no recorder where copies can't be watched.
        KAVVO_ASSERT(m_desktop.recorder, return nullptr);
        m_recorder = m_desktop.recorder(m_history);
    }
    return m_recorder.get();
}

bool ClipboardController::startRecording()
{
    ClipboardRecorder *made = recorder();
    if (!made)
        return false;
    made->start();
    return true;
}

void ClipboardController::stopRecording()
{
    if (m_recorder)
        m_recorder->stop();
}

bool ClipboardController::isRecording() const
{
    return m_recorder && m_recorder->isRunning();
}

void ClipboardController::show()
{
    if (!m_panel) {
        // The view is made inside the panel, so that the colours it settles at once are the
        // panel's dark ones.
        m_panel = new ClipboardPanel(m_clock, nullptr);
        m_view = new ClipboardHistoryView(m_history, m_session, m_clock, m_images,
                                          m_desktop.appIcons ? *m_desktop.appIcons : m_noIcons, m_desktop.settings,
                                          m_desktop.services, m_panel);
        m_view->setKeyMap([](const QKeyEvent &event) { return ClipboardKeyMap::key(event); });
        attachSidePanes(*m_view);
        connect(m_view, &ClipboardHistoryView::closeRequested, this, &ClipboardController::hide);
        connect(m_view, &ClipboardHistoryView::showRequested, this, &ClipboardController::show);
        m_panel->setContent(m_view);
        connect(m_panel, &ClipboardPanel::hideRequested, this, &ClipboardController::hide);
        connect(m_panel, &ClipboardPanel::focusLeft, this, [this] { m_focusLeftAt = m_clock.uptime(); });
    }
    // A focus loss before this showing was not the click of a toggle still to come.
    m_focusLeftAt.reset();
    m_history.purgeExpired(m_clock.now());
    m_session.begin();
    if (!m_panel->isVisible())
        m_panel->setGeometry(ClipboardPanel::placement(screenAreaUnderPointer(), m_panel->size()));
    m_panel->present();
    // The toolkit's own request may be refused when the showing came from another application
    // (a hot key, the tray): the window manager is asked on the user's behalf as well.
    if (m_desktop.activation)
        m_desktop.activation->requestActivation(m_panel->winId(), 0);
}

void ClipboardController::attachSidePanes(ClipboardHistoryView &view)
{
    const QPointer<ClipboardHistoryView> weakView(&view);
    const auto copy = [weakView](const Clip &clip) {
        if (weakView)
            weakView->copyAndStay(clip);
    };
    const auto flash = [weakView](const QString &text) {
        if (weakView)
            weakView->flash(text);
    };

    auto *sidebar = new ClipboardSidebar(m_history, &view);
    sidebar->setAppIcons(m_desktop.appIcons);
    sidebar->setFilter(view.filter());
    connect(sidebar, &ClipboardSidebar::filterChanged, &view, &ClipboardHistoryView::setFilter);
    connect(&view, &ClipboardHistoryView::filterChanged, sidebar, &ClipboardSidebar::setFilter);
    connect(&view, &ClipboardHistoryView::startedAfresh, sidebar, &ClipboardSidebar::scrollToTop);
    view.setSidebar(sidebar);

    auto *preview = new ClipboardPreview(m_history, m_images, m_desktop.services, copy, flash, &view);
    preview->setDesktopServices(m_desktop.desktopServices);
    preview->setClock(&m_clock);
    preview->setAppIcons(m_desktop.appIcons);
    preview->setClips(view.selectedClips());
    connect(&view, &ClipboardHistoryView::selectionChanged, preview, [preview, weakView] {
        if (weakView)
            preview->setClips(weakView->selectedClips());
    });
    view.setPreviewPane(preview);

    ClipboardHistory &history = m_history;
    const ClipboardViewServices services = m_desktop.services;
    view.setContextMenuProvider(
        [&history, services, copy, flash](QMenu &menu, const Clip &clip, const QList<Clip> &selection) {
            ClipMenu::fill(menu, history, services, clip, selection, copy, flash);
        });
    view.setDragProvider([&history](const QList<Clip> &clips) { return ClipDrag::mimeData(clips, history); });
}

void ClipboardController::hide()
{
    if (m_panel)
        m_panel->dismiss();
}

void ClipboardController::toggle()
{
    // A click on a button that toggles the panel first takes the focus from it, which hides it;
    // the click that follows at once means hide, not show again.
    const bool justLeft = m_focusLeftAt && m_clock.uptime() - *m_focusLeftAt < kFocusLeftGrace;
    m_focusLeftAt.reset();
    if (justLeft && !isVisible())
        return;
    if (isVisible())
        hide();
    else
        show();
}

ClipboardPanel *ClipboardController::panel() const
{
    return m_panel.data();
}

ClipboardHistoryView *ClipboardController::view() const
{
    return m_view.data();
}

bool ClipboardController::isVisible() const
{
    return m_panel && m_panel->isVisible() && !m_panel->isDismissing();
}
