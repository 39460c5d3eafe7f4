#include "library/search/FilterChip.h"

#include <QHashFunctions>

#include "domain/ByteCountFormat.h"
#include "library/search/DateRangeFormat.h"

QList<FilterChip> FilterChip::chips(const ParsedQuery &query, const QTimeZone &zone, const QLocale &locale)
{
    QList<FilterChip> chips;
    if (query.zipOnly) {
        chips.append({QStringLiteral("zip"), Zip{}, QStringLiteral("ZIP")});
    } else if (query.category) {
        chips.append(
            {QStringLiteral("cat-") + caseName(*query.category), Category{*query.category}, title(*query.category)});
    }
    if (query.minBytes) {
        chips.append({QStringLiteral("min-") + QString::number(*query.minBytes), MinSize{*query.minBytes},
                      QStringLiteral("Over ") + ByteCountFormat::string(*query.minBytes, locale)});
    }
    if (query.maxBytes) {
        chips.append({QStringLiteral("max-") + QString::number(*query.maxBytes), MaxSize{*query.maxBytes},
                      QStringLiteral("Under ") + ByteCountFormat::string(*query.maxBytes, locale)});
    }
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

namespace {

size_t hashDate(const std::optional<QDateTime> &date, size_t seed)
{
    return date ? qHashMulti(seed, true, *date) : qHash(false, seed);
}

struct KindHash
{
    size_t seed;
    size_t operator()(const FilterChip::Category &kind) const { return qHash(int(kind.category), seed); }
    size_t operator()(const FilterChip::Zip &) const { return seed; }
    size_t operator()(const FilterChip::MinSize &kind) const { return qHash(kind.bytes, seed); }
    size_t operator()(const FilterChip::MaxSize &kind) const { return qHash(kind.bytes, seed); }
    size_t operator()(const FilterChip::ModifiedRange &kind) const
    {
        return hashDate(kind.before, hashDate(kind.after, seed));
    }
    size_t operator()(const FilterChip::Keyword &kind) const { return qHash(kind.text, seed); }
};

} // namespace

size_t qHash(const FilterChip &chip, size_t seed)
{
    const size_t kindSeed = qHashMulti(seed, chip.id, chip.label, chip.kind.index());
    return std::visit(KindHash{kindSeed}, chip.kind);
}
