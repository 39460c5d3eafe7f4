#pragma once

#include <chrono>

// Selection mode: the checkbox way of picking several files, entered by a long press on a file.
namespace SelectionMode {
// How long a press must be held, without moving, to enter selection mode.
inline constexpr std::chrono::milliseconds holdDuration{400};
} // namespace SelectionMode
