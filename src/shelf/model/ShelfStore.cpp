/*
 * Holds one shelf's items in a list model and keeps a JSON file in step with them. An edit changes
 * the list, persist() then writes a snapshot, here or on the writer's queue, and where needed the
 * export session drops or refreshes what rested on the old items. The list's row signals keep a
 * count of file paths, which add() uses to refuse duplicates. The constructor connects those
 * signals before restore() reads the file back, and m_isRestoring keeps that first fill from being
 * written out again. A failed write ends as the shelf's error message.
 */
#include "shelf/model/ShelfStore.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Logging.h"
#include "platform/core/PathRules.h"
#include "platform/core/Paths.h"
#include "platform/core/SystemClock.h"
#include "platform/core/UserFile.h"
#include "platform/core/WorkerPool.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/fs/Bookmark.h"
#include "shelf/model/ShelfDecodingError.h"
#include "shelf/model/ShelfInstantActions.h"
#include "shelf/model/ShelfJson.h"
#include "shelf/model/ShelfSelection.h"
#include "shelf/model/UnreadableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace {

using Json = ShelfJson::Json;

// One item as the shelf file keeps it.
struct SavedItem
{
    // "file", "link" or "text"; it decides which field restore() reads: the bookmark, the link or
    // the text. The name may go with each kind.
    QString kind;
    std::optional<QString> name;
    std::optional<QByteArray> bookmark;
    std::optional<QString> link;
    std::optional<QString> text;
};

// Writes only the fields that are set, so an empty text keeps its key while an absent one has
// none.
Json encode(const SavedItem &saved)
{
    Json record = Json::object();
    record["kind"] = ShelfJson::toStd(saved.kind);
    if (saved.name)
        record["name"] = ShelfJson::toStd(*saved.name);
    // A bookmark is raw bytes, which a JSON string can't hold as they are, hence Base64.
    if (saved.bookmark)
        record["bookmark"] = saved.bookmark->toBase64().toStdString();
    if (saved.link)
        record["link"] = ShelfJson::toStd(*saved.link);
    if (saved.text)
        record["text"] = ShelfJson::toStd(*saved.text);
    return record;
}

// All or nothing: the list is handed over only after the last record, so a ShelfDecodingError on
// the way gives the caller no partial shelf.
QList<SavedItem> decode(const QByteArray &bytes)
{
    const Json root = ShelfJson::parse(bytes);
    ShelfJson::requireArray(root, "items");
    QList<SavedItem> saved;
    for (const Json &record : root) {
        ShelfJson::requireObject(record, "item");
        SavedItem item;
        item.kind = ShelfJson::requiredString(record, "kind");
        item.name = ShelfJson::optionalString(record, "name");
        item.bookmark = ShelfJson::optionalBase64(record, "bookmark");
        item.link = ShelfJson::optionalString(record, "link");
        item.text = ShelfJson::optionalString(record, "text");
        saved.append(std::move(item));
    }
    return saved;
}

// Whether cleaning leaves the absolute path as it is: no empty, "." or ".." component and no
// separator at its end. Most paths are, and checking is cheaper than cleaning.
bool isCleanAbsolutePath(const QString &path)
{
    // An empty or relative path counts as not clean and takes the slower way through
    // QDir::cleanPath().
    const qsizetype size = path.size();
    if (size == 0 || path.at(0) != QLatin1Char('/'))
        return false;
    // The root "/" is the one path that may end in a separator.
    if (size > 1 && path.at(size - 1) == QLatin1Char('/'))
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        if (path.at(i) != QLatin1Char('/') || i + 1 >= size)
            continue;
        const QChar next = path.at(i + 1);
        if (next == QLatin1Char('/'))
            return false;
        if (next != QLatin1Char('.'))
            continue;
        // "/." or "/.." followed by the end or a separator
        qsizetype end = i + 2;
        // In "/a/../b" the separator at 2 gives end 4, the second full stop moves it to 5, and the
        // separator there marks a ".." component. In "/a/.config" end stays at 4, on the "c", so a
        // hidden name passes as clean.
        if (end < size && path.at(end) == QLatin1Char('.'))
            ++end;
        if (end >= size || path.at(end) == QLatin1Char('/'))
            return false;
    }
    return true;
}

// The file's path with "." and ".." resolved, so that two spellings of one path compare equal.
QString standardizedPath(const ShelfItem &item)
{
    QString path = item.content.url.toLocalFile();
    return isCleanAbsolutePath(path) ? path : QDir::cleanPath(path);
}

