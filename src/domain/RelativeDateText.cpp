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

// Making a calendar, a zone and a formatter loads ICU's data for the locale: far more than
// formatting one date. Each thread keeps the last ones it made, for the same zone and locale.
class Formatting
{
public:
    // The calendar and formatter for `zone` at `now` in `locale`; null when ICU can't make them.
    Formatting *prepare(const QTimeZone &zone, const QDateTime &now, const QLocale &locale)
    {
        // A zone ICU doesn't know is made at its offset of the moment, which must still hold.
        if (calendar && formatter && zone == m_zone && locale == m_locale
            && (m_knownZone || zone.offsetFromUtc(now) == m_offset))
            return this;
        calendar.reset();
        formatter.reset();
        const icu::Locale where = IcuConversions::locale(locale);
        UErrorCode status = U_ZERO_ERROR;
        calendar.reset(icu::Calendar::createInstance(IcuConversions::zone(zone, now).release(), where, status));
        if (U_FAILURE(status) || !calendar) {
            calendar.reset();
            return nullptr;
        }
        formatter = std::make_unique<icu::RelativeDateTimeFormatter>(where, nullptr, UDAT_STYLE_LONG,
                                                                     UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status)) {
            calendar.reset();
            formatter.reset();
            return nullptr;
        }
        m_zone = zone;
        m_knownZone = IcuConversions::zoneById(zone.id()) != nullptr;
        m_offset = zone.offsetFromUtc(now);
        m_locale = locale;
        return this;
    }

    std::unique_ptr<icu::Calendar> calendar;
    std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;

private:
    QTimeZone m_zone;
    bool m_knownZone = false;
    int m_offset = 0;
    QLocale m_locale;
};

} // namespace

namespace RelativeDateText {

QString named(const QDateTime &date, const QDateTime &now, const QTimeZone &zone, const QLocale &locale)
{
    if (!date.isValid() || !now.isValid() || !zone.isValid())
        return {};
    thread_local Formatting formatting;
    Formatting *prepared = formatting.prepare(zone, now, locale);
    if (!prepared)
        return {};
    icu::Calendar &calendar = *prepared->calendar;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(UDate(now.toMSecsSinceEpoch()), status);

    const UDate target = UDate(date.toMSecsSinceEpoch());
    Unit unit = units.back();
    int32_t amount = 0;
    for (const Unit &candidate : units) {
        amount = calendar.fieldDifference(target, candidate.field, status);
        if (U_FAILURE(status))
            return {};
        if (amount != 0) {
            unit = candidate;
            break;
        }
    }

    icu::UnicodeString text;
    prepared->formatter->format(double(amount), unit.relative, text, status);
    if (U_FAILURE(status))
        return {};
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

QString named(const QDateTime &date, const QDateTime &now)
{
    return named(date, now, QTimeZone::systemTimeZone(), QLocale());
}

} // namespace RelativeDateText
