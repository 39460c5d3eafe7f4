/*
 * Matches the library's shelves with panels on screen and routes the tray, the hot key, the pinned
 * items and the drag triggers to them. Requests pick or make a shelf and pass through show and
 * hide, which keep the library's visible set, the front shelf and the panel in step. A fade goes
 * on after hide has returned, so m_hiding tells a panel that is leaving from one that is shown.
 * Frames are worked out with y pointing up and converted to and from Qt's coordinates. The tray
 * menu, hot key and drag triggers are started by installSystemEntryPoints.
 */
#include "shelf/windows/ShelfController.h"

#include "platform/core/Assert.h"
#include "platform/core/Clock.h"
#include "platform/core/Logging.h"
#include "platform/core/Settings.h"
#include "platform/x11/ScreenCoordinates.h"
#include "shelf/model/InstantAction.h"
#include "shelf/model/ItemProvider.h"
#include "shelf/triggers/ShelfDragMonitor.h"
#include "shelf/windows/PinnedShelfStatusItem.h"
#include "shelf/windows/ShelfPanel.h"
#include "shelf/windows/ShelfStatusItem.h"
#include "shelf/windows/TopDropZone.h"
#include "shelf/views/ShelfRootView.h"
#include "shelf/windows/ShelfPlacement.h"

#include <QCursor>
#include <QScreen>

#include <algorithm>

ShelfController::ShelfController(std::optional<QString> folder, std::optional<QString> legacyFile,
                                 ShelfEnvironment environment, Clock &clock, Settings *settings, Desktop desktop,
                                 QObject *parent)
    : QObject(parent),
      m_clock(clock),
      m_settings(settings),
      m_desktop(std::move(desktop)),
      m_desktopServices(environment.desktop),
      m_library(std::make_unique<ShelfLibrary>(std::move(folder), std::move(legacyFile), environment)),
      m_dragMonitor(std::make_unique<ShelfDragMonitor>(m_desktop.pointer, m_desktop.drags, clock))
{
    // Changes made inside the library reach the tray menu through the same signal that show and
    // hide emit.
    connect(m_library.get(), &ShelfLibrary::openChanged, this, &ShelfController::shelvesChanged);
    connect(m_library.get(), &ShelfLibrary::visibleIDsChanged, this, &ShelfController::shelvesChanged);
}

ShelfController::~ShelfController()
{
    // The hot key and the triggers go first: their handlers call into the controller.
    m_hotKey.reset();
    m_dragMonitor.reset();
    m_dropZone.reset();
    m_pinnedItems.clear();
    m_statusItem.reset();
    for (const QPointer<ShelfPanel> &panel : std::as_const(m_panels))
        delete panel.data();
}

// Null for an id without a panel, and also when the panel was destroyed elsewhere, as the map
// holds weak pointers.
ShelfPanel *ShelfController::panel(const QUuid &id) const
{
    return m_panels.value(id).data();
}

bool ShelfController::isOpen(const Shelf &shelf) const
{
    return shelf && m_library->open().contains(shelf);
}

// A panel that is fading out is still visible to Qt, so m_hiding has to be checked too. Without
// it, a toggle during the fade would hide the shelf again instead of bringing it back.
bool ShelfController::isShown(const ShelfPanel *panel) const
{
    return panel && panel->isVisible() && panel->shelfID() && !m_hiding.contains(*panel->shelfID());
}

// Keeps the order of the library's open list; targetShelf and hide rely on it when they take the
// last one.
QList<ShelfController::Shelf> ShelfController::visibleShelves() const
{
    QList<Shelf> result;
    for (const Shelf &shelf : m_library->open()) {
        if (isShown(panel(shelf->id())))
            result.append(shelf);
    }
    return result;
}

// Panels that are fading out are left out, so placement does not count their frames as taken.
QList<QRectF> ShelfController::visiblePanelFrames() const
{
    const ScreenCoordinates coordinates = ScreenCoordinates::current();
    QList<QRectF> frames;
    for (const QPointer<ShelfPanel> &panel : m_panels) {
        if (isShown(panel))
            frames.append(coordinates.toYUp(QRectF(panel->geometry())));
    }
    return frames;
}

// Both the panel frames and the pointer are turned to y-up first, so that placement works in one
// coordinate system.
QRectF ShelfController::frameFor(const QSizeF &size, std::optional<QPointF> near,
                                 std::optional<ShelfEdge> docked) const
{
    const ScreenCoordinates coordinates = ScreenCoordinates::current();
    return ShelfPlacement::frame(size, near, docked, coordinates.frames(), visiblePanelFrames(),
                                 coordinates.toYUp(QPointF(QCursor::pos())));
}

