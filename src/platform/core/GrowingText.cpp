/*
 * Keeps UTF-16 text in a private anonymous mapping that grows by remapping, so a pointer into it
 * holds only until the next growth. Appending goes through resize(), which calls reserve() when
 * the block is too small, and the size never exceeds the capacity. Moving hands the mapping over
 * and leaves the source empty.
 */
#include "platform/core/GrowingText.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

size_t bytesFor(qsizetype chars)
{
    static const auto page = size_t(sysconf(_SC_PAGESIZE));
    const size_t bytes = size_t(chars) * sizeof(char16_t);
    // Rounds up to whole pages: with 4096-byte pages, 3000 characters are 6000 bytes and take
    // 8192.
    return (bytes + page - 1) / page * page;
}

} // namespace

GrowingText::~GrowingText()
{
    if (m_data)
        munmap(m_data, bytesFor(m_capacity));
}

GrowingText::GrowingText(GrowingText &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{ }

GrowingText &GrowingText::operator=(GrowingText &&other) noexcept
{
    if (this != &other) {
        // Takes over the old block and unmaps it when this scope ends.
        GrowingText gone(std::move(*this));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void GrowingText::reserve(qsizetype chars)
{
    if (chars <= m_capacity)
        return;
    const size_t bytes = bytesFor(chars);
    void *block = m_data ? mremap(m_data, bytesFor(m_capacity), bytes, MREMAP_MAYMOVE)
                         : mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A failed call leaves the old block mapped and the fields unchanged.
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<char16_t *>(block);
    // Counts the whole rounded block, so bytesFor(m_capacity) gives the exact mapped length again
    // for mremap and munmap.
    m_capacity = qsizetype(bytes / sizeof(char16_t));
}

void GrowingText::resize(qsizetype chars)
{
    if (chars > m_capacity) {
        // Half as much again, as a growing list does, so that adding costs the same per character.
        reserve(std::max(chars, m_capacity + m_capacity / 2));
    }
    m_size = std::max<qsizetype>(chars, 0);
}

void GrowingText::append(QStringView text)
{
    if (text.isEmpty())
        return;
    const qsizetype at = m_size;
    resize(m_size + text.size());
    std::memcpy(m_data + at, text.utf16(), size_t(text.size()) * sizeof(char16_t));
}
