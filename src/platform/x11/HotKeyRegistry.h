#pragma once

#include <QtGlobal>

#include <functional>
#include <map>
#include <mutex>

// The table of hot-key closures by registration number. Numbers count up from
// 1 and are never handed out twice; the closure runs outside the lock, so it may register or
// release hot keys itself.
class HotKeyRegistry
{
public:
    using Handler = std::function<void()>;

    // The last number that can be handed out; after it, add() refuses.
    static constexpr quint32 kLastID = 0xFFFFFFFEu;

    explicit HotKeyRegistry(quint32 firstID = 1) : m_nextID(firstID) { }

    // Stores the closure under a new number and returns it; 0 when the numbers are used up.
    quint32 add(Handler handler);
    void remove(quint32 id);
    // Runs the closure stored under `id`; false when there is none.
    bool dispatch(quint32 id);

private:
    std::mutex m_lock;
    std::map<quint32, Handler> m_handlers;
    quint32 m_nextID;
};