bool isFile(const ShelfItem &item)
{
    return item.content.kind == ShelfItem::Content::Kind::file;
}

// The shelf file's bytes for the items. It works on a snapshot and touches no model, so it
// may run on a writer's queue as well as here.
QByteArray encodeShelfFile(const ShelfItems &items, QString *error)
{
    Json records = Json::array();
    for (const ShelfItem &item : items) {
        SavedItem saved;
        saved.name = item.customName;
        switch (item.content.kind) {
        case ShelfItem::Content::Kind::file: {
            const QString path = item.content.url.toLocalFile();
            saved.bookmark = Bookmark::create(path);
            if (!saved.bookmark) {
                qCWarning(lcShelf, "persist: no bookmark for %s", qPrintable(PathRules::lastComponent(path)));
                // A file without a bookmark couldn't be found again by restore(), so its record is
                // left out while the item stays on the shelf.
                continue;
            }
            saved.kind = QStringLiteral("file");
            break;
        }
        case ShelfItem::Content::Kind::link:
            saved.kind = QStringLiteral("link");
            // The encoded form is plain ASCII and parses again under the strict mode that
            // restore() uses.
            saved.link = QString::fromUtf8(item.content.url.toEncoded());
            break;
        case ShelfItem::Content::Kind::text:
            saved.kind = QStringLiteral("text");
            saved.text = item.content.text;
            break;
        }
        records.push_back(encode(saved));
    }

    QByteArray bytes;
    try {
        // dump() may throw, for instance on a string that isn't valid UTF-8. The bytes then stay
        // empty and the error text tells the caller not to use them.
        bytes = QByteArray::fromStdString(records.dump());
    } catch (const Json::exception &exception) {
        *error = QString::fromUtf8(exception.what());
    }
    return bytes;
}

// Encodes the items and writes them over the shelf file; the failure, if any. Touches no
// model, so it runs on the writer's queue as well as here.
std::optional<QString> writeShelfFile(const QString &path, const ShelfItems &items)
{
    QString error;
    const QByteArray bytes = encodeShelfFile(items, &error);
    // The order matters: after a failed encoding write() is not called, so the file keeps its last
    // good content instead of becoming empty.
    if (error.isEmpty() && AtomicFile::write(path, bytes, &error))
        return std::nullopt;
    return error;
}

} // namespace

struct ShelfStore::PendingWrite
{
    // Guards the items, which the GUI thread fills in persist() and the job on the writer's queue
    // takes out.
    QMutex mutex;
    // Set while a write is queued and has not taken them yet.
    std::optional<ShelfItems> items;
};

ShelfStore::ShelfStore(const QUuid &id, const QString &name, ShelfColor color, ShelfKind kind, bool isPinned,
                       std::optional<QString> saveFile, QObject *parent)
    : ShelfStore(std::make_unique<SystemClock>(), nullptr, id, name, color, kind, isPinned, std::move(saveFile), parent)
{ }

ShelfStore::ShelfStore(Clock &clock, const QUuid &id, const QString &name, ShelfColor color, ShelfKind kind,
                       bool isPinned, std::optional<QString> saveFile, QObject *parent)
    : ShelfStore(nullptr, &clock, id, name, color, kind, isPinned, std::move(saveFile), parent)
{ }

