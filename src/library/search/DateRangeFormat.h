#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

// The label of a modification-date range: "Modified Jan 5, 2025 – Jan 12, 2025",
// "Modified after …", "Modified before …" or "Modified", with medium dates and no time.
namespace DateRangeFormat {

QString label(const std::optional<QDateTime> &after, const std::optional<QDateTime> &before, const QTimeZone &zone,
              const QLocale &locale);
// In the system time zone and QLocale().
QString label(const std::optional<QDateTime> &after, const std::optional<QDateTime> &before);

} // namespace DateRangeFormat
