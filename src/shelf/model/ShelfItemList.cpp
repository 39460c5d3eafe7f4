/*
 * Keeps a shelf's items behind Qt's list model interface and tells views about each edit. An edit
 * first settles which rows it affects, then changes m_items between the matching begin and end
 * calls, and emits itemsChanged() last, when model and storage agree again. Removal and restore
 * are a pair: the positions that remove() returns are what restore() needs to rebuild the order.
 * Both work in runs of neighbouring rows and switch to a reset when the runs are too many.
 */
#include "shelf/model/ShelfItemList.h"

#include <algorithm>

ShelfItemList::ShelfItemList(QObject *parent) : QAbstractListModel(parent)
{ }

int ShelfItemList::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is an item, and items have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant ShelfItemList::data(const QModelIndex &index, int role) const
{
    // Rejects stale rows, foreign indexes and wrong columns before the row is used for access.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ShelfItem &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.shownTitle();
    case IdRole:
        return item.id;
    case ItemRole:
        return QVariant::fromValue(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> ShelfItemList::roleNames() const
{
    // Starting from the base names keeps the standard ones, such as "display", available to QML.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "itemId");
    names.insert(ItemRole, "item");
    return names;
}

qsizetype ShelfItemList::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id == id)
            return i;
    }
    return -1;
}

bool ShelfItemList::assign(const ShelfItems &items)
{
    if (m_items == items) {
        // Same values: keep sharing the caller's storage, as an assignment would.
        m_items = items;
        return false;
    }
    beginResetModel();
    m_items = items;
    endResetModel();
    Q_EMIT itemsChanged();
    return true;
}

void ShelfItemList::append(const QList<ShelfItem> &batch, qsizetype dropFront)
{
    // With 5 items held, a batch of 3 and dropFront 6, all 5 rows go, the batch loses its first
    // item and the other 2 become rows 0 and 1. The clamp limits the drop to what the list and
    // batch hold together.
    dropFront = std::clamp<qsizetype>(dropFront, 0, m_items.size() + batch.size());
    const qsizetype fromList = std::min(dropFront, m_items.size());
    const qsizetype fromBatch = dropFront - fromList;
    // Nothing leaves the list and nothing of the batch is left to add, so no signal is due.
    if (fromList == 0 && fromBatch == batch.size())
        return;
    if (fromList > 0) {
        beginRemoveRows({}, 0, static_cast<int>(fromList - 1));
        m_items.remove(0, fromList);
        endRemoveRows();
    }
    const qsizetype kept = batch.size() - fromBatch;
    if (kept > 0) {
        const int first = static_cast<int>(m_items.size());
        beginInsertRows({}, first, first + static_cast<int>(kept) - 1);
        m_items.append(batch.mid(fromBatch));
        endInsertRows();
    }
    Q_EMIT itemsChanged();
}

QList<ShelfItemList::Removed> ShelfItemList::remove(const QSet<QUuid> &ids)
{
    QList<Removed> removed;
    QList<QPair<qsizetype, qsizetype>> runs; // first row, last row
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (!ids.contains(m_items.at(i).id))
            continue;
        removed.append({static_cast<int>(i), m_items.at(i)});
        // Rows come in ascending order, so comparing with the last run is enough: rows 2, 3, 4 and
        // 7 give the runs 2 to 4 and 7 to 7.
        if (!runs.isEmpty() && runs.last().second == i - 1)
            runs.last().second = i;
        else
            runs.append({i, i});
    }
    if (removed.isEmpty())
        return removed;

    // Exactly kMaxRangeSignals runs are still reported one by one; one more makes it a reset.
    if (runs.size() > kMaxRangeSignals) {
        QList<ShelfItem> kept;
        kept.reserve(m_items.size() - removed.size());
        for (const ShelfItem &item : std::as_const(m_items)) {
            if (!ids.contains(item.id))
                kept.append(item);
        }
        beginResetModel();
        m_items = ShelfItems(kept);
        endResetModel();
    } else {
        // From the back, so that the rows of the runs still to go keep their numbers.
        for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
            beginRemoveRows({}, static_cast<int>(run->first), static_cast<int>(run->second));
            m_items.remove(run->first, run->second - run->first + 1);
            endRemoveRows();
        }
    }
    Q_EMIT itemsChanged();
    return removed;
}

void ShelfItemList::restore(QList<Removed> removed)
{
    if (removed.isEmpty())
        return;
    // The recorded positions count the rows before the removal, so each is right only once the
    // items with lower positions are back. The stable sort keeps the given order for equal
    // positions.
    std::stable_sort(removed.begin(), removed.end(),
                     [](const Removed &a, const Removed &b) { return a.index < b.index; });

    // Items that go back to consecutive places form one block.
    struct Block
    {
        qsizetype at;
        QList<ShelfItem> items;
    };
    QList<Block> blocks;
    qsizetype size = m_items.size();
    for (const Removed &pair : std::as_const(removed)) {
        // Size grows with each item placed, so the limit includes those already planned. With 3
        // items left and positions 1, 2 and 5 to restore, 1 and 2 form one block and 5 is still
        // within reach, because the size has become 5 by then.
        const qsizetype at = std::clamp<qsizetype>(pair.index, 0, size);
        if (!blocks.isEmpty() && blocks.last().at + blocks.last().items.size() == at)
            blocks.last().items.append(pair.item);
        else
            blocks.append({at, {pair.item}});
        ++size;
    }

    if (blocks.size() > kMaxRangeSignals) {
        QList<ShelfItem> list;
        list.reserve(size);
        qsizetype next = 0;
        for (const Block &block : std::as_const(blocks)) {
            // `block.at` counts the rows of the blocks before it.
            while (list.size() < block.at)
                list.append(m_items.at(next++));
            list.append(block.items);
        }
        // What follows the last block keeps its order at the end.
        while (next < m_items.size())
            list.append(m_items.at(next++));
        beginResetModel();
        m_items = ShelfItems(list);
        endResetModel();
    } else {
        // Front to back, since the start of a block counts the rows of the blocks inserted before
        // it.
        for (const Block &block : std::as_const(blocks)) {
            beginInsertRows({}, static_cast<int>(block.at), static_cast<int>(block.at + block.items.size() - 1));
            m_items.insert(block.at, block.items);
            endInsertRows();
        }
    }
    Q_EMIT itemsChanged();
}

bool ShelfItemList::move(qsizetype from, qsizetype to)
{
    if (from == to || from < 0 || to < 0 || from >= m_items.size() || to >= m_items.size())
        return false;
    // The destination row counts the rows before the move.
    const int destination = static_cast<int>(to > from ? to + 1 : to);
    // Qt names the row that the item goes in front of, counted with the item still in place.
    // Moving row 1 to 3 in A B C D therefore passes 4 and gives A C D B; moving row 3 to 1 passes
    // 1.
    beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, destination);
    m_items.move(from, to);
    endMoveRows();
    Q_EMIT itemsChanged();
    return true;
}

bool ShelfItemList::replace(qsizetype row, const ShelfItem &item)
{
    // A row out of range is refused like an unchanged item, with no signal.
    if (row < 0 || row >= m_items.size() || m_items.at(row) == item)
        return false;
    m_items.replace(row, item);
    const QModelIndex changed = index(static_cast<int>(row));
    Q_EMIT dataChanged(changed, changed);
    Q_EMIT itemsChanged();
    return true;
}
