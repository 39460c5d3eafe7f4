#pragma once

#include "platform/core/IndexedIterator.h"
#include "shelf/model/ShelfItem.h"

#include <QList>

// The items of a shelf in order, kept in blocks of a few thousand. A shelf can hold a hundred
// thousand items, and its file is written from a copy while the shelf goes on changing: a copy
// shares every block, and an edit copies only the blocks it touches. Growing never moves the
// items already held, so an add costs the same at any size.
class ShelfItems
{
public:
    using value_type = ShelfItem;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using reference = const ShelfItem &;
    using const_reference = const ShelfItem &;

    using const_iterator = IndexedIterator<ShelfItems, ShelfItem, qsizetype>;

    ShelfItems() = default;
    // Made from a list, as when a shelf's items are set whole.
    ShelfItems(const QList<ShelfItem> &items); // NOLINT(google-explicit-constructor)
    ShelfItems(std::initializer_list<ShelfItem> items);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    const ShelfItem &at(qsizetype index) const;
    const ShelfItem &operator[](qsizetype index) const { return at(index); }
    const ShelfItem &first() const { return at(0); }
    const ShelfItem &last() const { return at(m_size - 1); }

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // The items from `position` on (all of them when `length` is -1), as one list.
    QList<ShelfItem> mid(qsizetype position, qsizetype length = -1) const;
    QList<ShelfItem> toList() const { return mid(0); }

    void append(const ShelfItem &item);
    void append(const QList<ShelfItem> &items);
    // Puts the items before the one at `position` (at the end when it is the size).
    void insert(qsizetype position, const QList<ShelfItem> &items);
    void remove(qsizetype position, qsizetype length = 1);
    void replace(qsizetype index, const ShelfItem &item);
    // Takes the item at `from` out and puts it back so that it ends at `to`.
    void move(qsizetype from, qsizetype to);
    void clear();

    friend bool operator==(const ShelfItems &a, const ShelfItems &b);
    friend bool operator==(const ShelfItems &a, const QList<ShelfItem> &b);

    // Items a new block is filled with before another is begun; a block split by inserts holds
    // at most twice as many.
    static constexpr qsizetype kBlockSize = 4096;

private:
    // The block holding the item, and the item's place in it.
    std::pair<qsizetype, qsizetype> locate(qsizetype index) const;
    void recount();

    QList<QList<ShelfItem>> m_blocks; // none empty
    QList<qsizetype> m_starts;        // each block's first index
    qsizetype m_size = 0;
};
