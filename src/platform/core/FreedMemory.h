#pragma once

// Memory the process freed but the allocator still holds. A scan of a large library frees
// hundreds of megabytes of short-lived lists and buffers in many small blocks; the allocator
// keeps them for later use unless asked to give them back.
namespace FreedMemory {

// Gives the system back the free memory the allocator holds, in every arena. Takes a few
// milliseconds on a large heap: call it off the GUI thread.
void giveBack();

} // namespace FreedMemory
