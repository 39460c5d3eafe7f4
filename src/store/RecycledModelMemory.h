#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

// Memory for objects that a store makes by the thousand and lets go of by the thousand, such as
// the records of one result list after another: while a Scope is open on a thread, the blocks of
// one size that are given back on that thread are kept and handed out again for the next objects
// made there, instead of going back to the heap and being asked for again at once. Whatever is
// kept when the scope closes goes back to the heap, so nothing stays held between scopes. Blocks
// given back on another thread, or while no scope is open, go back to the heap at once.
class RecycledModelMemory
{
public:
    // Keeps blocks given back on this thread until it is destroyed; scopes may nest.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
    };

    // An allocator over this memory, for std::allocate_shared(): it holds no state, so objects
    // made with it are no larger than with std::make_shared().
    template <typename T>
    class Allocator
    {
    public:
        using value_type = T;
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned objects are not recycled");

        Allocator() = default;
        template <typename U>
        Allocator(const Allocator<U> &)
        { }

        T *allocate(std::size_t count) { return static_cast<T *>(take(count * sizeof(T))); }
        void deallocate(T *block, std::size_t count) { give(block, count * sizeof(T)); }

        template <typename U>
        bool operator==(const Allocator<U> &) const
        {
            return true;
        }
    };

    // An object made in this memory whose block is given back as soon as its last owner lets go
    // of it, however long weak references to it last: the owners are counted apart from it
    // (unlike std::allocate_shared(), whose single block stays until the last weak reference goes).
    template <typename T, typename... Args>
    static std::shared_ptr<T> makeShared(Args &&...args)
    {
        void *block = take(sizeof(T));
        T *object = nullptr;
        try {
            object = new (block) T(std::forward<Args>(args)...);
        } catch (...) {
            give(block, sizeof(T));
            throw;
        }
        return std::shared_ptr<T>(object, [](T *made) {
            made->~T();
            give(made, sizeof(T));
        });
    }

    // A block of `bytes`: one kept on this thread when there is one of that size, else a new one.
    static void *take(std::size_t bytes);
    // Gives back a block that take() handed out with the same size.
    static void give(void *block, std::size_t bytes);
    // The number of blocks kept on this thread.
    static std::size_t kept();
};
