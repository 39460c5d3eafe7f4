#pragma once

#include "store/Predicate.h"
#include "store/SortDescriptor.h"

#include <QList>
#include <optional>

// What to fetch of model type M: a predicate, an order and an optional limit.
template <typename M>
struct FetchDescriptor
{
    Predicate predicate;
    QList<SortDescriptor> sortBy;
    std::optional<qint64> fetchLimit;

    FetchDescriptor() = default;
    explicit FetchDescriptor(Predicate p, QList<SortDescriptor> sort = {}, std::optional<qint64> limit = std::nullopt)
        : predicate(std::move(p)), sortBy(std::move(sort)), fetchLimit(limit)
    { }
};
