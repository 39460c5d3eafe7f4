/*
 * Fills shelves from inbox batches and watched-folder arrivals, and runs recipes over a shelf's
 * items. start() hooks deliver() to the inbox and receive() to the arrival watcher; both pick a
 * shelf, add the items, then show it. The watched list pairs each folder whose access was started
 * with the later call that ends it, so refreshes and destruction go through that list. A recipe
 * run leaves through a detached coroutine that holds copies of its inputs and reports back only if
 * the shelf still exists.
 */
#include "shelf/feeds/ShelfFeeds.h"

#include "platform/core/AppError.h"
#include "platform/core/Assert.h"
#include "platform/core/Logging.h"
#include "platform/core/Settings.h"
#include "platform/fs/Bookmark.h"
#include "shelf/feeds/ShelfInbox.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/recipes/ShelfRecipeError.h"
#include "shelf/windows/ShelfController.h"

#include <QSet>

// Members are initialised in the order the class declares them, so the sources are already moved
// into their member when the recipes and the watcher read from it. They must not read the
// parameter, which is empty by then.
ShelfFeeds::ShelfFeeds(ShelfController &controller, ShelfInbox &inbox, Settings &settings,
                       FolderEventStream &folderEvents, Clock &clock, Sources sources, QObject *parent)
    : QObject(parent), m_controller(controller), m_inbox(inbox), m_sources(std::move(sources)),
      m_watchedFolders(settings), m_recipes(settings, m_sources.desktop),
      m_arrivals(folderEvents, clock, m_sources.arrivalTiming)
{
    // Without the runner a run fails as one that can't make its work folder.
    KAVVO_ASSERT(m_sources.runRecipe, m_sources.runRecipe = [](ShelfRecipe, QList<ShelfItem>) -> QCoro::Task<ShelfRecipeResult> {
        // The co_return after the throw is never reached, but it makes the lambda a coroutine, so
        // the exception is kept in the task and rises at the co_await in perform().
        throw ShelfRecipeError(ShelfRecipeError::Kind::cannotWrite, QStringLiteral("export folder"));
        co_return {};
    });
}

ShelfFeeds::~ShelfFeeds()
{
    for (const ArrivalWatcher::Folder &folder : std::as_const(m_watched))
        Bookmark::stopAccessing(folder.path);
}

void ShelfFeeds::start()
{
    const QPointer<ShelfFeeds> self(this);
    // Setting the handler delivers queued batches at once, so deliver() may run before this call
    // returns. The inbox outlives the feeds and keeps the handler, hence the guarded pointer.
    m_inbox.setDelivery([self](const QList<ShelfItem> &items, bool newShelf) {
        if (self)
            self->deliver(items, newShelf);
    });
    openInboxWays();
    refreshWatchedFolders();
}

void ShelfFeeds::openInboxWays()
{
    KAVVO_ASSERT(m_sources.installInbox, return);
    m_sources.installInbox();
}

void ShelfFeeds::deliver(const QList<ShelfItem> &items, bool newShelf)
{
    // The count of what arrives, never its content.
    qCInfo(lcShelfInbox, "Delivered %lld item(s)%s", qlonglong(items.size()), newShelf ? " for a new shelf" : "");
    if (items.isEmpty()) {
        // A new shelf is shown as it is made; an empty batch for the target shelf does nothing.
        if (newShelf)
            m_controller.newShelf();
        return;
    }
    const ShelfController::Shelf shelf = newShelf ? m_controller.newShelf() : m_controller.targetShelf();
    shelf->add(items);
    m_controller.show(shelf);
}

void ShelfFeeds::refreshWatchedFolders()
{
    // Access must end before the list is cleared, since the list is the sole record here of which
    // paths were started.
    for (const ArrivalWatcher::Folder &folder : std::as_const(m_watched))
        Bookmark::stopAccessing(folder.path);
    m_watched.clear();
    for (const WatchedFolder &folder : m_watchedFolders.folders()) {
        // One that does not resolve stays listed and is tried again at the next refresh.
        if (const std::optional<QString> path = m_watchedFolders.resolve(folder))
            m_watched.append({folder.id, *path});
    }
    // With no folder left to watch, the watcher is stopped explicitly; returning alone would leave
    // it following the folders of the previous refresh.
    if (m_watched.isEmpty()) {
        m_arrivals.stop();
        return;
    }
    const QPointer<ShelfFeeds> self(this);
    m_arrivals.watch(m_watched, [self](const QUuid &folderID, const QList<QUrl> &files) {
        if (self)
            self->receive(files, folderID);
    });
}

