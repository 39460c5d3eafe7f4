#pragma once

#include <QChar>
#include <QStringView>
#include <QtGlobal>

// A text that only grows at its end, in memory mapped for it alone: when it outgrows its block,
// the system moves the block's pages to a larger range instead of copying them, and the new
// pages are made only as they are written. The names of a large library are tens of megabytes;
// an allocator that moves such a block by copying it (and zeroing the new one first) would hold
// the thread that adds a name for tens of milliseconds.
class GrowingText
{
public:
    GrowingText() = default;
    ~GrowingText();
    GrowingText(GrowingText &&other) noexcept;
    GrowingText &operator=(GrowingText &&other) noexcept;
    GrowingText(const GrowingText &) = delete;
    GrowingText &operator=(const GrowingText &) = delete;

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    qsizetype capacity() const { return m_capacity; }
    // Never null, even with nothing held.
    const char16_t *data() const { return m_data ? m_data : &kNothing; }
    // Null until something is reserved.
    char16_t *data() { return m_data; }
    QStringView view() const { return QStringView(data(), m_size); }

    // Room for `chars` characters in all. Throws std::bad_alloc when the system has no memory.
    void reserve(qsizetype chars);
    // Keeps the first `chars` characters, or adds as many unset ones as needed to reach it.
    void resize(qsizetype chars);
    // `text` must not lie in this text, whose block may move.
    void append(QStringView text);
    void append(QChar c) { append(QStringView(&c, 1)); }

private:
    static constexpr char16_t kNothing = u'\0';

    char16_t *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};
