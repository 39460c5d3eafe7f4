/*
 * Numbers the hot-key closures and guards their table with a mutex that is let go before a closure
 * runs.
 */
#include "platform/x11/HotKeyRegistry.h"

quint32 HotKeyRegistry::add(Handler handler)
{
    const std::lock_guard guard(m_lock);
    // After kLastID the counter rests at 0xFFFFFFFF, so it never wraps round to 0, the failure
    // value.
    if (m_nextID == 0 || m_nextID > kLastID)
        return 0;
    const quint32 id = m_nextID++;
    m_handlers.emplace(id, std::move(handler));
    return id;
}

void HotKeyRegistry::remove(quint32 id)
{
    Handler released;
    {
        const std::lock_guard guard(m_lock);
        const auto found = m_handlers.find(id);
        if (found == m_handlers.end())
            return;
        released = std::move(found->second);
        m_handlers.erase(found);
    }
    // `released` goes here, unlocked: what its captures own may release hot keys in turn.
}

bool HotKeyRegistry::dispatch(quint32 id)
{
    Handler handler;
    {
        const std::lock_guard guard(m_lock);
        const auto found = m_handlers.find(id);
        if (found == m_handlers.end())
            return false;
        // Copied so that a closure removing its own number stays alive until it returns.
        handler = found->second;
    }
    if (handler)
        handler();
    return true;
}
