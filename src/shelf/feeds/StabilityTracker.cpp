/*
 * Follows files by polling: begin records a path's size and time, and each update compares a new
 * reading with that entry, dropping it on any result but waiting.
 */
#include "shelf/feeds/StabilityTracker.h"

void StabilityTracker::begin(const QString &path, qint64 size, double now)
{
    if (!m_entries.contains(path))
        m_entries.insert(path, Entry{size, now, now});
}

StabilityTracker::Status StabilityTracker::update(const QString &path, std::optional<qint64> size, bool busy,
                                                  double now)
{
    const auto found = m_entries.find(path);
    if (found == m_entries.end() || !size) {
        m_entries.remove(path);
        return Status::gone;
    }
    // Tested before stability, so a file past the limit expires even if its size has settled.
    if (now - found->firstSeen > m_giveUpAfter) {
        m_entries.erase(found);
        return Status::expired;
    }
    // A busy check restarts the quiet period even at the same size. With stableFor 1, a change at
    // 10 gives waiting at 10.5 and stable at 11.
    if (*size != found->size || busy) {
        found->size = *size;
        found->lastChange = now;
        return Status::waiting;
    }
    if (now - found->lastChange >= m_stableFor) {
        m_entries.erase(found);
        return Status::stable;
    }
    return Status::waiting;
}
