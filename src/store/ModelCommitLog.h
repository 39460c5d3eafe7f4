#pragma once

#include "domain/ModelSchema.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <atomic>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The saves that committed to one store, from every context that writes it, counted in the order
// they committed, with a short log of what the last ones wrote. Shared by the contexts over one
// store, each on its own thread.
//
// Another thread may read the count before it reads the store over a connection of its own:
// every save counted by then is in what it reads, and what was read can later be checked against
// the saves since (untouchedSince()).
class ModelCommitLog
{
public:
    using Counter = std::atomic<qint64>;

    // What one counted save wrote, by id, and the types it inserted or changed objects of.
    struct Note
    {
        QSet<QUuid> ids;
        std::vector<const ModelSchema *> newOrChanged;
        // A save that failed part way: what it wrote is not known.
        bool everything = false;
    };

    // The saves the log keeps: a batch's lookup is read at most a few saves before its use (a
    // lookup older than the log is not used). Few, since each note names every object a scan's
    // batch wrote.
    static constexpr size_t kLength = 8;

    std::shared_ptr<const Counter> counter() const { return m_counter; }

    // Held by a context from just before its commit until its note is added, so that a context on
    // another thread that starts writing once the commit is over finds the note in the log.
    std::unique_lock<std::mutex> hold() { return std::unique_lock(m_mutex); }
    // Counts the save and notes what it wrote; `held` is hold()'s lock. Returns its count.
    qint64 add(Note note, const std::unique_lock<std::mutex> &held);

    // True when no save counted after `sequence` (a reading of the counter) wrote any of `ids`
    // (inserted, changed, stamped or deleted them) nor inserted or changed any object of
    // `noNewOrChanged`; false as well when the log no longer reaches back that far.
    bool untouchedSince(qint64 sequence, std::initializer_list<QUuid> ids,
                        const ModelSchema *noNewOrChanged = nullptr) const;

    // Those of `ids` that a save counted after `sequence` wrote; none when the log no longer
    // reaches back that far (every id may have been written). A save being committed meanwhile is
    // not waited for (its commit may take a while on a busy disk): it counts as one that begins
    // after the call.
    std::optional<QSet<QUuid>> writtenSince(qint64 sequence, const QList<QUuid> &ids) const;

    // Writes of another connection that the main context has yet to take in (see
    // ModelContext::adoptWritten()): while any is under way, what the main context and those who
    // follow it hold may lag behind the store. A write that was committed and never taken in
    // stays counted.
    void expectWrite() { m_writesToTakeIn.fetch_add(1, std::memory_order_acq_rel); }
    void writeTakenIn() { m_writesToTakeIn.fetch_sub(1, std::memory_order_acq_rel); }
    bool writesToTakeIn() const { return m_writesToTakeIn.load(std::memory_order_acquire) > 0; }

private:
    struct Counted
    {
        qint64 sequence = 0;
        Note note;
    };

    mutable std::mutex m_mutex; // held through each commit and its note
    // Guards the log itself, taken briefly: by add() under m_mutex, and by a reader that need
    // not wait for a commit under way.
    mutable std::mutex m_logMutex;
    std::shared_ptr<Counter> m_counter = std::make_shared<Counter>(0);
    std::deque<Counted> m_log;
    // Saves up to this one are no longer in the log.
    qint64 m_floor = 0;
    std::atomic<int> m_writesToTakeIn{0};
};
