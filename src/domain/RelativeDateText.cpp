#include "domain/RelativeDateText.h"

#include "domain/IcuConversions.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

namespace {

struct Unit
{
    UCalendarDateFields field;
    URelativeDateTimeUnit relative;
};

// Largest first; fieldDifference() moves the calendar on by each difference it returns, so
// every unit counts only what the larger ones left over.
constexpr std::array<Unit, 7> units{{
    {UCAL_YEAR, UDAT_REL_UNIT_YEAR},
    {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
    {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
    {UCAL_DAY_OF_MONTH, UDAT_REL_UNIT_DAY},
    {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
    {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
    {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
}};

} // namespace

namespace RelativeDateText {

QString named(const QDateTime &date, const QDateTime &now, const QTimeZone &zone, const QLocale &locale)
{
    if (!date.isValid() || !now.isValid() || !zone.isValid())
        return {};
    const icu::Locale where = IcuConversions::locale(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(IcuConversions::zone(zone, now).release(), where, status));
    if (U_FAILURE(status) || !calendar)
        return {};
    calendar->setTime(UDate(now.toMSecsSinceEpoch()), status);

    const UDate target = UDate(date.toMSecsSinceEpoch());
    Unit unit = units.back();
    int32_t amount = 0;
    for (const Unit &candidate : units) {
        amount = calendar->fieldDifference(target, candidate.field, status);
        if (U_FAILURE(status))
            return {};
        if (amount != 0) {
            unit = candidate;
            break;
        }
    }

    icu::RelativeDateTimeFormatter formatter(where, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    formatter.format(double(amount), unit.relative, text, status);
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QString named(const QDateTime &date, const QDateTime &now)
{
    return named(date, now, QTimeZone::systemTimeZone(), QLocale());
}

} // namespace RelativeDateText
