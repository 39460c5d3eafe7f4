#include "views/common/IdListDiff.h"

namespace {

// Marks the longest increasing run (not necessarily contiguous) of the values that are not
// negative, which are distinct: the rows that keep their place while the others move around
// them.
std::vector<bool> longestIncreasing(const std::vector<int> &values)
{
    std::vector<bool> marked(values.size(), false);
    std::vector<int> tails;                       // index of the smallest tail of each length
    std::vector<int> previous(values.size(), -1); // the element before each in its run
    tails.reserve(values.size());
    for (int i = 0; i < int(values.size()); ++i) {
        if (values[i] < 0)
            continue;
        // Most values extend the longest run: no search for them.
        if (tails.empty() || values[tails.back()] < values[i]) {
            previous[i] = tails.empty() ? -1 : tails.back();
            tails.push_back(i);
            continue;
        }
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                         [&values](int index, int value) { return values[index] < value; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[i])
        marked[i] = true;
    return marked;
}

} // namespace

bool IdListDiff::settle(int kept, int steps, int fallsBack)
{
    m_moves = 0;
    if (kept == 0 && m_oldCount > 0 && m_newCount > 0)
        return false; // nothing stays: a new list
    if ((fallsBack + 1) / 2 > kept / 2)
        return false;
    for (int old = 0; old < m_oldCount; ++old) {
        if (m_newRowOf[old] < 0 && (old == 0 || m_newRowOf[old - 1] >= 0) && ++steps > m_maxSteps)
            return false;
    }
    // The rows outside the longest increasing run of new rows, in the old order, move.
    if (fallsBack > 0) {
        m_staying = longestIncreasing(m_newRowOf);
        int moves = 0;
        for (int old = 0; old < m_oldCount; ++old)
            moves += m_newRowOf[old] >= 0 && !m_staying[old] ? 1 : 0;
        if (2 * moves > kept || steps + moves > m_maxSteps)
            return false;
        m_moves = moves;
    }
    return true;
}

std::vector<std::pair<int, int>> IdListDiff::changedRanges() const
{
    std::vector<std::pair<int, int>> ranges;
    if (m_changed.empty())
        return ranges;
    std::size_t runs = 1;
    for (std::size_t i = 1; i < m_changed.size(); ++i)
        runs += m_changed[i] != m_changed[i - 1] + 1 ? 1 : 0;
    if (runs > std::size_t(m_maxSteps)) {
        ranges.emplace_back(m_changed.front(), m_changed.back());
        return ranges;
    }
    ranges.reserve(runs);
    for (std::size_t i = 0; i < m_changed.size();) {
        std::size_t end = i + 1;
        while (end < m_changed.size() && m_changed[end] == m_changed[end - 1] + 1)
            ++end;
        ranges.emplace_back(m_changed[i], m_changed[end - 1]);
        i = end;
    }
    return ranges;
}
