#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

// The text of a byte count in every size label, in decimal file units limited to KB, MB and
// GB (1 KB = 1,000 bytes): "Zero KB", "1 KB", "1.2 MB", "12,345.67 GB".
// - 0 is "Zero KB"; 1 to 999,999 bytes are whole KB, never below 1 KB;
// - under 10^9 bytes: MB with at most one decimal; beyond: GB with at most two;
// - rounding is to the nearest, ties to even; trailing zeros of the fraction are dropped;
// - digits, grouping and the decimal separator come from the locale (the unit names and
//   "Zero" are not translated);
// - a negative count is its magnitude with the locale's minus sign in front.
namespace ByteCountFormat {

QString string(qint64 bytes); // in QLocale()
QString string(qint64 bytes, const QLocale &locale);

} // namespace ByteCountFormat
