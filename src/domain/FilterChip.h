#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QtGlobal>

#include <optional>
#include <variant>

#include "domain/FileCategory.h"

struct ParsedQuery;

// One removable criterion of a parsed search, shown as a chip above the results.
struct FilterChip
{
    // Which criterion the chip stands for; removing the chip clears it.
    struct Category
    {
        FileCategory category;
        friend bool operator==(const Category &, const Category &) = default;
    };
    struct Zip
    {
        friend bool operator==(const Zip &, const Zip &) = default;
    };
    struct MinSize
    {
        qint64 bytes;
        friend bool operator==(const MinSize &, const MinSize &) = default;
    };
    struct MaxSize
    {
        qint64 bytes;
        friend bool operator==(const MaxSize &, const MaxSize &) = default;
    };
    struct ModifiedRange
    {
        std::optional<QDateTime> after;
        std::optional<QDateTime> before;
        friend bool operator==(const ModifiedRange &, const ModifiedRange &) = default;
    };
    struct Keyword
    {
        QString text;
        friend bool operator==(const Keyword &, const Keyword &) = default;
    };
    using Kind = std::variant<Category, Zip, MinSize, MaxSize, ModifiedRange, Keyword>;

    QString id; // stable identity of the criterion: "zip", "cat-images", "min-5000001", "mod", "kw-report"
    Kind kind;
    QString label;

    friend bool operator==(const FilterChip &, const FilterChip &) = default;

    // The chips of a query in display order: zip or category, lower size, upper size, date
    // range, then one per keyword. Dates are shown in the zone and locale given. Made by the
    // search, which reads the queries (library/search).
    static QList<FilterChip> chips(const ParsedQuery &query, const QTimeZone &zone, const QLocale &locale);
    // In the system time zone and QLocale().
    static QList<FilterChip> chips(const ParsedQuery &query);
};

size_t qHash(const FilterChip &chip, size_t seed = 0);