void ShelfController::installSystemEntryPoints()
{
    // A second call would put up another tray item and connect the settings twice.
    if (m_installed)
        return;
    m_installed = true;
    installTray();
    // The app always gives the factory; it makes no key where none can be had (no X11).
    [this] {
        // The return leaves only this lambda, so without a factory the pinned items, the restored
        // shelves and the triggers below are still set up.
        KAVVO_ASSERT(m_desktop.hotKeys, return);
        const QPointer<ShelfController> self(this);
        m_hotKey = m_desktop.hotKeys([self] {
            if (self)
                self->toggle();
        });
    }();
    refreshPinned();
    // The shelves on screen at the last quit come back at fresh places, without animation.
    const QList<Shelf> open = m_library->open();
    // A copy taken before the loop, since show changes the library's visible set as it goes.
    const QSet<QUuid> visible = m_library->visibleIDs();
    for (const Shelf &shelf : open) {
        if (visible.contains(shelf->id()))
            show(shelf, std::nullopt, std::nullopt, false);
    }
    applyDragSettings();
    // Without settings, the defaults applied just above stay in force.
    if (m_settings) {
        for (const auto changed : {&Settings::shelfShakeToOpenChanged, &Settings::shelfDockAtEdgesChanged,
                                   &Settings::shelfTopDropZoneChanged})
            connect(m_settings, changed, this, &ShelfController::applyDragSettings);
    }
}

void ShelfController::installTray()
{
    const QPointer<ShelfController> self(this);
    // The state is worked out when the status item asks for it, not stored, so it matches the
    // panels at that moment.
    m_statusItem = std::make_unique<ShelfStatusItem>(
        [self] { return self ? self->trayState() : ShelfTrayMenu::State{}; }, trayActions());
    m_statusItem->install();
    // Tray hosts that keep a copy of the menu get a fresh one whenever the shelves change.
    connect(this, &ShelfController::shelvesChanged, m_statusItem.get(), &ShelfStatusItem::rebuild);
}

// Visibility is taken from the panels rather than from the library's set, so a shelf counts as
// visible only while isShown agrees.
ShelfTrayMenu::State ShelfController::trayState() const
{
    QSet<QUuid> visible;
    for (const Shelf &shelf : visibleShelves())
        visible.insert(shelf->id());
    return ShelfTrayMenu::stateOf(*m_library, visible, m_clock.now());
}

// The actions hold a weak pointer to the controller and name shelves by id, so a menu kept by the
// tray keeps neither of them alive.
ShelfTrayMenu::Actions ShelfController::trayActions()
{
    const QPointer<ShelfController> self(this);
    // Finds an open or recent shelf by id; rows chosen after the shelf went do nothing.
    const auto find = [self](const QUuid &id, bool recent) -> Shelf {
        if (!self)
            return {};
        for (const Shelf &shelf : recent ? self->m_library->recent() : self->m_library->open()) {
            if (shelf->id() == id)
                return shelf;
        }
        return {};
    };
    ShelfTrayMenu::Actions actions;
    actions.newShelf = [self] {
        if (self)
            self->newShelf();
    };
    actions.toggleAll = [self] {
        if (self)
            self->toggle();
    };
    // Only open shelves are searched here and only recent ones in reopen, so a row chosen after
    // its shelf moved from one list to the other has no effect.
    actions.toggleShelf = [self, find](const QUuid &id) {
        if (const Shelf shelf = find(id, false))
            self->toggle(shelf);
    };
    actions.reopen = [self, find](const QUuid &id) {
        if (const Shelf shelf = find(id, true))
            self->reopen(shelf);
    };
    actions.clearRecent = [self] {
        if (self)
            self->m_library->clearRecent();
    };
    // The rows that open the rest of the app, which always links them.
    actions.clipboardHistory = [clipboardHistory = m_desktop.clipboardHistory] {
        KAVVO_ASSERT(clipboardHistory, return);
        clipboardHistory();
    };
    actions.openKavvo = [openApp = m_desktop.openApp] {
        KAVVO_ASSERT(openApp, return);
        openApp();
    };
    actions.settings = [settings = m_desktop.settings] {
        KAVVO_ASSERT(settings, return);
        settings();
    };
    return actions;
}

