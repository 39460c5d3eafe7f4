#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <optional>

// Conversions between the dates Kavvo persists (a double of seconds since
// 2001-01-01T00:00:00Z, kept with its sub-millisecond part), in-memory dates (QDateTime in UTC,
// millisecond resolution) and file-system times (seconds and nanoseconds since 1970).
namespace FileTimes {

// Seconds between 1970-01-01Z and 2001-01-01Z.
inline constexpr qint64 kReferenceOffsetSeconds = 978307200;

// msecs since 1970 / 1000 − 978307200. An invalid date gives NaN.
double toReferenceSeconds(const QDateTime &dateTime);

// The UTC date of a persisted value, rounded to the millisecond; nullopt for a non-finite value
// or one beyond ±1e14 seconds (a decoding error for the caller).
std::optional<QDateTime> fromReferenceSeconds(double seconds);

// A file-system time as seconds since 2001, without going through milliseconds, so that a
// stored value can be compared with the file's exact time to well under a millisecond.
double referenceSecondsFromTimespec(qint64 sec, qint64 nsec);

// A file-system time as a UTC date, truncated to the millisecond (towards the past).
// Invalid when it is beyond what QDateTime can hold.
QDateTime fromTimespec(qint64 sec, qint64 nsec);

// 0001-01-01T00:00:00Z, the date that stands for "never".
QDateTime distantPast();

} // namespace FileTimes
