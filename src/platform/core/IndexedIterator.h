#pragma once

#include <cstddef>
#include <iterator>

// A forward iterator over a container that is read by place: it holds the container and a
// place, and reads the item there through the container's operator[]. For containers that keep
// their items in blocks, where a pointer would not step from one block to the next.
template <typename Container, typename T, typename Index>
class IndexedIterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T *;
    using reference = const T &;

    IndexedIterator() = default;
    IndexedIterator(const Container *items, Index at) : m_items(items), m_at(at) { }

    reference operator*() const { return (*m_items)[m_at]; }
    pointer operator->() const { return &(*m_items)[m_at]; }
    IndexedIterator &operator++()
    {
        ++m_at;
        return *this;
    }
    IndexedIterator operator++(int)
    {
        IndexedIterator before = *this;
        ++m_at;
        return before;
    }
    bool operator==(const IndexedIterator &other) const { return m_at == other.m_at; }
    // The place of the item it stands at.
    Index index() const { return m_at; }

private:
    const Container *m_items = nullptr;
    Index m_at = 0;
};
