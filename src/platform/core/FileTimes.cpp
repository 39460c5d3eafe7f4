#include "platform/core/FileTimes.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kLimitSeconds = 1e14;
constexpr qint64 kNanosPerSecond = 1'000'000'000;
constexpr qint64 kNanosPerMilli = 1'000'000;

// Floor division and modulo for a possibly negative nanosecond field.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

namespace FileTimes {

double toReferenceSeconds(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    const qint64 msecs = dateTime.toMSecsSinceEpoch();
    // Subtracting in integers first gives the correctly rounded quotient; the plain formula
    // is the fallback at the very ends of the range, where the subtraction would overflow.
    qint64 sinceReference = 0;
    if (!qSubOverflow(msecs, kReferenceOffsetSeconds * 1000, &sinceReference))
        return double(sinceReference) / 1000.0;
    return double(msecs) / 1000.0 - double(kReferenceOffsetSeconds);
}

std::optional<QDateTime> fromReferenceSeconds(double seconds)
{
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLimitSeconds)
        return std::nullopt;
    // |seconds| <= 1e14, so the milliseconds fit easily in 64 bits.
    const qint64 msecs = qint64(std::round(seconds * 1000.0)) + kReferenceOffsetSeconds * 1000;
    QDateTime result = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    if (!result.isValid())
        return std::nullopt;
    return result;
}

double referenceSecondsFromTimespec(qint64 sec, qint64 nsec)
{
    // Carry whole seconds out of the nanosecond field so that it is in [0, 1e9).
    const qint64 carry = floorDiv(nsec, kNanosPerSecond);
    const qint64 nanos = nsec - carry * kNanosPerSecond;
    qint64 seconds = 0;
    if (qAddOverflow(sec, carry, &seconds) || qSubOverflow(seconds, kReferenceOffsetSeconds, &seconds))
        return double(sec) + double(carry) - double(kReferenceOffsetSeconds) + double(nanos) / 1e9;
    return double(seconds) + double(nanos) / 1e9;
}

QDateTime fromTimespec(qint64 sec, qint64 nsec)
{
    const qint64 milliCarry = floorDiv(nsec, kNanosPerMilli); // whole ms, rounded towards the past
    qint64 msecs = 0;
    if (qMulOverflow(sec, qint64(1000), &msecs) || qAddOverflow(msecs, milliCarry, &msecs))
        return {};
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

} // namespace FileTimes
