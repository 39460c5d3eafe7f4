/*
 * Answers name, title and listing requests for sort orders from one constexpr table, so a case
 * name and its reverse lookup come from the same row.
 */
#include "domain/SortOption.h"

#include "domain/CaseTable.h"

namespace {

// The header's CaseTraits<SortOption> holds the same six rows, so a new order or a changed name or
// title has to be entered in both.
constexpr CaseTable<SortOption, 6> kOptions({{
    {SortOption::modifiedDescending, "modifiedDescending", u"Date Modified \u25BE"},
    {SortOption::modifiedAscending, "modifiedAscending", u"Date Modified \u25B4"},
    {SortOption::nameAscending, "nameAscending", u"Name A\u2013Z"},
    {SortOption::nameDescending, "nameDescending", u"Name Z\u2013A"},
    {SortOption::sizeDescending, "sizeDescending", u"Size \u25BE"},
    {SortOption::sizeAscending, "sizeAscending", u"Size \u25B4"},
}});

} // namespace

QString caseName(SortOption option)
{
    return kOptions.name(option);
}

std::optional<SortOption> sortOptionFromCaseName(const QString &name)
{
    return kOptions.fromName(name);
}

QString title(SortOption option)
{
    return kOptions.title(option);
}

namespace SortOptions {
const QList<SortOption> &allCases()
{
    // Built on the first call; later calls return the same list.
    static const QList<SortOption> list = kOptions.allCases();
    return list;
}
} // namespace SortOptions
