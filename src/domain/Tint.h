#pragma once

// The standard colours that enumerations name for their symbols; the views turn them into
// the system colour table's light or dark value (or the palette's accent).
enum class Tint { accent, secondary, gray, blue, purple, pink, red, orange, yellow, green, teal, brown };
