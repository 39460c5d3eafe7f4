#pragma once

// The spacing steps of every window: paddings and the gaps of stacks, in device-independent
// pixels.
namespace Spacing {
inline constexpr int xs = 4;
inline constexpr int s = 8;
inline constexpr int m = 12;
inline constexpr int l = 16;
inline constexpr int xl = 20;
inline constexpr int xxl = 28;
} // namespace Spacing
