/*
 * Hashes a chip so that equal chips hash alike: the id, label and index of the kind are mixed
 * first, and the value the kind holds is then hashed with that result as its seed.
 */
#include "domain/FilterChip.h"

#include <QHashFunctions>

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
        // The hash of `after` seeds that of `before`, so both ends and their order count.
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
