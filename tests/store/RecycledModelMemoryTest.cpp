// Memory of objects made and let go of by the thousand, kept for reuse within a scope only.

#include "store/RecycledModelMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

struct Item
{
    explicit Item(int value) : value(value) { }
    int value;
    char payload[200] = {};
};

std::shared_ptr<Item> make(int value)
{
    return std::allocate_shared<Item>(RecycledModelMemory::Allocator<Item>(), value);
}

} // namespace

// Within a scope a block given back is handed out again for the next object of its size, also in
// nested scopes; another size, another thread, or no open scope leaves it to the heap, and
// closing the scope gives back what was kept.
TEST(RecycledModelMemoryTest, BlocksAreReusedOnlyWithinAScopeOnItsThread)
{
    {
        auto outside = make(1);
        outside.reset();
        EXPECT_EQ(RecycledModelMemory::kept(), 0u) << "no scope: straight back to the heap";
    }
    {
        const RecycledModelMemory::Scope scope;
        auto first = make(1);
        const void *place = first.get();
        first.reset();
        EXPECT_EQ(RecycledModelMemory::kept(), 1u);
        auto second = make(2);
        EXPECT_EQ(second.get(), place) << "the block given back is taken again";
        EXPECT_EQ(second->value, 2);
        EXPECT_EQ(RecycledModelMemory::kept(), 0u);

        // A block of another size is not kept beside them.
        auto other = std::allocate_shared<int>(RecycledModelMemory::Allocator<int>(), 5);
        second.reset();
        other.reset();
        EXPECT_EQ(RecycledModelMemory::kept(), 1u);

        // An object let go of on another thread goes back to the heap there.
        auto elsewhere = make(3);
        EXPECT_EQ(RecycledModelMemory::kept(), 0u);
        std::thread([held = std::move(elsewhere)]() mutable { held.reset(); }).join();
        EXPECT_EQ(RecycledModelMemory::kept(), 0u);

        {
            const RecycledModelMemory::Scope nested;
            make(4).reset();
        }
        EXPECT_EQ(RecycledModelMemory::kept(), 1u) << "an inner scope leaves the outer one's blocks";
    }
    EXPECT_EQ(RecycledModelMemory::kept(), 0u) << "the last scope gives back what was kept";

    // An object made within a scope and let go of after it is freed normally.
    std::shared_ptr<Item> later;
    {
        const RecycledModelMemory::Scope scope;
        later = make(6);
    }
    later.reset();
    EXPECT_EQ(RecycledModelMemory::kept(), 0u);
}
