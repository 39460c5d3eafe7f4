#include "shelf/feeds/ShelfFeeds.h"

#include "clipboard/engine/ClipCandidate.h"
#include "clipboard/engine/ClipFactory.h"
#include "clipboard/engine/ClipboardHistory.h"
#include "clipboard/engine/ShelfItemImport.h"
#include "clipboard/panel/ClipboardController.h"
#include "platform/core/AppError.h"
#include "platform/core/Clock.h"
#include "platform/core/Logging.h"
#include "platform/core/Settings.h"
#include "platform/fs/Bookmark.h"
#include "shelf/feeds/LazyClipboardController.h"
#include "shelf/feeds/ShelfInbox.h"
#include "shelf/model/ShelfKind.h"
#include "shelf/model/ShelfStore.h"
#include "shelf/recipes/ShelfRecipeRunner.h"
#include "shelf/windows/ShelfController.h"

#include <QSet>

namespace {

ShelfItemImport importOf(const ShelfItem &item)
{
    ShelfItemImport imported;
    switch (item.content.kind) {
    case ShelfItem::Content::Kind::file:
        imported.kind = ShelfItemImport::Kind::file;
        imported.url = item.content.url;
        break;
    case ShelfItem::Content::Kind::link:
        imported.kind = ShelfItemImport::Kind::link;
        imported.url = item.content.url;
        break;
    case ShelfItem::Content::Kind::text:
        imported.kind = ShelfItemImport::Kind::text;
        imported.text = item.content.text;
        break;
    }
    imported.customName = item.customName;
    return imported;
}

// What the history records of the item, as its clips' content key; nothing when it records
// nothing (a blank text, a file that is gone).
std::optional<QString> contentKeyOf(const ShelfItem &item, const QDateTime &now)
{
    ClipCandidate candidate;
    switch (item.content.kind) {
    case ShelfItem::Content::Kind::file:
        candidate = ClipCandidate::fromFiles({item.content.url});
        break;
    case ShelfItem::Content::Kind::link:
        candidate = ClipCandidate::fromLink(item.content.url);
        break;
    case ShelfItem::Content::Kind::text:
        candidate = ClipCandidate::fromText(item.content.text);
        break;
    }
    const std::optional<ClipFactory::Draft> draft = ClipFactory::draft({candidate}, std::nullopt, std::nullopt, now);
    return draft ? draft->clip.contentKey() : std::nullopt;
}

} // namespace

ShelfFeeds::ShelfFeeds(ShelfController &controller, Settings &settings, FolderEventStream &folderEvents, Clock &clock,
                       Sources sources, QObject *parent)
    : QObject(parent), m_controller(controller), m_settings(settings), m_clock(clock), m_sources(std::move(sources)),
      m_watchedFolders(settings), m_recipes(settings, m_sources.desktop),
      m_arrivals(folderEvents, clock, m_sources.arrivalTiming)
{
    if (!m_sources.runRecipe) {
        m_sources.runRecipe = [environment = m_sources.recipeEnvironment](ShelfRecipe recipe, QList<ShelfItem> items) {
            return ShelfRecipeRunner::run(std::move(recipe), std::move(items), environment);
        };
    }
    // Whoever writes the setting (the settings window, the history's own banner), recording
    // follows it.
    connect(&m_settings, &Settings::shelfCollectClipboardChanged, this, &ShelfFeeds::followRecordingSetting);
}

ShelfFeeds::~ShelfFeeds()
{
    for (const ArrivalWatcher::Folder &folder : std::as_const(m_watched))
        Bookmark::stopAccessing(folder.path);
}

