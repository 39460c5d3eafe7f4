#include "shelf/model/ShelfStore.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Logging.h"
#include "platform/core/PathRules.h"
#include "platform/core/Paths.h"
#include "platform/core/SystemClock.h"
#include "platform/core/UserFile.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/fs/Bookmark.h"
#include "shelf/model/ShelfDecodingError.h"
#include "shelf/model/ShelfJson.h"
#include "shelf/model/UnreadableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

using Json = ShelfJson::Json;

// One item as the shelf file keeps it.
struct SavedItem
{
    QString kind;
    std::optional<QString> name;
    std::optional<QByteArray> bookmark;
    std::optional<QString> link;
    std::optional<QString> text;
};

Json encode(const SavedItem &saved)
{
    Json record = Json::object();
    record["kind"] = ShelfJson::toStd(saved.kind);
    if (saved.name)
        record["name"] = ShelfJson::toStd(*saved.name);
    if (saved.bookmark)
        record["bookmark"] = saved.bookmark->toBase64().toStdString();
    if (saved.link)
        record["link"] = ShelfJson::toStd(*saved.link);
    if (saved.text)
        record["text"] = ShelfJson::toStd(*saved.text);
    return record;
}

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

// The file's path with "." and ".." resolved, so that two spellings of one path compare equal.
QString standardizedPath(const ShelfItem &item)
{
    return QDir::cleanPath(item.content.url.toLocalFile());
}

bool isFile(const ShelfItem &item)
{
    return item.content.kind == ShelfItem::Content::Kind::file;
}

} // namespace

ShelfStore::ShelfStore(const QUuid &id, const QString &name, ShelfColor color, ShelfKind kind, bool isPinned,
                       std::optional<QString> saveFile, QObject *parent)
    : ShelfStore(std::make_unique<SystemClock>(), nullptr, id, name, color, kind, isPinned, std::move(saveFile), parent)
{ }

ShelfStore::ShelfStore(Clock &clock, const QUuid &id, const QString &name, ShelfColor color, ShelfKind kind,
                       bool isPinned, std::optional<QString> saveFile, QObject *parent)
    : ShelfStore(nullptr, &clock, id, name, color, kind, isPinned, std::move(saveFile), parent)
{ }

ShelfStore::ShelfStore(std::unique_ptr<Clock> ownClock, Clock *clock, const QUuid &id, const QString &name,
                       ShelfColor color, ShelfKind kind, bool isPinned, std::optional<QString> saveFile,
                       QObject *parent)
    : QObject(parent), m_id(id), m_kind(kind), m_name(name), m_color(color), m_isPinned(isPinned),
      m_saveURL(std::move(saveFile)), m_ownClock(std::move(ownClock)), m_noticeTimer(clock ? *clock : *m_ownClock)
{
    m_noticeTimer.setInterval(std::chrono::milliseconds(kNoticeDuration));
    connect(&m_noticeTimer, &ClockTimer::timeout, this, [this] { setNotice(std::nullopt); });
    restore();
}

ShelfStore::~ShelfStore() = default;

std::optional<QString> ShelfStore::defaultSaveURL()
{
    const QString folder = Paths::dataDir();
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
    m_maxItems = maxItems;
    Q_EMIT maxItemsChanged();
}

void ShelfStore::setOnMetadataChange(std::function<void()> callback)
{
    m_onMetadataChange = std::move(callback);
    Q_EMIT onMetadataChangeChanged();
}

void ShelfStore::setItems(const QList<ShelfItem> &items)
{
    const bool changed = m_items != items;
    m_items = items;
    if (changed)
        Q_EMIT itemsChanged();
    if (!m_isRestoring)
        persist();
}

void ShelfStore::setPreset(const ExportPreset &preset)
{
    if (m_preset == preset)
        return;
    m_preset = preset;
    Q_EMIT presetChanged();
    refreshEstimates();
}

void ShelfStore::setZipResults(bool zip)
{
    if (m_zipResults == zip)
        return;
    m_zipResults = zip;
    Q_EMIT zipResultsChanged();
}