void ShelfFeeds::receive(const QList<QUrl> &files, const QUuid &folderID)
{
    if (files.isEmpty())
        return;
    // The name matters only when a shelf has to be made below; an open shelf of this folder keeps
    // the name it has.
    QString name = arrivalsName;
    for (const WatchedFolder &folder : m_watchedFolders.folders()) {
        if (folder.id == folderID) {
            name = folder.displayName;
            break;
        }
    }
    // Only open shelves count: once the folder's shelf was closed, the next batch makes another.
    const ShelfKind kind = ShelfKind::watched(folderID);
    ShelfController::Shelf shelf;
    for (const ShelfController::Shelf &open : m_controller.library().open()) {
        if (open->kind() == kind) {
            shelf = open;
            break;
        }
    }
    if (!shelf)
        shelf = m_controller.library().newShelf(name, std::nullopt, kind);
    QList<ShelfItem> items;
    items.reserve(files.size());
    for (const QUrl &file : files) {
        ShelfItem item;
        item.content = ShelfItem::Content::file(file);
        items.append(item);
    }
    shelf->add(items);
    m_controller.show(shelf);
}

QList<ShelfItem> ShelfFeeds::itemsToProcess(const ShelfStore &shelf, const std::optional<QList<ShelfItem>> &only)
{
    // An empty list counts as given, so run() then reports that there is nothing to process
    // instead of falling back to the whole shelf.
    if (only)
        return *only;
    const QSet<QUuid> &selection = shelf.selection();
    if (selection.isEmpty())
        return shelf.items().toList();
    QList<ShelfItem> chosen;
    // Walks the shelf rather than the selection because a set has no order: with A, B, C on the
    // shelf and C and A selected, the result is A, C. Selected ids that are not on the shelf drop
    // out.
    for (const ShelfItem &item : shelf.items()) {
        if (selection.contains(item.id))
            chosen.append(item);
    }
    return chosen;
}

void ShelfFeeds::run(const ShelfRecipe &recipe, ShelfStore &shelf, std::optional<QList<ShelfItem>> only)
{
    QList<ShelfItem> items = itemsToProcess(shelf, only);
    if (items.isEmpty()) {
        shelf.showNotice(nothingOnShelfNotice);
        return;
    }
    // This progress notice has to come before the run starts: the task begins at once, and one
    // that ends without suspending would have its final notice overwritten.
    shelf.showNotice(recipe.name + QChar(0x2026));
    // Runs on while the caller goes on; several runs on one shelf each report as they end.
    perform(m_sources.runRecipe, recipe, QPointer<ShelfStore>(&shelf), std::move(items));
}

// Parameters are taken by value so that they live in the coroutine's frame after run() has
// returned. That includes the runner itself, because a coroutine lambda reads its captures from
// the function object, which must last as long as the run.
QCoro::Task<> ShelfFeeds::perform(RecipeRun runRecipe, ShelfRecipe recipe, QPointer<ShelfStore> shelf,
                                  QList<ShelfItem> items)
{
    // Only what the coroutine holds itself is used after the run: the feeds may be gone.
    std::optional<QString> failure;
    ShelfRecipeResult result;
    try {
        result = co_await runRecipe(recipe, std::move(items));
    } catch (const std::exception &error) {
        failure = AppError::textOf(error);
    }
    // The shelf can be destroyed during the run, and its outcome is then dropped. Nothing below
    // suspends, so one check is enough.
    if (!shelf)
        co_return;
    if (failure) {
        qCWarning(lcRecipes, "Recipe failed: %s", qUtf8Printable(*failure));
        shelf->setErrorMessage(recipe.name + QStringLiteral(": ") + *failure);
        co_return;
    }
    if (!result.outputs.isEmpty()) {
        QList<QUrl> urls;
        for (const QString &path : std::as_const(result.outputs))
            urls.append(QUrl::fromLocalFile(path));
        shelf->showResults(urls);
    }
    shelf->showNotice(result.message);
}
