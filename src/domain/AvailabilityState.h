#pragma once

#include <QString>
#include <optional>

// Whether a file record's file can be used.
enum class AvailabilityState { available, unavailable, missing, cloudOnly };

QString caseName(AvailabilityState state);
std::optional<AvailabilityState> availabilityStateFromCaseName(const QString &name);

namespace AvailabilityStates {
// The downloading status of a cloud-drive item.
enum class DownloadingStatus { notDownloaded, downloaded, current };

// available unless the file is a cloud item that is not downloaded.
AvailabilityState resolve(std::optional<bool> isUbiquitous, std::optional<DownloadingStatus> downloadingStatus);
} // namespace AvailabilityStates
