/*
 * Turns the criteria of a parsed query into chips, each made of an id, a typed value and a label,
 * in a fixed order: type, sizes, dates, then keywords.
 */
#include "domain/FilterChip.h"

#include "domain/ByteCountFormat.h"
#include "library/search/DateRangeFormat.h"
#include "library/search/ParsedQuery.h"

QList<FilterChip> FilterChip::chips(const ParsedQuery &query, const QTimeZone &zone, const QLocale &locale)
{
    QList<FilterChip> chips;
    // zipOnly is tested first because the parser sets the archives category along with it; "zip"
    // thus yields one ZIP chip and no category chip.
    if (query.zipOnly) {
        chips.append({QStringLiteral("zip"), Zip{}, QStringLiteral("ZIP")});
    } else if (query.category) {
        chips.append(
            {QStringLiteral("cat-") + caseName(*query.category), Category{*query.category}, title(*query.category)});
    }
    if (query.minBytes) {
        // The id holds the stored inclusive bound: "over 5 mb" is parsed to 5000001, giving
        // "min-5000001".
        chips.append({QStringLiteral("min-") + QString::number(*query.minBytes), MinSize{*query.minBytes},
                      QStringLiteral("Over ") + ByteCountFormat::string(*query.minBytes, locale)});
    }
    if (query.maxBytes) {
        chips.append({QStringLiteral("max-") + QString::number(*query.maxBytes), MaxSize{*query.maxBytes},
                      QStringLiteral("Under ") + ByteCountFormat::string(*query.maxBytes, locale)});
    }
    // Both bounds share one chip, and either may be absent.
    if (query.modifiedAfter || query.modifiedBefore) {
        chips.append({QStringLiteral("mod"), ModifiedRange{query.modifiedAfter, query.modifiedBefore},
                      DateRangeFormat::label(query.modifiedAfter, query.modifiedBefore, zone, locale)});
    }
    for (const QString &keyword : query.keywords)
        chips.append({QStringLiteral("kw-") + keyword, Keyword{keyword}, QStringLiteral("Name: ") + keyword});
    return chips;
}

QList<FilterChip> FilterChip::chips(const ParsedQuery &query)
{
    return chips(query, QTimeZone::systemTimeZone(), QLocale());
}
