#pragma once

#include <QtGlobal>

#include <algorithm>

// The number of files a portion of a store job handles: it starts small, then takes as many
// files as the last portion's time per file lets into the target, so that each portion stays
// near it however fast the store is. It grows at most twofold at a time: a portion that ran fast
// by chance never makes the next one run long.
class PortionSize
{
public:
    static constexpr qsizetype first = 256;
    static constexpr qsizetype least = 32;
    static constexpr qsizetype most = 2048;
    static constexpr double targetMs = 8;

    qsizetype next() const { return m_size; }
    void took(qsizetype files, qint64 nanoseconds)
    {
        if (files <= 0)
            return;
        const double ms = double(nanoseconds) / 1e6;
        const double fitting = ms > 0 ? double(files) * targetMs / ms : double(most);
        const qsizetype grown = std::min(most, 2 * m_size);
        m_size = std::clamp(qsizetype(std::min(fitting, double(grown))), least, grown);
    }

private:
    qsizetype m_size = first;
};
