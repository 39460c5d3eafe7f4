#include "app/UptimeClock.h"

#include <chrono>

namespace {

class SteadyUptimeClock final : public UptimeClock
{
public:
    double now() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace

UptimeClock &UptimeClock::system()
{
    static SteadyUptimeClock clock;
    return clock;
}
