#include "platform/core/LargeMemory.h"

#include <cstdint>
#include <sys/mman.h>

void LargeMemory::adviseHugePages(void *start, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(hugePage - 1);
    if (start == nullptr || last <= first)
        return;
    // Refused where huge pages are off or the range is not private memory: nothing to do then.
    (void)madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)start;
    (void)size;
#endif
}
