#pragma once

// The corner radii of every window, in device-independent pixels.
namespace Radius {
inline constexpr int small = 6;
inline constexpr int medium = 8;
inline constexpr int large = 12;
} // namespace Radius
