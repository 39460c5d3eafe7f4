#include "domain/AvailabilityState.h"

#include "domain/CaseTable.h"

namespace {
constexpr CaseTable<AvailabilityState, 4> kNames({{
    {AvailabilityState::available, "available"},
    {AvailabilityState::unavailable, "unavailable"},
    {AvailabilityState::missing, "missing"},
    {AvailabilityState::cloudOnly, "cloudOnly"},
}});
} // namespace

QString caseName(AvailabilityState state)
{
    return kNames.name(state);
}

std::optional<AvailabilityState> availabilityStateFromCaseName(const QString &name)
{
    return kNames.fromName(name);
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
