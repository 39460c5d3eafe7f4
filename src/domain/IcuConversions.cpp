/*
 * Turns Qt locales and zones into ICU ones, with a fallback for each that ICU can't match: the
 * root locale, or a zone of fixed offset.
 */
#include "domain/IcuConversions.h"

#include <unicode/simpletz.h>
#include <unicode/unistr.h>

namespace IcuConversions {

icu::Locale locale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    return U_SUCCESS(status) ? result : icu::Locale::getRoot();
}

std::unique_ptr<icu::TimeZone> zoneById(const QByteArray &id)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.toStdString())));
    // ICU answers an id it doesn't know with its unknown zone, not with null, so both are checked.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return nullptr;
    return zone;
}

std::unique_ptr<icu::TimeZone> zone(const QTimeZone &zone, const QDateTime &at)
{
    const QByteArray id = zone.id();
    if (std::unique_ptr<icu::TimeZone> known = zoneById(id))
        return known;
    // Qt gives seconds and ICU takes milliseconds: two hours east is 7200, passed as 7200000.
    return std::make_unique<icu::SimpleTimeZone>(zone.offsetFromUtc(at) * 1000,
                                                 icu::UnicodeString::fromUTF8(id.toStdString()));
}

} // namespace IcuConversions
