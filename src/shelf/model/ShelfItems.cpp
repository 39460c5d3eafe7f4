/*
 * Stores a long sequence of items as a list of blocks, with a parallel list of each block's first
 * index. Reads find their block by binary search in locate(), and edits change the affected blocks
 * and then bring the starts and the total size up to date. Blocks may differ in size after inserts
 * and removals, so a position cannot be computed by division. No block may stay empty.
 */
#include "shelf/model/ShelfItems.h"

#include <algorithm>

ShelfItems::ShelfItems(const QList<ShelfItem> &items)
{
    append(items);
}

ShelfItems::ShelfItems(std::initializer_list<ShelfItem> items)
{
    append(QList<ShelfItem>(items));
}

std::pair<qsizetype, qsizetype> ShelfItems::locate(qsizetype index) const
{
    Q_ASSERT_X(index >= 0 && index < m_size, "ShelfItems", "index out of range");
    // The block wanted is the one before the first start above the index. With starts 0 and 4096,
    // index 5000 finds no greater start, so the block is 1 and the offset 904.
    const auto after = std::upper_bound(m_starts.cbegin(), m_starts.cend(), index);
    const qsizetype block = (after - m_starts.cbegin()) - 1;
    return {block, index - m_starts.at(block)};
}

const ShelfItem &ShelfItems::at(qsizetype index) const
{
    const auto [block, offset] = locate(index);
    return m_blocks.at(block).at(offset);
}

QList<ShelfItem> ShelfItems::mid(qsizetype position, qsizetype length) const
{
    position = std::clamp<qsizetype>(position, 0, m_size);
    const qsizetype end = length < 0 ? m_size : std::min(m_size, position + length);
    QList<ShelfItem> result;
    // Has to come before locate(), which does not accept a position equal to the size.
    if (position >= end)
        return result;
    auto [block, offset] = locate(position);
    // A range within one block shares its storage.
    if (offset + (end - position) <= m_blocks.at(block).size())
        return m_blocks.at(block).mid(offset, end - position);
    result.reserve(end - position);
    for (qsizetype left = end - position; left > 0; ++block, offset = 0) {
        const QList<ShelfItem> &items = m_blocks.at(block);
        const qsizetype take = std::min(left, items.size() - offset);
        result.append(items.mid(offset, take));
        left -= take;
    }
    return result;
}

void ShelfItems::append(const ShelfItem &item)
{
    append(QList<ShelfItem>{item});
}

void ShelfItems::append(const QList<ShelfItem> &items)
{
    for (qsizetype from = 0; from < items.size();) {
        // A last block enlarged by inserts can exceed kBlockSize, so the test is not for equality;
        // otherwise the room computed below would be negative. Appending 10000 items to an empty
        // store gives blocks of 4096, 4096 and 1808.
        if (m_blocks.isEmpty() || m_blocks.constLast().size() >= kBlockSize) {
            m_starts.append(m_size);
            m_blocks.append(QList<ShelfItem>());
        }
        const qsizetype take = std::min(kBlockSize - m_blocks.constLast().size(), items.size() - from);
        m_blocks.last().append(items.mid(from, take));
        m_size += take;
        from += take;
    }
}

void ShelfItems::insert(qsizetype position, const QList<ShelfItem> &items)
{
    Q_ASSERT_X(position >= 0 && position <= m_size, "ShelfItems", "position out of range");
    if (items.isEmpty())
        return;
    // The end lies in no block, so locate() could not find it; append() also keeps the starts
    // right by itself.
    if (position >= m_size) {
        append(items);
        return;
    }
    const auto [block, offset] = locate(position);
    const QList<ShelfItem> &old = m_blocks.at(block);
    QList<ShelfItem> joined;
    joined.reserve(old.size() + items.size());
    joined.append(old.mid(0, offset));
    joined.append(items);
    joined.append(old.mid(offset));
    // Letting a block grow to twice the fill size avoids a split on every small insert. A block of
    // 8000 that takes 200 more exceeds 8192 and becomes 4096, 4096 and 8.
    if (joined.size() <= 2 * kBlockSize) {
        m_blocks[block] = std::move(joined);
    } else {
        // Too large for one block: split into full ones, so that the next edit copies little.
        QList<QList<ShelfItem>> parts;
        for (qsizetype from = 0; from < joined.size(); from += kBlockSize)
            parts.append(joined.mid(from, kBlockSize));
        m_blocks.remove(block);
        for (qsizetype i = 0; i < parts.size(); ++i)
            m_blocks.insert(block + i, std::move(parts[i]));
    }
    recount();
}

void ShelfItems::remove(qsizetype position, qsizetype length)
{
    Q_ASSERT_X(position >= 0 && length >= 0 && position + length <= m_size, "ShelfItems", "range out of range");
    while (length > 0) {
        const auto [block, offset] = locate(position);
        const qsizetype take = std::min(length, m_blocks.at(block).size() - offset);
        // A block that would become empty is taken out whole, which keeps empty blocks from
        // arising.
        if (take == m_blocks.at(block).size())
            m_blocks.remove(block);
        else
            m_blocks[block].remove(offset, take);
        length -= take;
        // The position stays the same because later items slide down to it, but the next locate()
        // needs fresh starts. Removing 5000 from 4000 on, with blocks of 4096, 4096 and 1808,
        // takes 96, then the whole second block, then 808.
        recount();
    }
}

void ShelfItems::replace(qsizetype index, const ShelfItem &item)
{
    const auto [block, offset] = locate(index);
    // No block changes its size, so the starts stay valid without a recount.
    m_blocks[block][offset] = item;
}

void ShelfItems::move(qsizetype from, qsizetype to)
{
    Q_ASSERT_X(from >= 0 && from < m_size && to >= 0 && to < m_size, "ShelfItems", "index out of range");
    if (from == to)
        return;
    // A copy is needed, as a reference into the block would not survive the removal. Afterwards
    // the list is one shorter, so a move to the last place inserts at the end.
    const ShelfItem item = at(from);
    remove(from);
    insert(to, {item});
}

void ShelfItems::clear()
{
    m_blocks.clear();
    m_starts.clear();
    m_size = 0;
}

void ShelfItems::recount()
{
    // The work grows with the number of blocks, not of items.
    m_starts.resize(m_blocks.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        m_starts[i] = start;
        start += m_blocks.at(i).size();
    }
    m_size = start;
}

bool operator==(const ShelfItems &a, const ShelfItems &b)
{
    // The sizes are compared first because std::equal takes no end for the second range and would
    // read past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const ShelfItems &a, const QList<ShelfItem> &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.cbegin());
}