// Both public forms end here with exactly one clock: either ownClock is set or the pointer is. An
// own clock has already moved into m_ownClock when the notice is made, which is why the notice
// takes it from the member; that member is declared before the notice and so outlives it.
ShelfStore::ShelfStore(std::unique_ptr<Clock> ownClock, Clock *clock, const QUuid &id, const QString &name,
                       ShelfColor color, ShelfKind kind, bool isPinned, std::optional<QString> saveFile,
                       QObject *parent)
    : QObject(parent), m_id(id), m_kind(kind), m_name(name), m_color(color), m_isPinned(isPinned),
      m_saveURL(std::move(saveFile)), m_ownClock(std::move(ownClock)),
      m_pendingWrite(std::make_shared<PendingWrite>()), m_items(std::make_unique<ShelfItemList>()),
      m_selection(std::make_unique<ShelfSelection>()), m_export(std::make_unique<ShelfExportSession>(*m_items)),
      m_notice(std::make_unique<ShelfNotice>(clock ? *clock : *m_ownClock)),
      m_instant(std::make_unique<ShelfInstantActions>(*m_export, *m_notice,
                                                      [this](const QList<ShelfItem> &items) { add(items); }))
{
    // The connections come before restore() at the end, so that the files read back pass through
    // the same counting as later edits.
    connect(m_items.get(), &ShelfItemList::itemsChanged, this, &ShelfStore::itemsChanged);
    ShelfItemList *list = m_items.get();
    connect(list, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { countFileRows(first, last); });
    // Uncounting happens before the removal, while the rows can still be looked up for their ids.
    connect(list, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { uncountFileRows(first, last); });
    connect(list, &QAbstractItemModel::modelReset, this, &ShelfStore::recountFiles);
    // A changed row keeps its id; its content may differ.
    connect(list, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        uncountFileRows(from.row(), to.row());
        countFileRows(from.row(), to.row());
    });
    connect(m_selection.get(), &ShelfSelection::selectionChanged, this, &ShelfStore::selectionChanged);
    connect(m_notice.get(), &ShelfNotice::noticeChanged, this, &ShelfStore::noticeChanged);
    ShelfExportSession *session = m_export.get();
    connect(session, &ShelfExportSession::presetChanged, this, &ShelfStore::presetChanged);
    connect(session, &ShelfExportSession::zipResultsChanged, this, &ShelfStore::zipResultsChanged);
    connect(session, &ShelfExportSession::estimatesChanged, this, &ShelfStore::estimatesChanged);
    connect(session, &ShelfExportSession::phaseChanged, this, &ShelfStore::phaseChanged);
    connect(session, &ShelfExportSession::resultsChanged, this, &ShelfStore::resultsChanged);
    connect(session, &ShelfExportSession::errorMessageChanged, this, &ShelfStore::errorMessageChanged);
    connect(session, &ShelfExportSession::failedEstimatesChanged, this, &ShelfStore::failedEstimatesChanged);
    // Last, because it fills the list and uses the export session, so the parts and their
    // connections must be in place.
    restore();
}

// Defined here because the header only declares some of the parts, and a unique_ptr needs the
// whole type to delete it.
ShelfStore::~ShelfStore() = default;

std::optional<QString> ShelfStore::defaultSaveURL()
{
    const QString folder = Paths::dataDir();
    // Without the folder there is no path, and a shelf without a path skips both restore() and
    // persist().
    if (!Paths::ensureDir(folder))
        return std::nullopt;
    return folder + QStringLiteral("/Shelf.json");
}

// MARK: properties

void ShelfStore::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    // The signal goes out before the callback, so a callback that saves the shelf's details runs
    // after the listeners have seen the new value. The colour and the pin state keep the same
    // order. None of the three touches the shelf file, which holds items only.
    Q_EMIT nameChanged();
    if (m_onMetadataChange)
        m_onMetadataChange();
}

void ShelfStore::setColor(ShelfColor color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    if (m_onMetadataChange)
        m_onMetadataChange();
}

void ShelfStore::setPinned(bool pinned)
{
    if (m_isPinned == pinned)
        return;
    m_isPinned = pinned;
    Q_EMIT isPinnedChanged();
    if (m_onMetadataChange)
        m_onMetadataChange();
}

void ShelfStore::setMaxItems(std::optional<int> maxItems)
{
    if (m_maxItems == maxItems)
        return;
    // A lower cap takes nothing off the shelf by itself; the surplus goes at the next add() that
    // brings something new.
    m_maxItems = maxItems;
    Q_EMIT maxItemsChanged();
}

void ShelfStore::setOnMetadataChange(std::function<void()> callback)
{
    m_onMetadataChange = std::move(callback);
    // A std::function can't be compared with another, so this setter emits on each call, unlike
    // those around it.
    Q_EMIT onMetadataChangeChanged();
}

void ShelfStore::setItems(const ShelfItems &items)
{
    // Neither the cap nor the duplicate check of add() applies here; the list is taken as given.
    m_items->assign(items);
    if (!m_isRestoring)
        persist();
}

void ShelfStore::setPreset(const ExportPreset &preset)
{
    m_export->setPreset(preset);
}

void ShelfStore::setZipResults(bool zip)
{
    m_export->setZipResults(zip);
}

void ShelfStore::setEstimates(const QHash<QUuid, ExportEstimate> &estimates)
{
    m_export->setEstimates(estimates);
}