void ShelfFeeds::start()
{
    const QPointer<ShelfFeeds> self(this);
    if (m_sources.inbox) {
        m_sources.inbox->setDelivery([self](const QList<ShelfItem> &items, bool newShelf) {
            if (self)
                self->deliver(items, newShelf);
        });
    }
    if (m_sources.installInbox)
        m_sources.installInbox();
    // The key toggles the panel; the history is read at its first press, not now. A key that
    // can't be had is left unset without a word.
    if (!m_clipboardHotKey && m_sources.clipboardHotKey && m_sources.clipboard) {
        m_clipboardHotKey = m_sources.clipboardHotKey([self] {
            if (self)
                self->m_sources.clipboard->get().toggle();
        });
    }
    if (m_settings.shelfCollectClipboard()) {
        migrateClipboardShelf();
        if (m_sources.clipboard)
            m_sources.clipboard->get().startRecording();
    }
    refreshWatchedFolders();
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

void ShelfFeeds::migrateClipboardShelf()
{
    ShelfController::Shelf shelf;
    for (const ShelfController::Shelf &open : m_controller.library().open()) {
        if (open->kind() == ShelfKind::clipboard()) {
            shelf = open;
            break;
        }
    }
    if (!shelf || !m_sources.clipboard)
        return;
    const QList<ShelfItem> items = shelf->items();
    QList<ShelfItemImport> imports;
    for (const ShelfItem &item : items)
        imports.append(importOf(item));
    ClipboardHistory &history = m_sources.clipboard->get().history();
    history.importShelfItems(imports);

    // The shelf goes only when nothing of it would be lost: the history must keep it on disk,
    // and the saved history must hold every item (the limit trims, blank texts and files that
    // are gone are never recorded).
    const ClipboardStorage *storage = history.storage();
    if (!storage) {
        qCInfo(lcClipboard, "The clipboard shelf stays: the clipboard history is not saved");
        return;
    }
    history.flush();
    const std::optional<ClipboardStorage::Snapshot> saved = storage->load();
    if (!saved) {
        qCInfo(lcClipboard, "The clipboard shelf stays: the clipboard history could not be written");
        return;
    }
    QSet<QString> keys;
    for (const Clip &clip : saved->clips) {
        if (const std::optional<QString> key = clip.contentKey())
            keys.insert(*key);
    }
    const QDateTime now = m_clock.now();
    qsizetype missing = 0;
    for (const ShelfItem &item : items) {
        const std::optional<QString> key = contentKeyOf(item, now);
        if (!key || !keys.contains(*key))
            ++missing;
    }
    if (missing > 0) {
        qCInfo(lcClipboard, "The clipboard shelf stays: %lld of its %lld item(s) are not in the clipboard history",
               qlonglong(missing), qlonglong(items.size()));
        return;
    }
    qCInfo(lcClipboard, "Moved %lld item(s) of the clipboard shelf into the clipboard history",
           qlonglong(items.size()));
    m_controller.discard(shelf);
}

void ShelfFeeds::followRecordingSetting()
{
    if (!m_sources.clipboard)
        return;
    if (m_settings.shelfCollectClipboard()) {
        ClipboardController &clipboard = m_sources.clipboard->get();
        if (!clipboard.isRecording())
            clipboard.startRecording();
    } else if (ClipboardController *clipboard = m_sources.clipboard->ifMade()) {
        clipboard->stopRecording();
    }
}

void ShelfFeeds::setClipboardCollecting(bool on)
{
    // Writing the setting starts or stops recording (see followRecordingSetting).
    m_settings.setShelfCollectClipboard(on);
    followRecordingSetting();
    if (on && m_sources.clipboard)
        m_sources.clipboard->get().show();
}

bool ShelfFeeds::isCollectingClipboard() const
{
    const ClipboardController *clipboard = m_sources.clipboard ? m_sources.clipboard->ifMade() : nullptr;
    return clipboard && clipboard->isRecording();
}

void ShelfFeeds::refreshWatchedFolders()
{
    for (const ArrivalWatcher::Folder &folder : std::as_const(m_watched))
        Bookmark::stopAccessing(folder.path);
    m_watched.clear();
    for (const WatchedFolder &folder : m_watchedFolders.folders()) {
        // One that does not resolve stays listed and is tried again at the next refresh.
        if (const std::optional<QString> path = m_watchedFolders.resolve(folder))
            m_watched.append({folder.id, *path});
    }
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
    if (only)
        return *only;
    const QSet<QUuid> &selection = shelf.selection();
    if (selection.isEmpty())
        return shelf.items();
    QList<ShelfItem> chosen;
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
    shelf.showNotice(recipe.name + QChar(0x2026));
    // Runs on while the caller goes on; several runs on one shelf each report as they end.
    perform(m_sources.runRecipe, recipe, QPointer<ShelfStore>(&shelf), std::move(items));
}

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
