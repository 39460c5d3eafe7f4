/*
 * Orders catalogue entries by a sort option and gives the ids of the first ones, up to a limit.
 * The gathered items carry slots into the table, and ids() turns the leading ones into ids,
 * handing over to idsByName() when names decide the order. pickBest() cuts the gathered items down
 * to the limit and keeps the last of those left as a bound. The limit is met by partitioning
 * first, so only the items given out are fully sorted.
 */
#include "library/catalog/FileCatalogSelection.h"

#include "domain/StandardOrder.h"

#include <QCollatorSortKey>
#include <cstring>

namespace {

// The id's upper-case text order: the text is the id's bytes in hex, so their order is the same.
int compareIDs(const QUuid &a, const QUuid &b)
{
    // The first three fields are compared as numbers, since their bytes in memory follow the
    // machine's order: on a little-endian one memcmp would put 0x100 before 0x001.
    if (a.data1 != b.data1)
        return a.data1 < b.data1 ? -1 : 1;
    if (a.data2 != b.data2)
        return a.data2 < b.data2 ? -1 : 1;
    if (a.data3 != b.data3)
        return a.data3 < b.data3 ? -1 : 1;
    return std::memcmp(a.data4, b.data4, sizeof a.data4);
}

} // namespace

bool FileCatalogSelection::compare(const FileCatalogTable &table, const Entry &a, const Entry &b, SortOption sort)
{
    switch (sort) {
    case SortOption::modifiedDescending:
        if (a.modifiedAt != b.modifiedAt)
            return a.modifiedAt > b.modifiedAt;
        break;
    case SortOption::modifiedAscending:
        if (a.modifiedAt != b.modifiedAt)
            return a.modifiedAt < b.modifiedAt;
        break;
    case SortOption::nameAscending:
    case SortOption::nameDescending:
        // The standard order is total: names it calls the same are identical, and the ids decide.
        if (const int c = StandardOrder::compare(table.displayName(a), table.displayName(b)))
            return sort == SortOption::nameAscending ? c < 0 : c > 0;
        return compareIDs(a.id, b.id) < 0;
    case SortOption::sizeDescending:
        if (a.byteSize != b.byteSize)
            return a.byteSize > b.byteSize;
        break;
    case SortOption::sizeAscending:
        if (a.byteSize != b.byteSize)
            return a.byteSize < b.byteSize;
        break;
    }
    // Equal dates or sizes fall back to the name, ascending even when the sort itself is
    // descending, then to the id.
    if (const int c = StandardOrder::compare(table.displayName(a), table.displayName(b)))
        return c < 0;
    return compareIDs(a.id, b.id) < 0;
}

QList<QUuid> FileCatalogSelection::ids()
{
    const size_t count = std::min(m_limit, m_items.size());
    if (m_byName)
        return idsByName(count);
    QList<QUuid> ids;
    ids.reserve(qsizetype(count));
    const auto order = [this](const Sortable &a, const Sortable &b) { return before(a, b); };
    const auto end = m_items.begin() + qsizetype(count);
    // Brings the first `count` items to the front in no set order; the sort below then orders just
    // those. This reorders m_items itself.
    if (end != m_items.end())
        std::nth_element(m_items.begin(), end, m_items.end(), order);
    std::sort(m_items.begin(), end, order);
    for (auto it = m_items.begin(); it != end; ++it)
        ids.append(m_table.entries()[it->slot].id);
    return ids;
}

QList<QUuid> FileCatalogSelection::idsByName(size_t count)
{
    struct Collated
    {
        Sortable item;
        QCollatorSortKey key;
    };
    std::vector<Collated> keyed;
    keyed.reserve(m_items.size());
    // Each name's collation key is made once here, not again at every comparison.
    for (const Sortable &item : m_items)
        keyed.push_back({item, StandardOrder::sortKey(m_table.displayName(m_table.entries()[item.slot]).toString())});
    const auto order = [this](const Collated &a, const Collated &b) {
        // The place comes before the name and is ascending in both directions of the sort.
        if (a.item.place != b.item.place)
            return a.item.place < b.item.place;
        if (const int c = a.key.compare(b.key))
            return m_sort == SortOption::nameAscending ? c < 0 : c > 0;
        return compare(m_table, m_table.entries()[a.item.slot], m_table.entries()[b.item.slot], m_sort);
    };
    const auto end = keyed.begin() + qsizetype(count);
    if (end != keyed.end())
        std::nth_element(keyed.begin(), end, keyed.end(), order);
    std::sort(keyed.begin(), end, order);
    QList<QUuid> ids;
    ids.reserve(qsizetype(count));
    for (size_t i = 0; i < count; ++i)
        ids.append(m_table.entries()[keyed[i].item.slot].id);
    return ids;
}

void FileCatalogSelection::pickBest()
{
    const auto order = [this](const Sortable &a, const Sortable &b) { return before(a, b); };
    // Needs a limit of at least 1 and no fewer items than that. With limit 3 and items ranked 5 1
    // 4 2 3, those ranked 1 to 3 stay and the bound is 3.
    const auto last = m_items.begin() + qsizetype(m_limit) - 1;
    std::nth_element(m_items.begin(), last, m_items.end(), order);
    m_bound = *last;
    m_bounded = true;
    m_items.resize(m_limit);
}
