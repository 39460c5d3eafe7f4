#pragma once

#include "domain/ShelfColor.h"
#include "shelf/model/ShelfEnvironment.h"
#include "shelf/model/ShelfKind.h"
#include "shelf/model/ShelfStore.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

// The owner of every shelf: the open shelves (shown or hidden), the recently closed ones with
// their close dates, and which open shelves are on screen. Keeps "index.json" in its folder in
// step with every change; each shelf's items are kept by the shelf itself in "<UUID>.json"
// beside it. With the environment's writer queue, the index and the shelves' files are written
// and deleted there, in the order they were asked for, from snapshots taken on the GUI thread;
// flush() waits for them. Lives on the GUI thread. Without a folder everything stays in memory.
class ShelfLibrary : public QObject
{
    Q_OBJECT

public:
    using Shelf = std::shared_ptr<ShelfStore>;

    static constexpr int recentLimit = 10;

    // Reads the index (or migrates the legacy single-shelf file) before returning. Every shelf
    // gets `environment`.
    explicit ShelfLibrary(std::optional<QString> folder = defaultFolder(),
                          std::optional<QString> legacyFile = ShelfStore::defaultSaveURL(),
                          ShelfEnvironment environment = {}, QObject *parent = nullptr);
    ~ShelfLibrary() override;

    // "Shelves" in the app's data folder (the data folder is created when missing); none when
    // the data folder can't be had.
    static std::optional<QString> defaultFolder();

    const QList<Shelf> &open() const { return m_open; }
    const QList<Shelf> &recent() const { return m_recent; }
    const QSet<QUuid> &visibleIDs() const { return m_visibleIDs; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> folder() const { return m_folder; }

    // A new open, hidden shelf with the given or a free default name and colour.
    Shelf newShelf(const std::optional<QString> &name = std::nullopt,
                   const std::optional<ShelfColor> &color = std::nullopt, const ShelfKind &kind = ShelfKind::regular());
    void setVisible(const Shelf &shelf, bool visible);
    // Closes a shelf: a pinned or clipboard shelf only hides (false); one with items goes to the
    // front of the recent list; an empty one is gone with its file.
    bool close(const Shelf &shelf);
    // Removes an open shelf for good, with its file.
    void discard(const Shelf &shelf);
    // Brings a recent shelf back into the open list (hidden).
    void reopen(const Shelf &shelf);
    // Drops a recent shelf and its file.
    void forget(const Shelf &shelf);
    // Drops every recent shelf and its file.
    void clearRecent();

    QList<Shelf> pinned() const;
    // The first open shelf of that kind (a watched kind matches only the same folder).
    Shelf shelf(const ShelfKind &kind) const;
    // The first open shelf with that id, else the first recent one.
    Shelf shelf(const QUuid &id) const;
    std::optional<QDateTime> closedDate(const Shelf &shelf) const;

    // "Shelf", else "Shelf 2", "Shelf 3", ...: the first that no open or recent shelf has.
    QString nextName() const;
    // Graphite for the first open shelf, then the first of blue … green no open shelf has.
    ShelfColor nextColor() const;

    // Writes the index, unless loading or without a folder. Failures are logged. On the writer
    // queue, an index write that has not begun yet writes the newest index instead.
    void save();
    // Waits until every write and deletion asked for so far has ended, or the deadline has
    // passed (false then). True at once without a writer queue.
    bool flush(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // The items file of a shelf id; none without a folder.
    std::optional<QString> fileURL(const QUuid &id) const;

Q_SIGNALS:
    void openChanged();
    void recentChanged();
    void visibleIDsChanged();
    void closedAtChanged();
    void isLoadingChanged();

private:
    void setLoading(bool loading);
    void attach(const Shelf &shelf);
    void deleteFile(const QUuid &id);
    void trimRecent();
    void load(const std::optional<QString> &legacyFile);
    void migrate(const std::optional<QString> &legacyFile);
    Shelf makeShelf(const QUuid &id, const QString &name, ShelfColor color, const ShelfKind &kind, bool isPinned);
    QString indexPath() const;

    // The index waiting for a queued write, shared with it.
    struct PendingIndex;

    QList<Shelf> m_open;
    QList<Shelf> m_recent;
    QSet<QUuid> m_visibleIDs;
    QHash<QUuid, QDateTime> m_closedAt;
    bool m_isLoading = false;
    const std::optional<QString> m_folder;
    const ShelfEnvironment m_environment;
    const std::shared_ptr<PendingIndex> m_pendingIndex;
};
