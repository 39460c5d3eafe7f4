#pragma once

#include <cstddef>

// The process's heap, whichever allocator serves it: jemalloc, glibc's malloc where the build
// leaves jemalloc out, or the sanitizers' own under them.
namespace HeapMemory {

// Gives the system back the free memory the allocator holds, in every arena. A scan of a large
// library frees hundreds of megabytes of short-lived lists and buffers in many small blocks; the
// allocator keeps them for later use unless asked. Takes a few milliseconds on a large heap:
// call it off the GUI thread.
void giveBack();

// The bytes handed out and not freed yet, for measuring what a structure keeps.
size_t inUse();

} // namespace HeapMemory
