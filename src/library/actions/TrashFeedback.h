#pragma once

#include <chrono>

#include "platform/desktop/SoundSink.h"

// Timing and sound of the feedback after a move to the Trash.
namespace TrashFeedback {
// The length of the drop animation of trashed files.
inline constexpr std::chrono::milliseconds dropDuration{320};
// How long the trash notice stays.
inline constexpr std::chrono::milliseconds toastDuration{6000};
// The sound theme's event played when files go to the Trash.
inline constexpr const char *soundEventId = "trash-empty";

// Plays the Trash sound and returns at once; does nothing when the desktop's event sounds are
// off. Never fails.
void playSound(SoundSink &sink);
} // namespace TrashFeedback
