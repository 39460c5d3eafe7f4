#include "platform/core/HeapMemory.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#elif defined(KAVVO_WITH_JEMALLOC)
#include <jemalloc/jemalloc.h>
#include <cstdint>
#else
#include <malloc.h>
#endif

#if defined(KAVVO_WITH_JEMALLOC) && !defined(__SANITIZE_ADDRESS__)
// jemalloc's settings, read at the first allocation. A thread of its own gives the pages of freed
// blocks back as they age; without it that happens during later allocations, which then took up
// to twice as long on the GUI thread (painting the clipboard panel as copies arrived).
const char *malloc_conf = "background_thread:true";
#endif

#define KAVVO_STRINGIFY_(x) #x
#define KAVVO_STRINGIFY(x) KAVVO_STRINGIFY_(x)

void HeapMemory::giveBack()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator keeps freed blocks in quarantine on purpose.
#elif defined(KAVVO_WITH_JEMALLOC)
    mallctl("arena." KAVVO_STRINGIFY(MALLCTL_ARENAS_ALL) ".purge", nullptr, nullptr, nullptr, 0);
#else
    malloc_trim(0);
#endif
}

size_t HeapMemory::inUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(KAVVO_WITH_JEMALLOC)
    // The statistics are read as of the last epoch: move it on first.
    uint64_t epoch = 1;
    size_t size = sizeof(epoch);
    mallctl("epoch", &epoch, &size, &epoch, size);
    size_t allocated = 0;
    size = sizeof(allocated);
    if (mallctl("stats.allocated", &allocated, &size, nullptr, 0) != 0)
        return 0;
    return allocated;
#else
    const struct mallinfo2 info = mallinfo2();
    // Small blocks and the large ones mapped on their own.
    return info.uordblks + info.hblkhd;
#endif
}
