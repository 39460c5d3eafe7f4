#pragma once

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

// Qt's locales and zones as ICU's, for the date texts that ICU formats.
namespace IcuConversions {

// The ICU locale of a Qt locale; the C locale is POSIX English.
icu::Locale locale(const QLocale &locale);

// ICU's zone of that id; null when ICU doesn't know the id.
std::unique_ptr<icu::TimeZone> zoneById(const QByteArray &id);

// The ICU zone of a Qt zone; one that ICU doesn't know becomes a fixed-offset zone at the
// offset `at` has there.
std::unique_ptr<icu::TimeZone> zone(const QTimeZone &zone, const QDateTime &at);

} // namespace IcuConversions