void ShelfStore::setPhase(const Phase &phase)
{
    m_export->setPhase(phase);
}

void ShelfStore::setResults(const QList<QUrl> &results)
{
    m_export->setResults(results);
}

void ShelfStore::setErrorMessage(const std::optional<QString> &message)
{
    m_export->setErrorMessage(message);
}

void ShelfStore::setDraggingItemID(const std::optional<QUuid> &id)
{
    if (m_draggingItemID == id)
        return;
    m_draggingItemID = id;
    Q_EMIT draggingItemIDChanged();
}

const QSet<QUuid> &ShelfStore::selection() const
{
    return m_selection->selected();
}

void ShelfStore::setSelection(const QSet<QUuid> &selection)
{
    m_selection->setSelected(selection);
}

std::optional<QString> ShelfStore::notice() const
{
    return m_notice->text();
}

void ShelfStore::setLastRemoved(const QList<Removed> &removed)
{
    if (m_lastRemoved == removed)
        return;
    m_lastRemoved = removed;
    Q_EMIT lastRemovedChanged();
}

// MARK: derived values

QString ShelfStore::displayName() const
{
    const QString trimmed = m_name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Shelf") : trimmed;
}

QList<ShelfItem> ShelfStore::files() const
{
    QList<ShelfItem> result;
    for (const ShelfItem &item : m_items->items()) {
        if (isFile(item))
            result.append(item);
    }
    return result;
}

QList<QUrl> ShelfStore::dragURLs() const
{
    // Once ready, the prepared copies replace the originals in a drag, even if the shelf also
    // holds links or texts.
    if (m_export->isReady())
        return m_export->results();
    QList<QUrl> urls;
    for (const ShelfItem &item : m_items->items()) {
        if (isFile(item))
            urls.append(item.content.url);
    }
    return urls;
}

// MARK: editing

void ShelfStore::countFileRows(int first, int last)
{
    const ShelfItems &items = m_items->items();
    // The range is clamped to the list, so the 0 to -1 that recountFiles() passes for an empty
    // shelf does nothing.
    for (int row = std::max(first, 0); row <= last && row < items.size(); ++row) {
        const ShelfItem &item = items.at(row);
        // An id already counted is skipped, so that counting a row twice doesn't raise its path's
        // number, which a single removal could then not bring back to zero.
        if (!isFile(item) || m_filePathOf.contains(item.id))
            continue;
        const QString path = standardizedPath(item);
        m_filePathOf.insert(item.id, path);
        ++m_filePaths[path];
    }
}

void ShelfStore::uncountFileRows(int first, int last)
{
    const ShelfItems &items = m_items->items();
    for (int row = std::max(first, 0); row <= last && row < items.size(); ++row) {
        // The path comes from the record made when the row was counted, not from the item. After a
        // content change the item already holds the new path, and only the record still knows the
        // old one.
        const auto known = m_filePathOf.constFind(items.at(row).id);
        if (known == m_filePathOf.cend())
            continue;
        const auto count = m_filePaths.find(*known);
        // A path is dropped only with its last item. If setItems() put one file on the shelf
        // twice, its count is 2; removing one leaves 1, and add() goes on refusing that file.
        if (count != m_filePaths.end() && --*count <= 0)
            m_filePaths.erase(count);
        // Last, because the path used above lives in this entry.
        m_filePathOf.erase(known);
    }
}

void ShelfStore::recountFiles()
{
    m_filePathOf.clear();
    m_filePaths.clear();
    countFileRows(0, int(m_items->size()) - 1);
}

