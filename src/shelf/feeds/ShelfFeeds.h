#pragma once

#include "shelf/feeds/ArrivalWatcher.h"
#include "shelf/feeds/WatchedFolderStore.h"
#include "shelf/model/ShelfItem.h"
#include "shelf/recipes/ShelfRecipe.h"
#include "shelf/recipes/ShelfRecipeActions.h"
#include "shelf/recipes/ShelfRecipeResult.h"
#include "shelf/recipes/ShelfRecipeStore.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class Settings;
class DesktopServices;
class FolderEventStream;
class ShelfController;
class ShelfInbox;
class ShelfStore;

// Connects what lies outside the shelf panels to the shelves, made once by the shelves' feature:
// the inbox of hand-overs from other programs, the arrivals in watched folders (each folder's
// settled files land on that folder's own shelf) and recipe runs over a shelf's items. Owns the
// watched folders, the recipes and the arrival watcher. start() runs once, after the shelf
// controller has installed its own entry points. GUI thread only.
class ShelfFeeds : public QObject, public ShelfRecipeActions
{
    Q_OBJECT

public:
    // A run of a recipe over items: the recipe runner, unless a test stands in for it.
    using RecipeRun = std::function<QCoro::Task<ShelfRecipeResult>(ShelfRecipe, QList<ShelfItem>)>;

    static inline const QString arrivalsName = QStringLiteral("Arrivals");
    static inline const QString nothingOnShelfNotice = QStringLiteral("Nothing on the shelf");

    // What the feeds reach besides the shelf controller and the inbox. The app gives the inbox's
    // ways in and the recipe runs (a start or a run without them reports it).
    struct Sources
    {
        // Opens the inbox's ways in again (the instance channel, which the launch opened first).
        std::function<void()> installInbox;
        // The desktop that shows the Scripts folder.
        DesktopServices *desktop = nullptr;
        RecipeRun runRecipe;
        ArrivalWatcher::Timing arrivalTiming;
    };

    // The stores read `settings` now; the watcher follows `folderEvents` on `clock`; what other
    // programs hand over waits in `inbox` until start(). The controller, the inbox, the
    // settings, the stream, the clock and every part of `sources` outlive the feeds.
    ShelfFeeds(ShelfController &controller, ShelfInbox &inbox, Settings &settings, FolderEventStream &folderEvents,
               Clock &clock, Sources sources, QObject *parent = nullptr);
    ~ShelfFeeds() override;

    WatchedFolderStore &watchedFolders() { return m_watchedFolders; }
    ShelfRecipeStore &recipes() override { return m_recipes; }

    // The launch wiring, in this order: the inbox delivers to the shelves (what it queued first,
    // oldest first), its ways in are opened, and the watched folders are watched.
    void start();
    // Ends the access to the folders watched so far, resolves every watched folder again and
    // watches the ones that resolve; stops the watcher when none does.
    void refreshWatchedFolders();
    // Runs `recipe` over `only` when given (also when empty), else over the shelf's selection in
    // shelf order, else over all its items; returns at once. The shelf shows the recipe's name
    // while it runs, then the run's notice and files, or its failure as its error message.
    void run(const ShelfRecipe &recipe, ShelfStore &shelf, std::optional<QList<ShelfItem>> only) override;

    // The items a run of no given items processes: the selection in shelf order, else all.
    static QList<ShelfItem> itemsToProcess(const ShelfStore &shelf, const std::optional<QList<ShelfItem>> &only);

    // A batch of settled files of one watched folder: onto the open shelf of that folder, else a
    // new one named after it ("Arrivals" for a folder no longer listed), which then shows.
    void receive(const QList<QUrl> &files, const QUuid &folderID);

private:
    // Opens the inbox's ways in from other programs again.
    void openInboxWays();
    // One batch of the inbox: onto a new shelf or the target shelf, which shows.
    void deliver(const QList<ShelfItem> &items, bool newShelf);
    static QCoro::Task<> perform(RecipeRun runRecipe, ShelfRecipe recipe, QPointer<ShelfStore> shelf,
                                 QList<ShelfItem> items);

    ShelfController &m_controller;
    ShelfInbox &m_inbox;
    Sources m_sources;
    WatchedFolderStore m_watchedFolders;
    ShelfRecipeStore m_recipes;
    ArrivalWatcher m_arrivals;
    // The folders watched since the last refresh, with the paths whose access was started.
    QList<ArrivalWatcher::Folder> m_watched;
};
