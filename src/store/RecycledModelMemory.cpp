/*
 * Keeps freed blocks in a per-thread list while a scope is open there; take() and give() work on
 * that list, which holds one block size at a time.
 */
#include "store/RecycledModelMemory.h"

#include <vector>

namespace {

struct Pool
{
    int scopes = 0;
    std::size_t bytes = 0; // of the kept blocks; 0 while none was kept in this scope
    std::vector<void *> blocks;
};

thread_local Pool pool;

} // namespace

RecycledModelMemory::Scope::Scope()
{
    ++pool.scopes;
}

RecycledModelMemory::Scope::~Scope()
{
    // Nested scopes share the pool, so only the outermost one, which brings the count to 0, frees
    // the blocks.
    if (--pool.scopes > 0)
        return;
    for (void *block : pool.blocks)
        ::operator delete(block, pool.bytes);
    // The list itself is not kept either.
    pool.blocks = {};
    pool.bytes = 0;
}

void *RecycledModelMemory::take(std::size_t bytes)
{
    if (bytes == pool.bytes && !pool.blocks.empty()) {
        void *block = pool.blocks.back();
        pool.blocks.pop_back();
        return block;
    }
    return ::operator new(bytes);
}

void RecycledModelMemory::give(void *block, std::size_t bytes)
{
    // An empty pool adopts the next size given: once its last 64-byte block is taken, it can keep
    // a 96-byte one.
    if (pool.scopes > 0 && (pool.blocks.empty() || bytes == pool.bytes)) {
        try {
            pool.blocks.push_back(block);
            pool.bytes = bytes;
            return;
        } catch (const std::bad_alloc &) {
            // Not kept, then.
        }
    }
    ::operator delete(block, bytes);
}

std::size_t RecycledModelMemory::kept()
{
    return pool.blocks.size();
}
