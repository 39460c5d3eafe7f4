#include "domain/DateText.h"

#include "domain/IcuConversions.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <tuple>

namespace {

enum class Style { Date, Time, DateTime };

// Whether ICU knows the zone's id (IANA ids it does; a zone Qt made up, such as "UTC+05:30"
// or a POSIX TZ rule, it may not). Remembered per thread.
bool icuKnowsZone(const QByteArray &id)
{
    thread_local std::map<QByteArray, bool> known;
    if (auto it = known.find(id); it != known.end())
        return it->second;
    const bool result = IcuConversions::zoneById(id) != nullptr;
    if (known.size() >= 64)
        known.clear();
    known.emplace(id, result);
    return result;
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
    std::unique_ptr<icu::DateFormat> format(createFormat(style, IcuConversions::locale(locale)));
    if (!format)
        return nullptr;
    format->adoptTimeZone(IcuConversions::zone(zone, at).release());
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
