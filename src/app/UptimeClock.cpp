/*
 * Supplies the default UptimeClock, which turns MonotonicClock's time since its epoch into
 * seconds, with the fraction kept.
 */
#include "app/UptimeClock.h"

#include "platform/core/MonotonicClock.h"

namespace {

class SystemUptimeClock final : public UptimeClock
{
public:
    double now() const override
    {
        return std::chrono::duration<double>(MonotonicClock::now().time_since_epoch()).count();
    }
};

} // namespace

UptimeClock &UptimeClock::system()
{
    // Made on the first call and shared by all callers.
    static SystemUptimeClock clock;
    return clock;
}
