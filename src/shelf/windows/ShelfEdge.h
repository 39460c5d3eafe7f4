#pragma once

// The side of a screen at which a drag dwells, and at which a shelf is docked.
enum class ShelfEdge { left, right };
