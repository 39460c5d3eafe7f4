/*
 * Yields cloudOnly just for a ubiquitous file whose status is notDownloaded; an unset flag or
 * status counts as available, and no other state is returned.
 */
#include "domain/AvailabilityState.h"

namespace AvailabilityStates {
AvailabilityState resolve(std::optional<bool> isUbiquitous, std::optional<DownloadingStatus> downloadingStatus)
{
    if (!isUbiquitous.value_or(false) || !downloadingStatus)
        return AvailabilityState::available;
    return *downloadingStatus == DownloadingStatus::notDownloaded ? AvailabilityState::cloudOnly
                                                                  : AvailabilityState::available;
}
} // namespace AvailabilityStates