// The message goes to the log when there is no status item yet or when it could not show the
// message.
void ShelfController::notify(const QString &message)
{
    if (!m_statusItem || !m_statusItem->showMessage(message))
        qCInfo(lcShelf, "%s", qUtf8Printable(message));
}

PinnedShelfStatusItem *ShelfController::pinnedItem(const QUuid &id) const
{
    const auto found = m_pinnedItems.find(id);
    return found == m_pinnedItems.end() ? nullptr : found->second.get();
}

// Made on first use, so no zone exists until a drag first asks for one.
TopDropZone &ShelfController::dropZone()
{
    if (!m_dropZone) {
        const QPointer<ShelfController> self(this);
        m_dropZone = std::make_unique<TopDropZone>(m_clock, [self](const QList<ShelfItem> &items) {
            // Checked before targetShelf, which would otherwise open a new shelf for nothing.
            if (!self || items.isEmpty())
                return;
            const Shelf target = self->targetShelf();
            target->add(items);
            // When targetShelf has just opened the shelf, its panel is already visible and this
            // only raises it.
            self->show(target);
        });
    }
    return *m_dropZone;
}

ShelfViewServices ShelfController::viewServices()
{
    ShelfViewServices services;
    services.clock = &m_clock;
    services.recipes = m_recipes;
    services.thumbnails = m_desktop.thumbnails;
    services.desktop = m_desktopServices;
    // The app always links the settings and the preview window.
    services.openSettings = [open = m_desktop.actionSettings ? m_desktop.actionSettings : m_desktop.settings] {
        KAVVO_ASSERT(open, return);
        open();
    };
    services.preview = [preview = m_desktop.preview](const QList<QUrl> &files, int index) {
        KAVVO_ASSERT(preview, return);
        preview(files, index);
    };
    const QPointer<ShelfController> self(this);
    services.refreshPinned = [self] {
        if (self)
            self->refreshPinned();
    };
    return services;
}

void ShelfController::addPinnedItem(const Shelf &shelf)
{
    // The id list and the map must change together: refreshPinned compares against the list, while
    // pinnedItem looks in the map.
    m_pinnedItemIDs.append(shelf->id());
    const QPointer<ShelfController> self(this);
    // A strong pointer here would let the tray item keep its own shelf alive.
    const std::weak_ptr<ShelfStore> weak = shelf;
    m_pinnedItems[shelf->id()] = std::make_unique<PinnedShelfStatusItem>(shelf.get(), [self, weak] {
        const Shelf shelf = weak.lock();
        if (self && shelf && self->isOpen(shelf))
            self->toggle(shelf);
    });
}

void ShelfController::removePinnedItem(const QUuid &id)
{
    m_pinnedItemIDs.removeAll(id);
    if (const auto found = m_pinnedItems.find(id); found != m_pinnedItems.end()) {
        // The icon is taken out of the tray before the item that owns it is destroyed.
        found->second->remove();
        m_pinnedItems.erase(found);
    }
}

// Hides every visible shelf, of whatever kind, or else shows the regular unpinned ones. With
// regular shelves A and B open and only A on screen, the first call hides A and the second shows
// both A and B. Shelves that are still fading out do not count as visible, so a quick second call
// brings them back.
void ShelfController::toggle()
{
    const QList<Shelf> visible = visibleShelves();
    if (!visible.isEmpty()) {
        for (const Shelf &shelf : visible)
            hide(shelf);
        return;
    }
    // Pinned, clipboard and watched-folder shelves come back through their own entry points.
    QList<Shelf> regular;
    for (const Shelf &shelf : m_library->open()) {
        if (!shelf->isPinned() && shelf->kind() == ShelfKind::regular())
            regular.append(shelf);
    }
    // With nothing to bring back, the call still gives the user a shelf.
    if (regular.isEmpty()) {
        newShelf();
        return;
    }
    for (const Shelf &shelf : regular)
        show(shelf);
}

void ShelfController::toggle(const Shelf &shelf)
{
    if (isShown(panel(shelf->id())))
        hide(shelf);
    else
        show(shelf);
}

// The shelf is already on its way to the screen when this returns, so callers may add to it at
// once.
ShelfController::Shelf ShelfController::newShelf(std::optional<QPointF> near)
{
    Shelf shelf = m_library->newShelf(std::nullopt, std::nullopt, ShelfKind::regular());
    show(shelf, near, std::nullopt, true);
    return shelf;
}

