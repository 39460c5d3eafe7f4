#pragma once

// The side of a screen at which a drag dwells and a shelf docks.
enum class ShelfEdge { left, right };
