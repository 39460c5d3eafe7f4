#pragma once

#include "platform/x11/GlobalHotKey.h"
#include "shelf/model/ShelfEnvironment.h"
#include "shelf/model/ShelfItem.h"
#include "shelf/model/ShelfLibrary.h"
#include "shelf/windows/DragTriggerSettings.h"
#include "shelf/views/ShelfViewServices.h"
#include "shelf/windows/ShelfDesktop.h"
#include "shelf/windows/ShelfTrayMenu.h"
#include "shelf/triggers/ShelfEdge.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class Clock;
class Settings;
class DesktopServices;
class PinnedShelfStatusItem;
class ShelfRecipeActions;
class ShelfDragMonitor;
class ShelfPanel;
class ShelfStatusItem;
class TopDropZone;

// The one owner of the shelf windows, made once by the composition root: it holds the library
// of all shelves, makes one panel per shelf on its first show, places, docks, shows, hides,
// resizes and closes the panels, and keeps track of the front shelf. It is the single way in
// which other features put items on a shelf: they ask for the target shelf, add to it and
// show it. Points are y-up screen points, as the placement rules take them. GUI thread only.
class ShelfController : public QObject
{
    Q_OBJECT

public:
    using Shelf = ShelfLibrary::Shelf;
    using HotKeyFactory = ShelfDesktop::HotKeyFactory;
    using Desktop = ShelfDesktop;

    static constexpr std::chrono::milliseconds kFadeIn{180};
    static constexpr std::chrono::milliseconds kSlideIn{220};
    static constexpr std::chrono::milliseconds kFadeOut{150};
    static constexpr std::chrono::milliseconds kReleaseDelay{300};
    static constexpr std::chrono::milliseconds kRedockDelay{160};

    // Makes the library over `folder` (reading its index at once) with `environment`. The
    // delays run on `clock`; the drag trigger switches are read from `settings` (their
    // defaults without them); `desktop` gives the hot key, the drag triggers' sources and the
    // tray's links into the app.
    ShelfController(std::optional<QString> folder, std::optional<QString> legacyFile, ShelfEnvironment environment,
                    Clock &clock, Settings *settings = nullptr, Desktop desktop = {}, QObject *parent = nullptr);
    ~ShelfController() override;

    ShelfLibrary &library() { return *m_library; }
    std::optional<QUuid> frontID() const { return m_frontID; }
    // The panel of a shelf shown since launch and not released since.
    ShelfPanel *panel(const QUuid &id) const;
    bool hasHotKey() const { return m_hotKey != nullptr; }
    bool installed() const { return m_installed; }
    // The trigger switches as last read by applyDragSettings().
    const DragTriggerSettings &dragSettings() const { return m_dragSettings; }
    // The pinned shelves that have a tray item, in the library's pinned order.
    const QList<QUuid> &pinnedItemIDs() const { return m_pinnedItemIDs; }
    PinnedShelfStatusItem *pinnedItem(const QUuid &id) const;
    // The app's tray item, once installed.
    ShelfStatusItem *statusItem() const { return m_statusItem.get(); }
    ShelfDragMonitor &dragMonitor() { return *m_dragMonitor; }
    // The top drop zone, made on first use.
    TopDropZone &dropZone();
    // The tray menu's snapshot of the shelves now, and what its rows do.
    ShelfTrayMenu::State trayState() const;
    ShelfTrayMenu::Actions trayActions();

    // The one-time launch set-up: the hot key, the pinned items, the shelves that were on
    // screen at the last quit (without animation) and the drag triggers. Later calls do nothing.
    void installSystemEntryPoints();