// Chooses the shelf that receives new items: the front one if it is visible and regular, else the
// last visible regular one, else a new one. With A, B and C visible and B in front the result is
// B; if the front shelf is of another kind it is C. Pinned regular shelves count as well, and
// `near` matters only for a new shelf.
ShelfController::Shelf ShelfController::targetShelf(std::optional<QPointF> near)
{
    QList<Shelf> regular;
    for (const Shelf &shelf : visibleShelves()) {
        if (shelf->kind() == ShelfKind::regular())
            regular.append(shelf);
    }
    if (regular.isEmpty())
        return newShelf(near);
    if (m_frontID) {
        for (const Shelf &shelf : regular) {
            if (shelf->id() == *m_frontID)
                return shelf;
        }
    }
    return regular.last();
}

// Makes the panel and its root view and records it under the shelf's id; show calls this only when
// the shelf has no panel.
ShelfPanel *ShelfController::makePanel(const Shelf &shelf)
{
    auto *panel = new ShelfPanel(m_clock);
    panel->setShelfID(shelf->id());
    // The panel outlives its shelf's closing by the release delay, so its callbacks must neither
    // keep the shelf alive nor assume that it still exists.
    const std::weak_ptr<ShelfStore> weakShelf = shelf;
    const QPointer<ShelfController> self(this);
    auto *root = new ShelfRootView(
        *shelf, viewServices(),
        [self, weakShelf] {
            if (const Shelf alive = weakShelf.lock(); self && alive)
                self->close(alive);
        },
        [self, weakShelf](bool expanded) {
            if (const Shelf alive = weakShelf.lock(); self && alive)
                self->setExpanded(alive, expanded);
        });
    // The root view is the panel's only drop target: it runs the tile under the pointer or adds.
    panel->setContent(root);
    // The front shelf follows the window the user activates; only the id is captured, which does
    // not hold on to the shelf.
    connect(panel, &ShelfPanel::activated, this, [this, id = shelf->id()] { m_frontID = id; });
    // Closed by the window manager, a shelf only hides, as by the shelves' hot key.
    connect(panel, &ShelfPanel::closeRequested, this, [this, weakShelf] {
        if (const Shelf alive = weakShelf.lock())
            hide(alive);
    });
    m_panels.insert(shelf->id(), panel);
    return panel;
}

// Puts a shelf on screen in one of three ways: a panel that is fading out is taken back, a visible
// one is only raised, and a hidden one is placed and animated. `near`, `docked` and `animated`
// matter only in the last case.
void ShelfController::show(const Shelf &shelf, std::optional<QPointF> near, std::optional<ShelfEdge> docked,
                           bool animated)
{
    // A shelf must be in the library's open list first, which is why reopen calls the library
    // before this.
    if (!isOpen(shelf)) {
        qCDebug(lcShelf, "a shelf no longer open is not shown");
        return;
    }
    ShelfPanel *panel = this->panel(shelf->id());
    if (!panel)
        panel = makePanel(shelf);
    m_frontID = shelf->id();
    // Removing the entry also cancels the end of the fade: the callback left by hide no longer
    // finds its number and leaves the panel visible.
    if (m_hiding.remove(shelf->id())) {
        // Shown again while fading out: it stays where it is.
        panel->stopAnimations();
        m_library->setVisible(shelf, true);
        panel->orderFront();
        Q_EMIT shelvesChanged();
        return;
    }
    if (panel->isVisible()) {
        panel->orderFront();
        return;
    }

    const ScreenCoordinates coordinates = ScreenCoordinates::current();
    // Worked out while the panel is still hidden, so its own old frame is not among the taken
    // ones.
    const QRectF target = frameFor(QSizeF(panel->size()), near, docked);
    m_library->setVisible(shelf, true);
    const QRect qtTarget = coordinates.toQt(target).toRect();
    if (!animated) {
        panel->stopAnimations();
        panel->setGeometry(qtTarget);
        panel->orderFront();
    } else if (!docked) {
        panel->setGeometry(qtTarget);
        // Made transparent before it is raised, so that it does not flash at full strength before
        // the fade.
        panel->setWindowOpacity(0.0);
        panel->orderFront();
        panel->fadeIn(kFadeIn);
    } else {
        // From one width beyond the edge.
        const qreal outwards = *docked == ShelfEdge::right ? target.width() : -target.width();
        // A target 300 wide at x 1600 on the right edge starts at x 1900; one at x 0 on the left
        // starts at x -300. Only x changes, so the panel slides in level.
        const QRect from = coordinates.toQt(target.translated(outwards, 0)).toRect();
        panel->setGeometry(from);
        panel->orderFront();
        panel->slideIn(from, qtTarget, kSlideIn);
    }
    Q_EMIT shelvesChanged();
}