void ShelfStore::add(const QList<ShelfItem> &newItems)
{
    // A reference to the live list, so the sizes and ids below must be read before append()
    // changes it.
    const ShelfItems &items = m_items->items();
    // m_filePaths knows only what is on the shelf; this set catches a file that comes twice within
    // the batch.
    QSet<QString> seen;
    QList<ShelfItem> batch;
    for (const ShelfItem &item : newItems) {
        if (isFile(item)) {
            const QString path = standardizedPath(item);
            if (seen.contains(path) || m_filePaths.contains(path))
                continue;
            seen.insert(path);
        }
        batch.append(item);
    }
    // When all were duplicates nothing happens at all: no write, and the undo record and the ready
    // phase stay.
    if (batch.isEmpty())
        return;

    // Over the cap, the oldest go first: those of the shelf, then those of the batch.
    qsizetype excess = 0;
    const qsizetype total = items.size() + batch.size();
    if (m_maxItems && total > *m_maxItems) {
        // With a cap of 5, 4 items on the shelf and 3 new ones, total is 7 and excess 2. A
        // negative cap counts as 0, which makes excess the whole total and no more.
        excess = total - std::max(0, *m_maxItems);
        QSet<QUuid> dropped;
        // Walks the shelf and the batch as one sequence. With 1 item on the shelf, 4 new ones and
        // a cap of 2, excess is 3: i = 0 drops the shelf's item, i = 1 and 2 drop the batch's
        // first two.
        for (qsizetype i = 0; i < excess; ++i)
            dropped.insert(i < items.size() ? items.at(i).id : batch.at(i - items.size()).id);
        // Edited as a copy and handed back once, so the session gets a single new set rather than
        // one per dropped item.
        QHash<QUuid, ExportEstimate> estimates = m_export->estimates();
        for (const QUuid &id : std::as_const(dropped))
            estimates.remove(id);
        m_export->setEstimates(estimates);
        // Before the list changes, so that whoever reacts to the list finds no selected id that
        // has just left it.
        m_selection->forget(dropped);
    }
    m_items->append(batch, excess);
    if (!m_isRestoring)
        persist();
    setLastRemoved({});
    // The results were prepared without the new items, so they no longer stand for the shelf.
    m_export->leaveReady();
    m_export->refreshEstimates();
}

void ShelfStore::remove(const QList<ShelfItem> &toRemove)
{
    QSet<QUuid> ids;
    for (const ShelfItem &item : toRemove)
        ids.insert(item.id);
    // Only ids found on the shelf count, whatever the caller passed and however often.
    QSet<QUuid> onShelf;
    for (const ShelfItem &item : m_items->items()) {
        if (ids.contains(item.id))
            onShelf.insert(item.id);
    }
    // Returning here keeps the earlier undo record, which a removal of nothing would otherwise
    // replace with an empty one.
    if (onShelf.isEmpty())
        return;

    m_selection->forget(ids);
    const QList<Removed> removed = m_items->remove(onShelf);
    if (!m_isRestoring)
        persist();
    m_export->forgetEstimates(ids);
    m_export->leaveReady();
    // Replaces the earlier record rather than adding to it, so undo reaches back one removal only.
    setLastRemoved(removed);
    // The number is what the list really took away: three ids of which one is unknown give
    // "Removed 2".
    showNotice(removed.size() == 1 ? QStringLiteral("Removed") : QStringLiteral("Removed %1").arg(removed.size()));
}

void ShelfStore::remove(const ShelfItem &item)
{
    remove(QList<ShelfItem>{item});
}

void ShelfStore::removeSelected()
{
    QList<ShelfItem> selected;
    for (const ShelfItem &item : m_items->items()) {
        if (m_selection->contains(item.id))
            selected.append(item);
    }
    // The items were gathered first, since remove() changes both the list and the selection. With
    // nothing selected it gets an empty list and returns at once.
    remove(selected);
}

void ShelfStore::undoRemove()
{
    if (m_lastRemoved.isEmpty())
        return;
    // The record must still be filled here; it is emptied only after the list has used it. The
    // items come back unselected, as remove() took them out of the selection.
    m_items->restore(m_lastRemoved);
    if (!m_isRestoring)
        persist();
    setLastRemoved({});
    // The notice would otherwise go on saying "Removed" about items that are back.
    m_notice->clear();
    m_export->refreshEstimates();
}

void ShelfStore::click(const ShelfItem &item, Qt::KeyboardModifiers modifiers)
{
    m_selection->click(item.id, modifiers, m_items->items());
}

void ShelfStore::selectAll()
{
    m_selection->selectAll(m_items->items());
}

void ShelfStore::move(const QUuid &draggedID, const QUuid &targetID)
{
    if (draggedID == targetID)
        return;
    const qsizetype from = m_items->indexOf(draggedID);
    const qsizetype to = m_items->indexOf(targetID);
    // Either item may have left the shelf while the drag was under way; then nothing moves and
    // nothing is written.
    if (from < 0 || to < 0)
        return;
    m_items->move(from, to);
    if (!m_isRestoring)
        persist();
}

