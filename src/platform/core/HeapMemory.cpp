#include "platform/core/HeapMemory.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's own count (its allocator interface, which g++ ships no header for).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <malloc.h>

void HeapMemory::giveBack()
{
    malloc_trim(0);
}

size_t HeapMemory::inUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // Small blocks and the large ones mapped on their own.
    return info.uordblks + info.hblkhd;
#endif
}