// The library and the front shelf are updated at once, while the window itself goes only when the
// fade ends. A shelf that is not shown, or is already fading, is left alone.
void ShelfController::hide(const Shelf &shelf)
{
    ShelfPanel *panel = this->panel(shelf->id());
    if (!isShown(panel))
        return;
    m_library->setVisible(shelf, false);
    // The front passes to the last shelf still visible, or to none, in which case targetShelf
    // makes its own choice.
    if (m_frontID == shelf->id()) {
        m_frontID.reset();
        const QList<Shelf> visible = visibleShelves();
        for (auto it = visible.crbegin(); it != visible.crend(); ++it) {
            // This shelf is not in m_hiding yet, so visibleShelves still lists it and it has to be
            // skipped by id.
            if ((*it)->id() != shelf->id()) {
                m_frontID = (*it)->id();
                break;
            }
        }
    }
    // Each fade gets its own number, because a shelf can be hidden, shown and hidden again within
    // one fade. If the first hide got 5 and the second 6, the first callback finds 6, not 5, and
    // does nothing; only the second hides the panel.
    const quint64 fade = ++m_nextFade;
    m_hiding.insert(shelf->id(), fade);
    panel->fadeOut(kFadeOut);
    const QUuid id = shelf->id();
    m_clock.callAfter(kFadeOut, panel, [this, panel, id, fade] {
        // A show during the fade took the panel back.
        if (m_hiding.value(id) != fade)
            return;
        m_hiding.remove(id);
        panel->hide();
        panel->stopAnimations();
    });
    Q_EMIT shelvesChanged();
}

// Gives up a shelf's panel now but destroys it after a delay. Closing starts in a callback of the
// panel's own root view, so the panel must not be deleted within that call.
void ShelfController::releaseLater(const QUuid &id)
{
    // Taken out of the map at once, so that a shelf reopened during the delay gets a new panel.
    // The m_hiding entry must go too, or show would treat that new panel as one fading out and
    // never place it.
    const QPointer<ShelfPanel> panel = m_panels.take(id);
    // A shelf shown again in the meantime gets a panel of its own; this one goes either way.
    m_hiding.remove(id);
    if (!panel)
        return;
    m_clock.callAfter(kReleaseDelay, panel, [panel] {
        panel->hide();
        panel->deleteLater();
    });
}

void ShelfController::close(const Shelf &shelf)
{
    // Hiding comes first because it needs the panel, which releaseLater takes out of the map.
    hide(shelf);
    // If the library does not close the shelf, it stays hidden and keeps its panel for the next
    // show.
    if (!m_library->close(shelf))
        return;
    releaseLater(shelf->id());
}

// The shelf is unpinned before refreshPinned runs, so its tray item is removed before the library
// discards it.
void ShelfController::discard(const Shelf &shelf)
{
    hide(shelf);
    shelf->setPinned(false);
    refreshPinned();
    m_library->discard(shelf);
    releaseLater(shelf->id());
}

void ShelfController::reopen(const Shelf &shelf)
{
    m_library->reopen(shelf);
    show(shelf);
}

void ShelfController::setPinned(const Shelf &shelf, bool pinned)
{
    // The flag is set first, since refreshPinned then reads the pinned shelves from the library.
    shelf->setPinned(pinned);
    refreshPinned();
    Q_EMIT shelvesChanged();
}

// Brings the tray items in line with the pinned shelves by difference: items whose shelf is no
// longer pinned go, missing ones are added, and the rest stay untouched. Calling it again without
// a change does nothing.
void ShelfController::refreshPinned()
{
    const QList<Shelf> pinned = m_library->pinned();
    QSet<QUuid> ids;
    for (const Shelf &shelf : pinned)
        ids.insert(shelf->id());
    // A copy, because removePinnedItem edits the list during the loop and takes the id by
    // reference.
    const QList<QUuid> existing = m_pinnedItemIDs;
    for (const QUuid &id : existing) {
        if (!ids.contains(id))
            removePinnedItem(id);
    }
    for (const Shelf &shelf : pinned) {
        if (!m_pinnedItemIDs.contains(shelf->id()))
            addPinnedItem(shelf);
    }
}

