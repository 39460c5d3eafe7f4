#pragma once

// The details column of the library window.
namespace DetailsPane {
// Its ideal width, and how far the window grows to the right when it opens.
inline constexpr int width = 300;
} // namespace DetailsPane