void ShelfStore::rename(const QUuid &itemID, const QString &typedName)
{
    const qsizetype index = m_items->indexOf(itemID);
    if (index < 0)
        return;
    // A copy, so that the list changes only through replace(), which can tell its views and the
    // path count.
    ShelfItem item = m_items->items().at(index);

    QString cleaned = typedName.trimmed();
    // A slash would split the name into folders. "a/b:c" becomes "abc".
    cleaned.remove(QLatin1Char('/'));
    cleaned.remove(QLatin1Char(':'));
    // Links and texts have no extension to keep, so for them a typed full stop is just part of the
    // name.
    const QString extension = isFile(item) ? PathRules::pathExtension(item.content.url.toLocalFile()) : QString();
    QString base = cleaned;
    if (!extension.isEmpty()) {
        const QString ownExtension = PathRules::pathExtension(cleaned);
        // The typed extension gives way to the file's own: for a .jpg file "photo.png" loses 4
        // characters, the full stop among them, and becomes "photo.jpg". Typing "photo" gives the
        // same name.
        if (!ownExtension.isEmpty())
            base.chop(ownExtension.size() + 1);
    }
    if (base.isEmpty())
        item.customName = std::nullopt;
    else
        item.customName = extension.isEmpty() ? base : base + QLatin1Char('.') + extension;

    m_items->replace(index, item);
    if (!m_isRestoring)
        persist();
    leaveReadyAfterEdit();
}

void ShelfStore::updateText(const QUuid &itemID, const QString &text)
{
    const qsizetype index = m_items->indexOf(itemID);
    if (index < 0)
        return;
    const ShelfItem &found = m_items->items().at(index);
    if (found.content.kind != ShelfItem::Content::Kind::text)
        return;
    // Passing through remove() gives a blanked text its notice and its undo; the undo brings back
    // the old text, since the item hasn't been changed yet. That call also writes the file, so
    // nothing more is done here.
    if (text.trimmed().isEmpty()) {
        remove(ShelfItem(found));
        return;
    }
    // Starting from the found item keeps its id and custom name, so the selection still refers to
    // it.
    ShelfItem item = found;
    item.content = ShelfItem::Content::fromText(text);
    m_items->replace(index, item);
    if (!m_isRestoring)
        persist();
    leaveReadyAfterEdit();
}

void ShelfStore::clear()
{
    m_selection->setSelected({});
    // restore() began access to these paths; it ends here, when the items that needed it go.
    for (const QString &path : std::as_const(m_scopedPaths))
        Bookmark::stopAccessing(path);
    m_scopedPaths.clear();
    // Also writes the shelf file, as an empty array, so the items don't return at the next start.
    setItems({});
    m_export->clearEstimates();
    m_export->setResults({});
    m_export->setPhase(Phase::collecting());
}

void ShelfStore::open(const ShelfItem &item)
{
    if (!m_desktop)
        return;
    DesktopServices &desktop = *m_desktop;
    switch (item.content.kind) {
    case ShelfItem::Content::Kind::file:
        desktop.open(item.content.url.toLocalFile());
        break;
    case ShelfItem::Content::Kind::link:
        desktop.openLink(item.content.url);
        break;
    case ShelfItem::Content::Kind::text:
        break;
    }
}

void ShelfStore::showNotice(const QString &notice)
{
    m_notice->show(notice);
}

void ShelfStore::leaveReadyAfterEdit()
{
    // In the other phases there are no offered results that the new name or text could make stale,
    // so the edit leaves them alone.
    if (!m_export->isReady())
        return;
    m_export->returnToEditing();
}

// MARK: the shelf file