// Resizes the shelf's panel for its compact or expanded form. Without a panel there is nothing to
// resize, and the request is dropped.
void ShelfController::setExpanded(const Shelf &shelf, bool expanded)
{
    ShelfPanel *panel = this->panel(shelf->id());
    if (!panel)
        return;
    const QSize size = expanded ? ShelfPanel::expandedSize : ShelfPanel::compactSize;
    // Stopped before the geometry is read, so that an earlier animation does not compete with the
    // new one.
    panel->stopAnimations();
    const ScreenCoordinates coordinates = ScreenCoordinates::current();
    std::optional<QRectF> visibleFrame;
    // Without a screen, placement gets no limits to keep the frame within.
    if (const QScreen *screen = panel->screen())
        visibleFrame = coordinates.toYUp(QRectF(screen->availableGeometry()));
    const QRectF frame =
        ShelfPlacement::expandedFrame(coordinates.toYUp(QRectF(panel->geometry())), QSizeF(size), visibleFrame);
    panel->animateGeometry(coordinates.toQt(frame).toRect());
}

// The shelf is shown even if the clipboard added nothing to it.
void ShelfController::addClipboard()
{
    const Shelf target = targetShelf();
    target->addFromPasteboard();
    show(target);
}

void ShelfController::add(const QList<ShelfItem> &items, bool toNewShelf)
{
    const Shelf target = toNewShelf ? newShelf() : targetShelf();
    target->add(items);
    // Needed for a shelf that was already visible, which this raises and makes the front one.
    show(target);
}

// Runs once at installation and again after each change of a trigger setting. The three switches
// are handed to the monitor before it is started with the handlers.
void ShelfController::applyDragSettings()
{
    m_dragSettings.shakeEnabled = m_settings ? m_settings->shelfShakeToOpen() : Settings::shelfShakeToOpenDefault;
    m_dragSettings.edgesEnabled = m_settings ? m_settings->shelfDockAtEdges() : Settings::shelfDockAtEdgesDefault;
    m_dragSettings.topEnabled = m_settings ? m_settings->shelfTopDropZone() : Settings::shelfTopDropZoneDefault;
    m_dragMonitor->setShakeEnabled(m_dragSettings.shakeEnabled);
    m_dragMonitor->setEdgesEnabled(m_dragSettings.edgesEnabled);
    m_dragMonitor->setTopEnabled(m_dragSettings.topEnabled);
    const QPointer<ShelfController> self(this);
    m_dragMonitor->start(
        [self](QPointF point) {
            if (self)
                self->openForDrag(point);
        },
        [self](ShelfEdge edge, QPointF point) {
            if (self)
                self->openDocked(edge, point);
        },
        [self](QScreen *screen) {
            // Showing may create the zone.
            if (self)
                self->dropZone().show(screen);
        },
        [self] {
            // The member is tested directly, since dropZone() would create a zone just to hide it.
            if (self && self->m_dropZone)
                self->m_dropZone->hide();
        });
    Q_EMIT dragSettingsChanged();
}

// An empty regular shelf already on screen is raised where it stands instead of opening another
// one; the point is used only for a new shelf.
void ShelfController::openForDrag(const QPointF &point)
{
    for (const Shelf &shelf : visibleShelves()) {
        if (shelf->isEmpty() && shelf->kind() == ShelfKind::regular()) {
            // Set by hand because raising the panel directly bypasses show, and targetShelf should
            // now pick this shelf.
            m_frontID = shelf->id();
            panel(shelf->id())->orderFront();
            return;
        }
    }
    newShelf(point);
}

// Moves the first empty regular shelf on screen to the edge, or opens a new one there. The move is
// a hide followed by a docked show.
void ShelfController::openDocked(ShelfEdge edge, const QPointF &point)
{
    for (const Shelf &shelf : visibleShelves()) {
        if (shelf->isEmpty() && shelf->kind() == ShelfKind::regular()) {
            hide(shelf);
            const std::weak_ptr<ShelfStore> weakShelf = shelf;
            // The delay has to outlast the fade: a show during the fade would take the panel back
            // at its old place and ignore the edge.
            m_clock.callAfter(kRedockDelay, this, [this, weakShelf, edge, point] {
                // A shelf closed or discarded meanwhile stays away.
                const Shelf alive = weakShelf.lock();
                if (alive && isOpen(alive))
                    show(alive, point, edge, true);
            });
            return;
        }
    }
    show(m_library->newShelf(std::nullopt, std::nullopt, ShelfKind::regular()), point, edge, true);
}
