#include "domain/DateText.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <tuple>

namespace {

enum class Style { Date, Time, DateTime };

icu::Locale icuLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    return U_SUCCESS(status) ? result : icu::Locale::getRoot();
}

std::unique_ptr<icu::TimeZone> icuZoneById(const QByteArray &id)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.toStdString())));
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return nullptr;
    return zone;
}

// Whether ICU knows the zone's id (IANA ids it does; a zone Qt made up, such as "UTC+05:30"
// or a POSIX TZ rule, it may not). Remembered per thread.
bool icuKnowsZone(const QByteArray &id)
{
    thread_local std::map<QByteArray, bool> known;
    if (auto it = known.find(id); it != known.end())
        return it->second;
    const bool result = icuZoneById(id) != nullptr;
    if (known.size() >= 64)
        known.clear();
    known.emplace(id, result);
    return result;
}

// The ICU zone for a Qt zone; one that ICU doesn't know becomes a fixed-offset zone at the
// offset the date has there.
std::unique_ptr<icu::TimeZone> icuZone(const QTimeZone &zone, const QDateTime &at)
{
    const QByteArray id = zone.id();
    if (std::unique_ptr<icu::TimeZone> known = icuZoneById(id))
        return known;
    return std::make_unique<icu::SimpleTimeZone>(zone.offsetFromUtc(at) * 1000,
                                                 icu::UnicodeString::fromUTF8(id.toStdString()));
}

icu::DateFormat *createFormat(Style style, const icu::Locale &locale)
{
    switch (style) {
    case Style::Date:
        return icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale);
    case Style::Time:
        return icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale);
    case Style::DateTime:
        return icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale);
    }
    return nullptr;
}

// Building a formatter costs far more than using one, and views format many dates in a row,
// so each thread keeps the formatters it has made, keyed by style, locale and zone.
icu::DateFormat *formatter(Style style, const QLocale &locale, const QTimeZone &zone, const QDateTime &at)
{
    using Key = std::tuple<int, QString, QByteArray, int>;
    thread_local std::map<Key, std::unique_ptr<icu::DateFormat>> cache;
    // A zone ICU doesn't know is keyed by its offset at the date as well, since that is what
    // it becomes.
    const QByteArray zoneId = zone.id();
    const int offset = icuKnowsZone(zoneId) ? 0 : zone.offsetFromUtc(at);
    const Key key{int(style), locale.bcp47Name(), zoneId, offset};
    if (auto it = cache.find(key); it != cache.end())
        return it->second.get();
    std::unique_ptr<icu::DateFormat> format(createFormat(style, icuLocale(locale)));
    if (!format)
        return nullptr;
    format->adoptTimeZone(icuZone(zone, at).release());
    if (cache.size() >= 32)
        cache.clear();
    return cache.emplace(key, std::move(format)).first->second.get();
}

QString format(Style style, const QDateTime &dateTime, const QTimeZone &zone, const QLocale &locale)
{
    if (!dateTime.isValid() || !zone.isValid())
        return {};
    icu::DateFormat *format = formatter(style, locale, zone, dateTime);
    if (!format)
        return {};
    icu::UnicodeString text;
    format->format(UDate(dateTime.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

namespace DateText {

QString mediumDate(const QDateTime &dateTime, const QTimeZone &zone, const QLocale &locale)
{
    return format(Style::Date, dateTime, zone, locale);
}

QString mediumDate(const QDateTime &dateTime)
{
    return mediumDate(dateTime, QTimeZone::systemTimeZone(), QLocale());
}

QString shortTime(const QDateTime &dateTime, const QTimeZone &zone, const QLocale &locale)
{
    return format(Style::Time, dateTime, zone, locale);
}

QString shortTime(const QDateTime &dateTime)
{
    return shortTime(dateTime, QTimeZone::systemTimeZone(), QLocale());
}

QString mediumDateShortTime(const QDateTime &dateTime, const QTimeZone &zone, const QLocale &locale)
{
    return format(Style::DateTime, dateTime, zone, locale);
}

QString mediumDateShortTime(const QDateTime &dateTime)
{
    return mediumDateShortTime(dateTime, QTimeZone::systemTimeZone(), QLocale());
}

} // namespace DateText
