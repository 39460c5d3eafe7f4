#include "domain/TimeOrderedUuid.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <mutex>

namespace TimeOrderedUuid {

QUuid make(qint64 msecsSinceEpoch, quint16 sequence, quint64 random)
{
    const auto time = quint64(msecsSinceEpoch) & 0xFFFF'FFFF'FFFFULL;
    const auto l = quint32(time >> 16);
    const auto w1 = quint16(time & 0xFFFF);
    const auto w2 = quint16(0x7000 | (sequence & 0x0FFF));
    const quint64 tail = (random & 0x3FFF'FFFF'FFFF'FFFFULL) | 0x8000'0000'0000'0000ULL; // variant 10
    return QUuid(l, w1, w2, uchar(tail >> 56), uchar(tail >> 48), uchar(tail >> 40), uchar(tail >> 32),
                 uchar(tail >> 24), uchar(tail >> 16), uchar(tail >> 8), uchar(tail));
}

QUuid create()
{
    // Within one millisecond the counter orders the ids; when it runs out (4,096 ids in a
    // millisecond) or the clock steps back, the time stamp moves on past the last one used.
    static std::mutex mutex;
    static qint64 lastTime = 0;
    static quint16 sequence = 0;
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    quint16 counter = 0;
    {
        const std::lock_guard lock(mutex);
        if (now <= lastTime) {
            if (sequence < 0x0FFF) {
                now = lastTime;
                counter = ++sequence;
            } else {
                now = lastTime + 1;
                sequence = 0;
            }
        } else {
            sequence = 0;
        }
        lastTime = now;
        counter = sequence;
    }
    return make(now, counter, QRandomGenerator::global()->generate64());
}

} // namespace TimeOrderedUuid
