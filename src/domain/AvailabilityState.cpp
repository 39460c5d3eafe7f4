#include "domain/AvailabilityState.h"

namespace {
constexpr std::pair<AvailabilityState, const char *> kNames[] = {
    {AvailabilityState::available, "available"},
    {AvailabilityState::unavailable, "unavailable"},
    {AvailabilityState::missing, "missing"},
    {AvailabilityState::cloudOnly, "cloudOnly"},
};
}

QString caseName(AvailabilityState state)
{
    return QString::fromLatin1(kNames[static_cast<int>(state)].second);
}

std::optional<AvailabilityState> availabilityStateFromCaseName(const QString &name)
{
    for (const auto &[state, caseName] : kNames) {
        if (name == QLatin1String(caseName))
            return state;
    }
    return std::nullopt;
}

namespace AvailabilityStates {
AvailabilityState resolve(std::optional<bool> isUbiquitous, std::optional<DownloadingStatus> downloadingStatus)
{
    if (!isUbiquitous.value_or(false) || !downloadingStatus)
        return AvailabilityState::available;
    return *downloadingStatus == DownloadingStatus::notDownloaded ? AvailabilityState::cloudOnly
                                                                   : AvailabilityState::available;
}
} // namespace AvailabilityStates
