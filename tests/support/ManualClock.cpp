/*
 * Keeps the waiting calls in an unsorted vector and searches it for the earliest at every step.
 * Time moves only in advance(), which advanceToNext() also goes through.
 */
#include "support/ManualClock.h"

#include <algorithm>

void ManualClock::callAfter(std::chrono::milliseconds delay, QObject *context, std::function<void()> action)
{
    // A negative delay counts as zero. hasContext tells a call made without a context, which runs,
    // from one whose context has died, which is dropped.
    m_pending.push_back(Pending{m_elapsed + std::max(delay, std::chrono::milliseconds(0)), m_nextOrder++,
                                context != nullptr, context, std::move(action)});
}

void ManualClock::advance(std::chrono::milliseconds span)
{
    const std::chrono::milliseconds target = m_elapsed + span;
    for (;;) {
        const auto next = std::min_element(m_pending.begin(), m_pending.end(), [](const Pending &a, const Pending &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_pending.end() || next->due > target)
            break;
        Pending due = std::move(*next);
        // Taken out before it runs, because the action may call callAfter() and so reallocate the
        // vector.
        m_pending.erase(next);
        m_elapsed = std::max(m_elapsed, due.due);
        if (!due.hasContext || due.context)
            due.action();
    }
    m_elapsed = target;
}

bool ManualClock::advanceToNext()
{
    if (m_pending.empty())
        return false;
    const auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                       [](const Pending &a, const Pending &b) { return a.due < b.due; });
    advance(std::max(next->due - m_elapsed, std::chrono::milliseconds(0)));
    return true;
}
