#pragma once

#include "domain/SortOption.h"
#include "library/catalog/FileCatalogTable.h"

#include <QList>
#include <QUuid>
#include <algorithm>
#include <limits>
#include <vector>

// The ids of the first `limit` records offered, in `sort` order after their places. The date and
// size orders keep at most twice `limit` as records come: when that many are held, the best
// `limit` are picked out and the last of them becomes a bound that a later record must beat to be
// kept at all, which most records of a broad search fail at the first comparison. So a query over
// a million records neither holds nor sorts them all, and each costs a comparison or two. The
// name orders collate every name once into a key: keys that differ decide as the standard order
// would, and only names with equal keys are compared in full.
class FileCatalogSelection
{
public:
    using Entry = FileCatalogTable::Entry;

    FileCatalogSelection(const FileCatalogTable &table, SortOption sort,
                         qint64 limit = std::numeric_limits<qint64>::max())
        : m_table(table), m_sort(sort), m_limit(size_t(std::max<qint64>(limit, 0))),
          m_byName(sort == SortOption::nameAscending || sort == SortOption::nameDescending),
          m_pickAt(m_limit <= maxPickedLimit ? std::max<size_t>(2 * m_limit, minPickAt) : 0)
    {
        // Made room for once: growing it step by step would copy it and touch new memory each time.
        if (!m_byName && m_pickAt > 0)
            m_items.reserve(std::min(m_pickAt, maxReserved));
    }

    // Offers the record in `slot` of the table's entries.
    void offer(size_t slot, qint64 place = 0)
    {
        const Sortable item{quint32(slot), sortablePlace(place), orderKey(m_table.entries()[slot], m_sort)};
        if (m_byName) {
            m_items.push_back(item);
            return;
        }
        if (m_limit == 0 || (m_bounded && !before(item, m_bound)))
            return;
        m_items.push_back(item);
        if (m_items.size() == m_pickAt)
            pickBest();
    }

    // Takes what `other` kept too, to be picked from when ids() sorts; offer() is not called after.
    void absorb(const FileCatalogSelection &other)
    {
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
    }

    QList<QUuid> ids();

private:
    // True when a belongs before b in `sort` order; ties go to the names in localized standard
    // order, then to the ids' upper-case texts, so the order is total.
    static bool compare(const FileCatalogTable &table, const Entry &a, const Entry &b, SortOption sort);

    // A record to order: its slot in the catalogue, its place in front of the sort order (a
    // ranked position or a name-match rank; equal places fall to the sort order) and the value
    // that the date and size orders compare first, as a number that ascends in the order:
    // numbers that differ decide as compare() would, equal ones leave it to compare(). Kept
    // small, as a broad search holds thousands of them.
    struct Sortable
    {
        quint32 slot = 0;
        quint32 place = 0;
        double key = 0;
    };

    // Limits above this keep every record offered, to be picked from at the end.
    static constexpr size_t maxPickedLimit = size_t(1) << 40;
    // The fewest records held before the best are picked out, so that a small limit does not pick
    // every few records.
    static constexpr size_t minPickAt = 256;
    // The most records room is made for at the start.
    static constexpr size_t maxReserved = 65536;

    // A place as Sortable keeps it: ranked positions are far below the largest, which stands for
    // every place beyond them.
    static quint32 sortablePlace(qint64 place)
    {
        return quint32(std::clamp<qint64>(place, 0, std::numeric_limits<quint32>::max()));
    }

    // The value of an entry that the date and size orders compare first; see Sortable.
    static double orderKey(const Entry &entry, SortOption sort)
    {
        switch (sort) {
        case SortOption::modifiedDescending:
            return -entry.modifiedAt;
        case SortOption::modifiedAscending:
            return entry.modifiedAt;
        case SortOption::sizeDescending:
            return -double(entry.byteSize);
        case SortOption::sizeAscending:
            return double(entry.byteSize);
        case SortOption::nameAscending:
        case SortOption::nameDescending:
            break;
        }
        return 0;
    }

    // Orders records by place, then by key, then by compare(); see Sortable.
    bool before(const Sortable &a, const Sortable &b) const
    {
        if (a.place != b.place)
            return a.place < b.place;
        if (a.key != b.key)
            return a.key < b.key;
        return compare(m_table, m_table.entries()[a.slot], m_table.entries()[b.slot], m_sort);
    }

    // Keeps only the best `limit` of the records held, and the last of them as the bound.
    void pickBest();
    QList<QUuid> idsByName(size_t count);

    const FileCatalogTable &m_table;
    SortOption m_sort;
    size_t m_limit;
    bool m_byName;
    // The number of records held at which the best are picked out; 0 for never.
    size_t m_pickAt;
    // Once set, the last of the best `limit` records picked so far: a record that does not come
    // before it cannot be among the best.
    Sortable m_bound;
    bool m_bounded = false;
    std::vector<Sortable> m_items;
};
