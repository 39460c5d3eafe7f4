#pragma once

#include "shelf/model/ShelfItem.h"
#include "shelf/model/ShelfItems.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QUuid>

// The ordered items of one shelf (oldest first) as a list model. Every edit reports exactly
// the rows it touched (inserted, removed, moved or changed); only an assignment of a whole new
// list resets the model. itemsChanged() follows each edit that changed the list, once per edit,
// however many rows it touched. Lives on the GUI thread.
class ShelfItemList : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QUuid
        ItemRole,                  // ShelfItem
    };

    // What a removal took away: each item with its position before the removal.
    struct Removed
    {
        int index = 0;
        ShelfItem item;

        bool operator==(const Removed &other) const = default;
    };

    explicit ShelfItemList(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ShelfItems &items() const { return m_items; }
    // A copy of the items that another thread may read while this list goes on changing (the
    // blocks are shared until either side writes, and a write copies only the blocks it touches).
    ShelfItems snapshot() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // The row of the item, or -1.
    qsizetype indexOf(const QUuid &id) const;

    // Replaces the whole list (a reset); true when it differed.
    bool assign(const ShelfItems &items);
    // Drops the first `dropFront` items of the list followed by the batch, then appends what is
    // left of the batch: at most one removal and one insertion, whatever the batch's size.
    void append(const QList<ShelfItem> &batch, qsizetype dropFront = 0);
    // Removes the items with these ids; each contiguous run of rows is removed at once (a
    // reset when the runs are many, so that the work stays linear).
    QList<Removed> remove(const QSet<QUuid> &ids);
    // Puts removed items back at their old places, or at the end of a shorter list.
    void restore(QList<Removed> removed);
    // Moves the item at `from` to `to`, as take-then-insert.
    bool move(qsizetype from, qsizetype to);
    // Replaces the item in the row; false when it was the same.
    bool replace(qsizetype row, const ShelfItem &item);

    // Above this many separate runs of rows, a removal or restore resets the model instead of
    // reporting each run.
    static constexpr qsizetype kMaxRangeSignals = 16;

Q_SIGNALS:
    void itemsChanged();

private:
    ShelfItems m_items;
};
