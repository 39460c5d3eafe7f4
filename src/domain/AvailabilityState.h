#pragma once

#include "domain/CaseTable.h"

#include <QString>
#include <optional>

// Whether a file record's file can be used.
enum class AvailabilityState { available, unavailable, missing, cloudOnly };

template <>
struct CaseTraits<AvailabilityState>
{
    static constexpr CaseTable<AvailabilityState, 4> table{{{
        {AvailabilityState::available, "available"},
        {AvailabilityState::unavailable, "unavailable"},
        {AvailabilityState::missing, "missing"},
        {AvailabilityState::cloudOnly, "cloudOnly"},
    }}};
};

namespace AvailabilityStates {
// The downloading status of a cloud-drive item.
enum class DownloadingStatus { notDownloaded, downloaded, current };

// available unless the file is a cloud item that is not downloaded.
AvailabilityState resolve(std::optional<bool> isUbiquitous, std::optional<DownloadingStatus> downloadingStatus);
} // namespace AvailabilityStates
