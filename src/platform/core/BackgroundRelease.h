#pragma once

#include <QThreadPool>

#include <type_traits>
#include <utility>

// Lets go of a value on a pool thread instead of the calling one. For large structures whose
// destruction would hold up the GUI thread, such as a replaced list of ten thousand records
// that are freed one by one. What the value holds must be safe to let go of on another thread:
// data that is implicitly shared or counted atomically, and objects that no other thread uses
// once the last hold on them goes.
class BackgroundRelease
{
public:
    template <typename T>
    static void release(T &&value)
    {
        static_assert(!std::is_lvalue_reference_v<T>, "hand the value over with std::move");
        QThreadPool::globalInstance()->start([held = std::move(value)]() mutable {
            // Destroyed here, on the pool's thread, whatever becomes of the job afterwards.
            [[maybe_unused]] const T gone = std::move(held);
        });
    }
};