    // Hides every visible shelf, or else shows the open unpinned regular shelves (a new one
    // when there are none).
    void toggle();
    // Hides the shelf when it is on screen, else shows it.
    void toggle(const Shelf &shelf);
    // A new regular shelf, shown near the point.
    Shelf newShelf(std::optional<QPointF> near = std::nullopt);
    // The visible regular shelf that takes new items: the front one, else the last; a new
    // shown one when none is visible.
    Shelf targetShelf(std::optional<QPointF> near = std::nullopt);
    // Shows a shelf (placed near the point, docked at the edge) and makes it the front shelf;
    // a shelf already on screen only comes to the front. A shelf no longer open is never shown.
    void show(const Shelf &shelf, std::optional<QPointF> near = std::nullopt,
              std::optional<ShelfEdge> docked = std::nullopt, bool animated = true);
    // Fades a visible shelf out; the front passes to the last other visible shelf.
    void hide(const Shelf &shelf);
    // Hides the shelf and closes it in the library; a shelf that really closes has its panel
    // released after the fade.
    void close(const Shelf &shelf);
    // Hides the shelf and removes it for good.
    void discard(const Shelf &shelf);
    // Brings a recent shelf back and shows it.
    void reopen(const Shelf &shelf);
    void setPinned(const Shelf &shelf, bool pinned);
    // Keeps one tray item per pinned shelf.
    void refreshPinned();
    // Resizes a shelf's panel between its compact and expanded sizes.
    void setExpanded(const Shelf &shelf, bool expanded);
    // Adds what the clipboard holds to the target shelf ("Clipboard is empty" when nothing)
    // and shows it.
    void addClipboard();
    // Adds the items to a new shelf or to the target shelf and shows it.
    void add(const QList<ShelfItem> &items, bool toNewShelf = false);
    // Tells the user something that happened away from any window (a hand-over with nothing
    // to add): a notification of the tray item, else a log line.
    void notify(const QString &message);
    // Reads the three trigger switches (a missing or non-Bool value counts as on).
    void applyDragSettings();

    // The recipes the shelves' views list and run; none until the feeds provide them.
    void setRecipeActions(ShelfRecipeActions *recipes) { m_recipes = recipes; }
    // What each shelf's views are given: the recipes, thumbnails, the settings link and the
    // pinned shelves' refresh.
    ShelfViewServices viewServices();

    // The open shelves, in library order, whose panel is on screen (and not fading out).
    QList<Shelf> visibleShelves() const;
    bool isVisible() const { return !visibleShelves().isEmpty(); }

    // A shake during a drag: fronts an empty visible regular shelf, else makes one near the point.
    void openForDrag(const QPointF &point);
    // A drag held at a screen edge: an empty visible regular shelf hides and slides in at the
    // edge shortly after; without one, a new shelf slides in there.
    void openDocked(ShelfEdge edge, const QPointF &point);

Q_SIGNALS:
    // A shelf was opened, closed, shown or hidden, or its pin changed: the tray and menus
    // rebuild.
    void shelvesChanged();
    // applyDragSettings() read the switches.
    void dragSettingsChanged();

private:
    ShelfPanel *makePanel(const Shelf &shelf);
    bool isOpen(const Shelf &shelf) const;
    bool isShown(const ShelfPanel *panel) const;
    // The frames of the panels on screen, in y-up points.
    QList<QRectF> visiblePanelFrames() const;
    QRectF frameFor(const QSizeF &size, std::optional<QPointF> near, std::optional<ShelfEdge> docked) const;
    // Releases a panel once its fade-out is over.
    void releaseLater(const QUuid &id);
    // Hooks for the tray: the application item, and one item per pinned shelf.
    void installTray();
    void addPinnedItem(const Shelf &shelf);
    void removePinnedItem(const QUuid &id);

    Clock &m_clock;
    Settings *m_settings = nullptr;
    Desktop m_desktop;
    DesktopServices *m_desktopServices = nullptr;
    ShelfRecipeActions *m_recipes = nullptr;
    std::unique_ptr<ShelfLibrary> m_library;
    QHash<QUuid, QPointer<ShelfPanel>> m_panels;
    // Panels fading out, by shelf, with the number of the fade still to end.
    QHash<QUuid, quint64> m_hiding;
    quint64 m_nextFade = 0;
    std::optional<QUuid> m_frontID;
    std::unique_ptr<GlobalHotKey> m_hotKey;
    bool m_installed = false;
    DragTriggerSettings m_dragSettings;
    QList<QUuid> m_pinnedItemIDs;
    std::map<QUuid, std::unique_ptr<PinnedShelfStatusItem>> m_pinnedItems;
    std::unique_ptr<ShelfStatusItem> m_statusItem;
    std::unique_ptr<ShelfDragMonitor> m_dragMonitor;
    std::unique_ptr<TopDropZone> m_dropZone;
};
