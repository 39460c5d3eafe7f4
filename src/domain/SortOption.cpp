#include "domain/SortOption.h"

namespace {

struct SortInfo
{
    SortOption option;
    const char *name;
    const char16_t *title;
};

constexpr SortInfo kOptions[] = {
    {SortOption::modifiedDescending, "modifiedDescending", u"Date Modified \u25BE"},
    {SortOption::modifiedAscending, "modifiedAscending", u"Date Modified \u25B4"},
    {SortOption::nameAscending, "nameAscending", u"Name A\u2013Z"},
    {SortOption::nameDescending, "nameDescending", u"Name Z\u2013A"},
    {SortOption::sizeDescending, "sizeDescending", u"Size \u25BE"},
    {SortOption::sizeAscending, "sizeAscending", u"Size \u25B4"},
};

} // namespace

QString caseName(SortOption option)
{
    return QString::fromLatin1(kOptions[static_cast<int>(option)].name);
}

std::optional<SortOption> sortOptionFromCaseName(const QString &name)
{
    for (const auto &entry : kOptions) {
        if (name == QLatin1String(entry.name))
            return entry.option;
    }
    return std::nullopt;
}

QString title(SortOption option)
{
    return QString::fromUtf16(kOptions[static_cast<int>(option)].title);
}

namespace SortOptions {
const QList<SortOption> &allCases()
{
    static const QList<SortOption> list{SortOption::modifiedDescending, SortOption::modifiedAscending,
                                        SortOption::nameAscending,      SortOption::nameDescending,
                                        SortOption::sizeDescending,     SortOption::sizeAscending};
    return list;
}
} // namespace SortOptions
