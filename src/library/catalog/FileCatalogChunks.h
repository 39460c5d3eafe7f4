#pragma once

#include "platform/core/IndexedIterator.h"
#include "platform/core/LargeMemory.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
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
            grow(1);
        (*this)[m_size++] = item;
    }

    // Keeps the first `size` items, or adds default ones up to it; chunks no longer used go.
    // The chunks one call adds are made as one block, which the system may back with huge
    // pages: filling a million items then costs a few hundred page faults.
    void resize(std::size_t size)
    {
        const std::size_t chunks = (size + chunkSize - 1) / chunkSize;
        if (m_chunks.size() < chunks)
            grow(chunks - m_chunks.size());
        // Items past the size are kept default, ready for a later push_back() or resize().
        for (std::size_t i = size; i < m_size; ++i)
            (*this)[i] = T();
        while (!m_blocks.empty() && m_blocks.back().firstChunk >= chunks) {
            m_chunks.resize(m_blocks.back().firstChunk);
            m_blocks.pop_back();
        }
        if (m_chunks.size() > chunks) {
            // The last block is used in part: what it holds moves to a block of its own size.
            const Block old = std::move(m_blocks.back());
            m_blocks.pop_back();
            m_chunks.resize(old.firstChunk);
            grow(chunks - old.firstChunk);
            std::copy_n(old.items.get(), size - old.firstChunk * chunkSize, m_chunks[old.firstChunk]);
        }
        m_size = size;
    }
    void clear() { resize(0); }

    // The items of chunk `index` lie together: those from index * chunkSize, as many as are there.
    std::size_t chunkCount() const { return (m_size + chunkSize - 1) / chunkSize; }
    T *chunk(std::size_t index) const { return m_chunks[index]; }
    std::size_t itemsInChunk(std::size_t index) const
    {
        return std::min(chunkSize, m_size - std::min(m_size, index * chunkSize));
    }

    using const_iterator = IndexedIterator<FileCatalogChunks, T, std::size_t>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

private:
    static_assert(std::is_trivially_destructible_v<T>, "blocks are freed without destroying their items");

    struct FreeBlock
    {
        void operator()(T *items) const { ::operator delete(items, std::align_val_t(alignof(T))); }
    };
    struct Block
    {
        std::unique_ptr<T, FreeBlock> items;
        std::size_t firstChunk = 0;
    };

    // Adds `chunks` chunks of default items, made as one block.
    void grow(std::size_t chunks)
    {
        const std::size_t count = chunks * chunkSize;
        T *items = static_cast<T *>(::operator new(count * sizeof(T), std::align_val_t(alignof(T))));
        LargeMemory::adviseHugePages(items, count * sizeof(T));
        std::uninitialized_value_construct_n(items, count);
        m_blocks.push_back({std::unique_ptr<T, FreeBlock>(items), m_chunks.size()});
        for (std::size_t c = 0; c < chunks; ++c)
            m_chunks.push_back(items + c * chunkSize);
    }

    std::vector<T *> m_chunks; // every chunk of every block, used or not
    std::vector<Block> m_blocks;
    std::size_t m_size = 0;
};
