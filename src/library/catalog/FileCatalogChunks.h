#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

// A sequence of T in chunks of a fixed size: it grows a chunk at a time, and never moves or
// copies the items it holds to make room. The catalogue's tables use it so that a scan adding
// thousands of records never waits while all of them are copied into a larger block.
template <typename T, std::size_t ChunkSize = 4096>
class FileCatalogChunks
{
public:
    static constexpr std::size_t chunkSize = ChunkSize;

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T &operator[](std::size_t i) const { return m_chunks[i / chunkSize][i % chunkSize]; }
    T &operator[](std::size_t i) { return m_chunks[i / chunkSize][i % chunkSize]; }

    void push_back(const T &item)
    {
        if (m_size == m_chunks.size() * chunkSize)
            m_chunks.push_back(std::make_unique<T[]>(chunkSize));
        (*this)[m_size++] = item;
    }

    // Keeps the first `size` items, or adds default ones up to it; chunks no longer used go.
    void resize(std::size_t size)
    {
        while (m_chunks.size() * chunkSize < size)
            m_chunks.push_back(std::make_unique<T[]>(chunkSize));
        for (std::size_t i = size; i < std::min(m_size, m_chunks.size() * chunkSize); ++i)
            (*this)[i] = T();
        m_chunks.resize((size + chunkSize - 1) / chunkSize);
        m_size = size;
    }
    void clear() { resize(0); }

    // The items of chunk `index` lie together: those from index * chunkSize, as many as are there.
    std::size_t chunkCount() const { return m_chunks.size(); }
    T *chunk(std::size_t index) const { return m_chunks[index].get(); }
    std::size_t itemsInChunk(std::size_t index) const
    {
        return std::min(chunkSize, m_size - std::min(m_size, index * chunkSize));
    }

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        const_iterator(const FileCatalogChunks *items, std::size_t at) : m_items(items), m_at(at) { }
        const T &operator*() const { return (*m_items)[m_at]; }
        const T *operator->() const { return &(*m_items)[m_at]; }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_at;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }
        // The place of the item it stands at.
        std::size_t index() const { return m_at; }

    private:
        const FileCatalogChunks *m_items = nullptr;
        std::size_t m_at = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

private:
    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::size_t m_size = 0;
};
