#pragma once

#include "support/Fifo.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Watchdogs for tests of code that must never wait on a FIFO. The work gets a few seconds;
// when it is still going then, a thread of the watchdog's own keeps letting go of the FIFO's
// readers until the work ends, and the answer is false. So such a test fails instead of
// hanging, even when the work blocks the thread that runs it.
namespace Promptly {

constexpr std::chrono::milliseconds kLimit{5000};
constexpr int kGiveUpMs = 60000;

class Watchdog
{
public:
    explicit Watchdog(Fifo &fifo)
        : m_thread([this, &fifo] {
              std::unique_lock lock(m_mutex);
              if (m_stopped.wait_for(lock, kLimit, [this] { return m_done; }))
                  return;
              m_fired = true;
              while (!m_done) {
                  lock.unlock();
                  fifo.release(50);
                  lock.lock();
              }
          })
    { }
    ~Watchdog() { stop(); }

    // Ends the watch; true when the work was done before the limit.
    bool stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_stopped.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return !m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_done = false;
    std::atomic_bool m_fired = false;
    std::thread m_thread;
};

// Runs the call on this thread; true when it returned within the limit.
template <typename Call>
bool returns(Fifo &fifo, Call call)
{
    Watchdog watchdog(fifo);
    call();
    return watchdog.stop();
}

// Runs the coroutine `work()` (a QCoro::Task<> that never throws) on this thread's event loop;
// true when it ended within the limit.
template <typename Work>
bool finishes(Fifo &fifo, Work work)
{
    Watchdog watchdog(fifo);
    auto done = std::make_shared<bool>(false);
    auto run = [](Work inner, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await inner();
        *flag = true;
    };
    QCoro::Task<> running = run(std::move(work), done);
    const bool ended = QTest::qWaitFor([&] { return *done; }, kGiveUpMs);
    return watchdog.stop() && ended;
}

} // namespace Promptly
