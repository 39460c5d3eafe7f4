#pragma once

#include <QList>
#include <QString>
#include <optional>

// The orders of the result list, in the order of the sort menu.
enum class SortOption {
    modifiedDescending,
    modifiedAscending,
    nameAscending,
    nameDescending,
    sizeDescending,
    sizeAscending
};

QString caseName(SortOption option);
std::optional<SortOption> sortOptionFromCaseName(const QString &name);
// The sort menu's title.
QString title(SortOption option);

namespace SortOptions {
const QList<SortOption> &allCases();
}
