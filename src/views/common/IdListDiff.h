#pragma once

#include "platform/core/Assert.h"

#include <QModelIndex>

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

// Turns a list model's rows into a new list of ids in place: the rows whose id goes are removed,
// the rows that fall out of order are moved, the new ids are inserted, in that order, and the
// kept rows whose content changed are reported for dataChanged. Views keep their scroll
// position, selection and current row across such a change; a change that takes more steps
// than a reset is worth (an id listed twice, nothing kept, most rows moved, more than maxSteps
// runs removed, runs inserted and rows moved) is left to a reset.
//
// A model keeps one, works out a change with plan() and, when it holds, sends it with apply().
// While the steps are sent the model's rows are those of the list in between: rowCount() is
// interimCount() and each row is an old row or a new one (interimAt()). The model keeps both
// lists until apply() returns, then takes on the new one and sends dataChanged for
// changedRanges(). The model befriends this class, which calls its begin/end row functions.
// Nothing is allocated per row once the buffers have grown to the lists' sizes.
class IdListDiff
{
public:
    static constexpr int defaultMaxSteps = 64;
    // What a look-up answers for an id that the new list held already.
    static constexpr int repeated = std::numeric_limits<int>::min();

    explicit IdListDiff(int maxSteps = defaultMaxSteps) : m_maxSteps(maxSteps) {}

    int maxSteps() const { return m_maxSteps; }

    // Works out the steps from `oldCount` rows to `newCount` rows. `locate(row, expected)` gives
    // the old row of the new row's id, -1 for an id that is new, or `repeated`; `expected` is the
    // old row after the last one found, where most rows are, so it is worth trying first.
    // `changed(row, oldRow)` tells whether a kept row's content changed. False, with nothing to
    // apply, when a reset is due; it stops at the first sign of one.
    template<typename Locate, typename Changed>
    bool plan(int oldCount, int newCount, Locate &&locate, Changed &&changed);

    // Sends the planned steps through the model: removals from the bottom up, moves, insertions
    // from the top down.
    template<typename Model>
    void apply(Model &model);

    // Whether apply() is sending steps now.
    bool isApplying() const { return m_applying; }
    // While the steps are sent: the rows the model has, and each one's source, an old row (>= 0)
    // or the complement of a new row (~row, < 0).
    int interimCount() const { return int(m_interim.size()); }
    int interimAt(int row) const { return m_interim[std::size_t(row)]; }

    // The new rows whose content changed, in runs (first, last); more runs than maxSteps go as one
    // range from the first changed row to the last.
    std::vector<std::pair<int, int>> changedRanges() const;

private:
    // The checks left once every new row was located, and the rows that move.
    bool settle(int kept, int steps, int fallsBack);

    int m_maxSteps;
    int m_oldCount = 0;
    int m_newCount = 0;
    int m_moves = 0;
    bool m_applying = false;
    // Kept from one change to the next, so that a large list is not allocated anew each time.
    std::vector<int> m_oldRowOf; // for each new row: its old row, or -1
    std::vector<int> m_newRowOf; // for each old row: its new row, or -1
    std::vector<bool> m_staying; // for each old row: keeps its place while others move around it
    std::vector<int> m_changed;  // the kept new rows whose content changed
    std::vector<int> m_interim;  // while the steps are sent: old row, or ~new row
};

template<typename Locate, typename Changed>
bool IdListDiff::plan(int oldCount, int newCount, Locate &&locate, Changed &&changed)
{
    KAVVO_ASSERT(!m_applying, return false);
    m_oldCount = oldCount;
    m_newCount = newCount;
    m_oldRowOf.assign(std::size_t(newCount), -1);
    m_newRowOf.assign(std::size_t(oldCount), -1);
    m_changed.clear();
    // Counting the runs to insert, and the places where the rows that stay fall back in the old
    // order (each needs one of its two rows moved, and a moved row mends at most two), it stops as
    // soon as a reset is due.
    int kept = 0;
    int steps = 0;
    int fallsBack = 0;
    int expected = 0; // the old row after the last one found: most rows keep their order
    for (int row = 0; row < newCount; ++row) {
        const int old = locate(row, expected);
        if (old == repeated)
            return false; // the new list holds an id twice
        m_oldRowOf[std::size_t(row)] = old;
        if (old < 0) {
            if ((row == 0 || m_oldRowOf[std::size_t(row) - 1] >= 0) && ++steps > m_maxSteps)
                return false;
            continue;
        }
        if (m_newRowOf[std::size_t(old)] >= 0)
            return false; // the new list holds an id twice
        if (old < expected - 1 && (++fallsBack + 1) / 2 > m_maxSteps)
            return false;
        m_newRowOf[std::size_t(old)] = row;
        expected = old + 1;
        ++kept;
        if (changed(row, old))
            m_changed.push_back(row);
    }
    return settle(kept, steps, fallsBack);
}

template<typename Model>
void IdListDiff::apply(Model &model)
{
    m_applying = true;
    m_interim.resize(std::size_t(m_oldCount));
    std::iota(m_interim.begin(), m_interim.end(), 0);
    // Removals, from the bottom up so that the rows above keep their numbers.
    for (int last = m_oldCount - 1; last >= 0; --last) {
        if (m_newRowOf[std::size_t(last)] >= 0)
            continue;
        int first = last;
        while (first > 0 && m_newRowOf[std::size_t(first) - 1] < 0)
            --first;
        model.beginRemoveRows(QModelIndex(), first, last);
        m_interim.erase(m_interim.begin() + first, m_interim.begin() + last + 1);
        model.endRemoveRows();
        last = first;
    }
    // Moves: each moving row, in its new order, goes right after the staying or moved row that
    // comes before it in the new list.
    if (m_moves > 0) {
        const auto position = [this](int oldRow) {
            return int(std::find(m_interim.begin(), m_interim.end(), oldRow) - m_interim.begin());
        };
        int before = -1; // the new row of the last row placed, in the new order
        for (int row = 0; row < m_newCount; ++row) {
            const int old = m_oldRowOf[std::size_t(row)];
            if (old < 0)
                continue;
            if (!m_staying[std::size_t(old)]) {
                const int from = position(old);
                const int to = before < 0 ? 0 : position(m_oldRowOf[std::size_t(before)]) + 1;
                if (to != from && to != from + 1) {
                    model.beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
                    const int moving = m_interim[std::size_t(from)];
                    m_interim.erase(m_interim.begin() + from);
                    m_interim.insert(m_interim.begin() + (to > from ? to - 1 : to), moving);
                    model.endMoveRows();
                }
            }
            before = row;
        }
    }
    // Insertions, from the top down: every row above a run is in its place by then.
    for (int first = 0; first < m_newCount; ++first) {
        if (m_oldRowOf[std::size_t(first)] >= 0)
            continue;
        int last = first;
        while (last + 1 < m_newCount && m_oldRowOf[std::size_t(last) + 1] < 0)
            ++last;
        model.beginInsertRows(QModelIndex(), first, last);
        m_interim.insert(m_interim.begin() + first, std::size_t(last - first + 1), 0);
        for (int row = first; row <= last; ++row)
            m_interim[std::size_t(row)] = ~row;
        model.endInsertRows();
        first = last;
    }
    m_applying = false;
    m_interim.clear();
}
