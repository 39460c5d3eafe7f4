#pragma once

#include <cstddef>

// Advice to the system about large blocks of memory that are about to be filled at once.
namespace LargeMemory {

// Asks the system to back the whole 2 MB stretches of [start, start + size) with huge pages
// when they are first written: filling hundreds of megabytes then takes a few hundred page
// faults instead of tens of thousands. Only advice: the memory reads and writes the same
// whether or not it is taken, and blocks smaller than a huge page are left alone.
void adviseHugePages(void *start, std::size_t size);

} // namespace LargeMemory
