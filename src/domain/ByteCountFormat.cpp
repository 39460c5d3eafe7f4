#include "domain/ByteCountFormat.h"

namespace {

struct Unit
{
    quint64 bytes;   // bytes per unit
    int maxDecimals; // fraction digits shown at most
    const char *name;
};

constexpr Unit kKB{1'000, 0, "KB"};
constexpr Unit kMB{1'000'000, 1, "MB"};
constexpr Unit kGB{1'000'000'000, 2, "GB"};

constexpr quint64 pow10(int exponent)
{
    quint64 value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

// magnitude / divisor rounded to the nearest integer, ties to even, exactly in integers.
quint64 divideRoundingHalfEven(quint64 magnitude, quint64 divisor)
{
    quint64 quotient = magnitude / divisor;
    const quint64 remainder = magnitude % divisor;
    const quint64 half = divisor - remainder; // remainder > divisor / 2  <=>  remainder > half
    if (remainder > half || (remainder == half && (quotient & 1)))
        ++quotient;
    return quotient;
}

QString number(quint64 magnitude, const Unit &unit, const QLocale &locale)
{
    // The count in hundredths (or tenths, or whole units) of the unit, rounded once.
    const quint64 step = unit.bytes / pow10(unit.maxDecimals);
    quint64 scaled = divideRoundingHalfEven(magnitude, step);
    int decimals = unit.maxDecimals;
    while (decimals > 0 && scaled % 10 == 0) {
        scaled /= 10;
        --decimals;
    }
    if (decimals == 0)
        return locale.toString(qulonglong(scaled));
    // scaled < 2^53 here (at most ~9.3e11), so the quotient is within half a unit in the last
    // place of the printed digit and the fixed-point conversion prints it exactly.
    return locale.toString(double(scaled) / double(pow10(decimals)), 'f', decimals);
}

} // namespace

namespace ByteCountFormat {

QString string(qint64 bytes)
{
    return string(bytes, QLocale());
}

QString string(qint64 bytes, const QLocale &locale)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    // The magnitude in unsigned arithmetic, so that INT64_MIN has one.
    const quint64 magnitude = bytes < 0 ? quint64(0) - quint64(bytes) : quint64(bytes);

    QString text;
    if (magnitude < kMB.bytes) {
        // Small counts show as at least 1 KB.
        text = locale.toString(qulonglong(qMax<quint64>(1, divideRoundingHalfEven(magnitude, kKB.bytes))))
            + QLatin1Char(' ') + QLatin1String(kKB.name);
    } else if (magnitude < kGB.bytes) {
        text = number(magnitude, kMB, locale) + QLatin1Char(' ') + QLatin1String(kMB.name);
    } else {
        text = number(magnitude, kGB, locale) + QLatin1Char(' ') + QLatin1String(kGB.name);
    }
    return bytes < 0 ? locale.negativeSign() + text : text;
}

} // namespace ByteCountFormat