void ShelfStore::setEstimates(const QHash<QUuid, ExportEstimate> &estimates)
{
    if (m_estimates == estimates)
        return;
    m_estimates = estimates;
    Q_EMIT estimatesChanged();
}

void ShelfStore::setPhase(const Phase &phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void ShelfStore::setResults(const QList<QUrl> &results)
{
    if (m_results == results)
        return;
    m_results = results;
    Q_EMIT resultsChanged();
}

void ShelfStore::setErrorMessage(const std::optional<QString> &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void ShelfStore::setDraggingItemID(const std::optional<QUuid> &id)
{
    if (m_draggingItemID == id)
        return;
    m_draggingItemID = id;
    Q_EMIT draggingItemIDChanged();
}

void ShelfStore::setSelection(const QSet<QUuid> &selection)
{
    if (m_selection == selection)
        return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void ShelfStore::setNotice(const std::optional<QString> &notice)
{
    if (m_notice == notice)
        return;
    m_notice = notice;
    Q_EMIT noticeChanged();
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
    for (const ShelfItem &item : m_items) {
        if (isFile(item))
            result.append(item);
    }
    return result;
}

QList<QUrl> ShelfStore::dragURLs() const
{
    if (m_phase.kind == Phase::Kind::ready)
        return m_results;
    QList<QUrl> urls;
    for (const ShelfItem &item : m_items) {
        if (isFile(item))
            urls.append(item.content.url);
    }
    return urls;
}

// MARK: editing

void ShelfStore::add(const QList<ShelfItem> &newItems)
{
    QSet<QString> seen;
    seen.reserve(m_items.size() + newItems.size());
    for (const ShelfItem &item : m_items) {
        if (isFile(item))
            seen.insert(standardizedPath(item));
    }
    QList<ShelfItem> batch;
    for (const ShelfItem &item : newItems) {
        if (isFile(item)) {
            const QString path = standardizedPath(item);
            if (seen.contains(path))
                continue;
            seen.insert(path);
        }
        batch.append(item);
    }
    if (batch.isEmpty())
        return;

    QList<ShelfItem> list = m_items + batch;
    if (m_maxItems && list.size() > *m_maxItems) {
        QHash<QUuid, ExportEstimate> estimates = m_estimates;
        QSet<QUuid> selection = m_selection;
        const qsizetype excess = list.size() - std::max(0, *m_maxItems);
        for (qsizetype i = 0; i < excess; ++i) {
            estimates.remove(list.at(i).id);
            selection.remove(list.at(i).id);
        }
        list.remove(0, excess);
        setEstimates(estimates);
        setSelection(selection);
    }
    setItems(list);
    setLastRemoved({});
    if (m_phase.kind == Phase::Kind::ready) {
        setPhase(Phase::collecting());
        setResults({});
    }
    refreshEstimates();
}

void ShelfStore::remove(const QList<ShelfItem> &toRemove)
{
    QSet<QUuid> ids;
    for (const ShelfItem &item : toRemove)
        ids.insert(item.id);
    QList<Removed> removed;
    QList<ShelfItem> kept;
    for (int i = 0; i < m_items.size(); ++i) {
        if (ids.contains(m_items.at(i).id))
            removed.append({i, m_items.at(i)});
        else
            kept.append(m_items.at(i));
    }
    if (removed.isEmpty())
        return;

    setSelection(m_selection - ids);
    setItems(kept);
    QHash<QUuid, ExportEstimate> estimates = m_estimates;
    for (const QUuid &id : ids)
        estimates.remove(id);
    setEstimates(estimates);
    if (!(m_failedEstimates & ids).isEmpty()) {
        m_failedEstimates -= ids;
        Q_EMIT failedEstimatesChanged();
    }
    if (m_phase.kind == Phase::Kind::ready) {
        setPhase(Phase::collecting());
        setResults({});
    }
    setLastRemoved(removed);
    showNotice(removed.size() == 1 ? QStringLiteral("Removed") : QStringLiteral("Removed %1").arg(removed.size()));
}

void ShelfStore::remove(const ShelfItem &item)
{
    remove(QList<ShelfItem>{item});
}

void ShelfStore::removeSelected()
{
    QList<ShelfItem> selected;
    for (const ShelfItem &item : m_items) {
        if (m_selection.contains(item.id))
            selected.append(item);
    }
    remove(selected);
}

void ShelfStore::undoRemove()
{
    if (m_lastRemoved.isEmpty())
        return;
    QList<Removed> pairs = m_lastRemoved;
    std::stable_sort(pairs.begin(), pairs.end(), [](const Removed &a, const Removed &b) { return a.index < b.index; });
    QList<ShelfItem> list = m_items;
    for (const Removed &pair : pairs)
        list.insert(std::clamp<qsizetype>(pair.index, 0, list.size()), pair.item);
    setItems(list);
    setLastRemoved({});
    setNotice(std::nullopt);
    refreshEstimates();
}

void ShelfStore::click(const ShelfItem &item, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testFlag(Qt::ControlModifier)) {
        QSet<QUuid> selection = m_selection;
        if (selection.contains(item.id))
            selection.remove(item.id);
        else
            selection.insert(item.id);
        setSelection(selection);
        m_selectionAnchor = item.id;
        return;
    }
    if (modifiers.testFlag(Qt::ShiftModifier) && m_selectionAnchor) {
        const auto position = [this](const QUuid &id) {
            for (qsizetype i = 0; i < m_items.size(); ++i) {
                if (m_items.at(i).id == id)
                    return i;
            }
            return qsizetype(-1);
        };
        const qsizetype anchor = position(*m_selectionAnchor);
        const qsizetype clicked = position(item.id);
        if (anchor >= 0 && clicked >= 0) {
            QSet<QUuid> range;
            for (qsizetype i = std::min(anchor, clicked); i <= std::max(anchor, clicked); ++i)
                range.insert(m_items.at(i).id);
            setSelection(range);
            return;
        }
    }
    if (m_selection.size() == 1 && m_selection.contains(item.id))
        setSelection({});
    else
        setSelection({item.id});
    m_selectionAnchor = item.id;
}

void ShelfStore::selectAll()
{
    QSet<QUuid> all;
    for (const ShelfItem &item : m_items)
        all.insert(item.id);
    setSelection(all);
}

void ShelfStore::move(const QUuid &draggedID, const QUuid &targetID)
{
    if (draggedID == targetID)
        return;
    const auto position = [this](const QUuid &id) {
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (m_items.at(i).id == id)
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype from = position(draggedID);
    const qsizetype to = position(targetID);
    if (from < 0 || to < 0)
        return;
    QList<ShelfItem> list = m_items;
    const ShelfItem dragged = list.takeAt(from);
    list.insert(to, dragged);
    setItems(list);
}

void ShelfStore::rename(const QUuid &itemID, const QString &typedName)
{
    const auto it =
        std::find_if(m_items.cbegin(), m_items.cend(), [&itemID](const ShelfItem &item) { return item.id == itemID; });
    if (it == m_items.cend())
        return;
    const qsizetype index = it - m_items.cbegin();
    ShelfItem item = *it;

    QString cleaned = typedName.trimmed();
    cleaned.remove(QLatin1Char('/'));
    cleaned.remove(QLatin1Char(':'));
    const QString extension = isFile(item) ? PathRules::pathExtension(item.content.url.toLocalFile()) : QString();
    QString base = cleaned;
    if (!extension.isEmpty()) {
        const QString ownExtension = PathRules::pathExtension(cleaned);
        if (!ownExtension.isEmpty())
            base.chop(ownExtension.size() + 1);
    }
    if (base.isEmpty())
        item.customName = std::nullopt;
    else
        item.customName = extension.isEmpty() ? base : base + QLatin1Char('.') + extension;

    QList<ShelfItem> list = m_items;
    list[index] = item;
    setItems(list);
    leaveReadyAfterEdit();
}

void ShelfStore::updateText(const QUuid &itemID, const QString &text)
{
    const auto it =
        std::find_if(m_items.cbegin(), m_items.cend(), [&itemID](const ShelfItem &item) { return item.id == itemID; });
    if (it == m_items.cend() || it->content.kind != ShelfItem::Content::Kind::text)
        return;
    if (text.trimmed().isEmpty()) {
        remove(*it);
        return;
    }
    const qsizetype index = it - m_items.cbegin();
    QList<ShelfItem> list = m_items;
    list[index].content = ShelfItem::Content::fromText(text);
    setItems(list);
    leaveReadyAfterEdit();
}

void ShelfStore::clear()
{
    setSelection({});
    for (const QString &path : std::as_const(m_scopedPaths))
        Bookmark::stopAccessing(path);
    m_scopedPaths.clear();
    setItems({});
    setEstimates({});
    if (!m_failedEstimates.isEmpty()) {
        m_failedEstimates.clear();
        Q_EMIT failedEstimatesChanged();
    }
    setResults({});
    setPhase(Phase::collecting());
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
    setNotice(notice);
    m_noticeTimer.start();
}

void ShelfStore::leaveReadyAfterEdit()
{
    if (m_phase.kind != Phase::Kind::ready)
        return;
    setResults({});
    setPhase(Phase::collecting());
}

// MARK: the shelf file

void ShelfStore::persist()
{
    if (!m_saveURL)
        return;
    Json records = Json::array();
    for (const ShelfItem &item : std::as_const(m_items)) {
        SavedItem saved;
        saved.name = item.customName;
        switch (item.content.kind) {
        case ShelfItem::Content::Kind::file: {
            const QString path = item.content.url.toLocalFile();
            saved.bookmark = Bookmark::create(path);
            if (!saved.bookmark) {
                qCWarning(lcShelf, "persist: no bookmark for %s", qPrintable(PathRules::lastComponent(path)));
                continue;
            }
            saved.kind = QStringLiteral("file");
            break;
        }
        case ShelfItem::Content::Kind::link:
            saved.kind = QStringLiteral("link");
            saved.link = QString::fromUtf8(item.content.url.toEncoded());
            break;
        case ShelfItem::Content::Kind::text:
            saved.kind = QStringLiteral("text");
            saved.text = item.content.text;
            break;
        }
        records.push_back(encode(saved));
    }

    QString error;
    QByteArray bytes;
    try {
        bytes = QByteArray::fromStdString(records.dump());
    } catch (const Json::exception &exception) {
        error = QString::fromUtf8(exception.what());
    }
    if (error.isEmpty() && AtomicFile::write(*m_saveURL, bytes, &error))
        return;
    qCWarning(lcShelf, "persist failed: %s", qPrintable(error));
    setErrorMessage(QStringLiteral("Couldn’t save the Shelf: ") + error);
}

void ShelfStore::restore()
{
    if (!m_saveURL)
        return;
    const QString &path = *m_saveURL;
    const QFileInfo info(path);
    if (!info.exists())
        return;
    if (info.isDir()) {
        qCWarning(lcShelf, "restore: %s is a folder", qPrintable(info.fileName()));
        return;
    }
    // Read through UserFile: a FIFO or device in its place is unreadable, never waited on.
    const std::optional<QByteArray> read = UserFile::read(path);
    if (!read) {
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

    m_isRestoring = true;
    QList<ShelfItem> restored;
    for (const SavedItem &record : std::as_const(records)) {
        if (record.kind == QLatin1String("file")) {
            const std::optional<QString> resolved =
                record.bookmark ? Bookmark::resolve(*record.bookmark) : std::optional<QString>();
            if (!resolved) {
                qCWarning(lcShelf, "restore: bookmark did not resolve");
                continue;
            }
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
    setItems(restored);
    refreshEstimates();
    m_isRestoring = false;
}