void ShelfStore::persist()
{
    if (!m_saveURL)
        return;
    if (!m_writer) {
        // A write on the spot takes its snapshot and reports its failure before persist() returns.
        if (const std::optional<QString> error = writeShelfFile(*m_saveURL, m_items->snapshot()))
            reportWriteFailure(*error);
        return;
    }
    // The snapshot shares the list's storage: nothing is copied or encoded here. When a write is
    // already waiting, it takes these newer items instead of those it was queued with.
    {
        QMutexLocker lock(&m_pendingWrite->mutex);
        // Items in the slot mean that a job is waiting which hasn't taken them. For three quick
        // edits the first queues the job, the second and third only replace the snapshot, and one
        // write saves the third.
        const bool queued = m_pendingWrite->items.has_value();
        m_pendingWrite->items = m_items->snapshot();
        if (queued)
            return;
    }
    // The job owns what it uses: the shelf may be gone before it runs, and what it releases (a
    // large list, a long text) is freed on the queue's thread.
    QFuture<std::optional<QString>> writing =
        m_writer->run([pending = m_pendingWrite, path = *m_saveURL]() -> std::optional<QString> {
            std::optional<ShelfItems> items;
            {
                QMutexLocker lock(&pending->mutex);
                // Taking the items empties the slot, so an edit from now on queues a job of its
                // own. The lock ends before the write, so the GUI thread never waits for the disk
                // here.
                items.swap(pending->items);
            }
            if (!items)
                return std::nullopt;
            return writeShelfFile(path, *items);
        });
    // Brings the outcome back to the GUI thread, where the error message may be set. As a child of
    // the shelf it goes with it, and a write that ends later reports to nobody.
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QFuture<std::optional<QString>> written = watcher->future();
        // A job dropped by its queue leaves no result, and asking the future for one would not be
        // valid.
        if (written.isCanceled() || written.resultCount() == 0) {
            qCWarning(lcShelf, "persist: the queue ended before the shelf file was written");
            return;
        }
        if (const std::optional<QString> error = written.result())
            reportWriteFailure(*error);
    });
    // Only after the connection, so that a job which has already ended is still reported.
    watcher->setFuture(writing);
}

void ShelfStore::reportWriteFailure(const QString &error)
{
    qCWarning(lcShelf, "persist failed: %s", qPrintable(error));
    // The items stay on the shelf after a failure, and the next edit tries the whole list again.
    setErrorMessage(QStringLiteral("Couldn’t save the Shelf: ") + error);
}

void ShelfStore::restore()
{
    if (!m_saveURL)
        return;
    const QString &path = *m_saveURL;
    const QFileInfo info(path);
    // No file yet is the normal start of a new shelf and gives no warning.
    if (!info.exists())
        return;
    if (info.isDir()) {
        qCWarning(lcShelf, "restore: %s is a folder", qPrintable(info.fileName()));
        return;
    }
    // Read through UserFile: a FIFO or device in its place is unreadable, never waited on.
    const std::optional<QByteArray> read = UserFile::read(path);
    if (!read) {
        // There are no bytes to pass on here, unlike after a decoding failure. The shelf then
        // starts empty.
        UnreadableFile::setAside(path, std::nullopt, UnreadableFile::reason(info));
        return;
    }
    const QByteArray &bytes = *read;
    QList<SavedItem> records;
    try {
        records = decode(bytes);
    } catch (const ShelfDecodingError &error) {
        UnreadableFile::setAside(path, bytes, error.message());
        return;
    }

    // Stays set until the list is filled. Records skipped below therefore remain in the file until
    // the next edit writes it anew.
    m_isRestoring = true;
    QList<ShelfItem> restored;
    for (const SavedItem &record : std::as_const(records)) {
        if (record.kind == QLatin1String("file")) {
            const std::optional<QString> resolved =
                record.bookmark ? Bookmark::resolve(*record.bookmark) : std::optional<QString>();
            // One bad record costs only itself: the loop goes on, while an error in the file's
            // structure has already ended the restore above.
            if (!resolved) {
                qCWarning(lcShelf, "restore: bookmark did not resolve");
                continue;
            }
            // Access begins before the existence check, which may depend on it. The path is
            // remembered even if the file turns out to be gone, so that clear() ends the access.
            if (Bookmark::startAccessing(*resolved))
                m_scopedPaths.insert(*resolved);
            if (!QFileInfo::exists(*resolved)) {
                qCDebug(lcShelf, "restore: %s no longer exists", qPrintable(PathRules::lastComponent(*resolved)));
                continue;
            }
            restored.append(ShelfItem::file(*resolved, record.name));
        } else if (record.kind == QLatin1String("link")) {
            if (!record.link)
                continue;
            const QUrl url(*record.link, QUrl::StrictMode);
            if (record.link->isEmpty() || !url.isValid())
                continue;
            restored.append(ShelfItem::link(url, record.name));
        } else if (record.kind == QLatin1String("text")) {
            if (!record.text)
                continue;
            restored.append(ShelfItem::text(*record.text, record.name));
        }
    }
    // Fills the list in one step, so the listeners hear of the whole shelf rather than of each
    // item.
    setItems(restored);
    m_export->refreshEstimates();
    m_isRestoring = false;
}
