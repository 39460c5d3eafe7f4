#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

#include "domain/FileCategory.h"

// The criteria read from the library's search text. Bounds are applied as
// minBytes <= size <= maxBytes and modifiedAfter <= modification date < modifiedBefore;
// an absent bound is no test.
struct ParsedQuery
{
    QStringList keywords;                    // the words that are no criterion, lower case, as typed
    std::optional<FileCategory> category;    // named by a type word
    bool zipOnly = false;                    // "zip" or "zips" was typed: only files with extension zip
    std::optional<qint64> minBytes;          // inclusive
    std::optional<qint64> maxBytes;          // inclusive
    std::optional<QDateTime> modifiedAfter;  // inclusive
    std::optional<QDateTime> modifiedBefore; // exclusive
    QStringList warnings;                    // one message for every size that could not be read
    QString raw;                             // the text exactly as typed

    // No criterion at all; warnings and raw do not count.
    bool isEmpty() const { return keywords.isEmpty() && !hasFilters(); }

    // A criterion other than the keywords is present.
    bool hasFilters() const { return category || zipOnly || minBytes || maxBytes || modifiedAfter || modifiedBefore; }

    // All fields count, warnings and raw included.
    friend bool operator==(const ParsedQuery &, const ParsedQuery &) = default;
};
