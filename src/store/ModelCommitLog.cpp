/*
 * Keeps a bounded log of notes in ascending sequence and walks it from the newest back to a given
 * reading. A note marked `everything`, or a reading below m_floor, gets the cautious answer.
 */
#include "store/ModelCommitLog.h"

#include <algorithm>

qint64 ModelCommitLog::add(Note note, const std::unique_lock<std::mutex> &held)
{
    Q_ASSERT(held.owns_lock() && held.mutex() == &m_mutex);
    (void)held;
    // Counted once the commit is over, so a reader that sees the new count reads what it wrote.
    const qint64 sequence = m_counter->fetch_add(1, std::memory_order_acq_rel) + 1;
    const std::lock_guard log(m_logMutex);
    m_log.push_back({sequence, std::move(note)});
    // Once a ninth save is logged, save 1 is dropped and m_floor becomes 1: a reading of 1 can
    // still be answered from saves 2 to 9, a reading of 0 cannot.
    while (m_log.size() > kLength) {
        m_floor = m_log.front().sequence;
        m_log.pop_front();
    }
    return sequence;
}

std::optional<QSet<QUuid>> ModelCommitLog::writtenSince(qint64 sequence, const QList<QUuid> &ids) const
{
    const std::lock_guard log(m_logMutex);
    if (sequence < m_floor)
        return std::nullopt;
    QSet<QUuid> written;
    for (auto counted = m_log.crbegin(); counted != m_log.crend() && counted->sequence > sequence; ++counted) {
        if (counted->note.everything)
            return std::nullopt;
        for (const QUuid &id : ids) {
            if (counted->note.ids.contains(id))
                written.insert(id);
        }
    }
    return written;
}

bool ModelCommitLog::untouchedSince(qint64 sequence, std::initializer_list<QUuid> ids,
                                    const ModelSchema *noNewOrChanged) const
{
    // Waits for a commit under way. This lock is enough to read the log, since add() changes it
    // only while its caller holds m_mutex.
    const std::lock_guard lock(m_mutex);
    if (sequence < m_floor)
        return false;
    for (auto counted = m_log.crbegin(); counted != m_log.crend() && counted->sequence > sequence; ++counted) {
        const Note &note = counted->note;
        if (note.everything)
            return false;
        // Matching by type also catches new objects whose ids the caller cannot know.
        if (noNewOrChanged
            && std::find(note.newOrChanged.begin(), note.newOrChanged.end(), noNewOrChanged) != note.newOrChanged.end())
            return false;
        for (const QUuid &id : ids) {
            if (note.ids.contains(id))
                return false;
        }
    }
    return true;
}
