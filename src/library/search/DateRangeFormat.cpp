/*
 * Words a pair of optional dates as one of four English labels; the shorter overload supplies the
 * system time zone and default locale, then hands over to the full one.
 */
#include "library/search/DateRangeFormat.h"

#include "domain/DateText.h"

namespace DateRangeFormat {

QString label(const std::optional<QDateTime> &after, const std::optional<QDateTime> &before, const QTimeZone &zone,
              const QLocale &locale)
{
    if (after && before) {
        return QStringLiteral("Modified ") + DateText::mediumDate(*after, zone, locale) + QStringLiteral(" \u2013 ")
            + DateText::mediumDate(*before, zone, locale);
    }
    // From here on at most one bound is set, so each later label names one date or none.
    if (after)
        return QStringLiteral("Modified after ") + DateText::mediumDate(*after, zone, locale);
    if (before)
        return QStringLiteral("Modified before ") + DateText::mediumDate(*before, zone, locale);
    return QStringLiteral("Modified");
}

QString label(const std::optional<QDateTime> &after, const std::optional<QDateTime> &before)
{
    return label(after, before, QTimeZone::systemTimeZone(), QLocale());
}

} // namespace DateRangeFormat
