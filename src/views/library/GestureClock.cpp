/*
 * Supplies monotonic seconds and one restartable single-shot timer.
 */
#include "views/library/GestureClock.h"

#include "platform/core/MonotonicClock.h"

#include <QTimer>

#include <chrono>

namespace {

class SystemGestureClock final : public GestureClock
{
public:
    SystemGestureClock() { m_timer.setSingleShot(true); }

    double now() const override { return MonotonicClock::secondsBetween(s_start, MonotonicClock::now()); }

    void startTimer(double seconds, std::function<void()> timeout) override
    {
        m_timer.stop();
        // The previous callback has to be disconnected, or it would run along with the new one.
        m_timer.disconnect();
        QObject::connect(&m_timer, &QTimer::timeout, std::move(timeout));
        // The timer counts whole milliseconds, so 0.35 seconds becomes 350.
        m_timer.start(std::chrono::milliseconds(qRound64(seconds * 1000)));
    }

    void stopTimer() override { m_timer.stop(); }

private:
    // Shared by all instances, so their readings can be compared.
    static inline const MonotonicClock::time_point s_start = MonotonicClock::now();
    QTimer m_timer;
};

} // namespace

std::unique_ptr<GestureClock> GestureClock::system()
{
    return std::make_unique<SystemGestureClock>();
}
