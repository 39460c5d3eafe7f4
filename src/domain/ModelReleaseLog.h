#pragma once

#include <QUuid>

#include <atomic>
#include <mutex>
#include <vector>

// The ids of stored objects that were destroyed, noted by the objects themselves on whatever
// thread lets go of them last, so that their store can drop its entries for them without
// looking at every entry it keeps.
class ModelReleaseLog
{
public:
    void note(const QUuid &id)
    {
        const std::lock_guard lock(m_mutex);
        m_ids.push_back(id);
        m_size.store(m_ids.size(), std::memory_order_relaxed);
    }

    // How many ids wait to be taken; read without locking, so it may lag a note just made.
    size_t size() const { return m_size.load(std::memory_order_relaxed); }

    std::vector<QUuid> take()
    {
        const std::lock_guard lock(m_mutex);
        m_size.store(0, std::memory_order_relaxed);
        return std::exchange(m_ids, {});
    }

private:
    std::mutex m_mutex;
    std::vector<QUuid> m_ids;
    std::atomic<size_t> m_size = 0;
};
