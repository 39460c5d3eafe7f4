#pragma once

#include <chrono>

// Timing of the feedback after a move to the Trash.
namespace TrashFeedback {
// The length of the drop animation of trashed files.
inline constexpr std::chrono::milliseconds dropDuration{320};
// How long the trash notice stays.
inline constexpr std::chrono::milliseconds toastDuration{6000};
} // namespace TrashFeedback
