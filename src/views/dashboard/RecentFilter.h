#pragma once

#include "domain/CaseTable.h"
#include "domain/FileRecord.h"

#include <QList>
#include <memory>

// The filters of the dashboard's recent files, in chip order, stored by their names ("all",
// "documents", "images"; any other text, other letter cases included, names none).
enum class RecentFilter { all, documents, images };

template <>
struct CaseTraits<RecentFilter>
{
    static constexpr CaseTable<RecentFilter, 3> table{{{
        {RecentFilter::all, "all", u"All"},
        {RecentFilter::documents, "documents", u"Documents"},
        {RecentFilter::images, "images", u"Images"},
    }}};
};

namespace RecentFilters {

using Records = QList<std::shared_ptr<FileRecord>>;

// Whether the filter keeps the file: every file for all, else by category (a stored category
// of no case reads as documents).
bool keeps(RecentFilter filter, const FileRecord &file);
// The files the filter keeps, in their order, then cut to `limit`.
Records filtered(const Records &files, RecentFilter filter, qsizetype limit);
// The files in consecutive rows of `perRow` (the last may be shorter).
QList<Records> rows(const Records &files, qsizetype perRow);

} // namespace RecentFilters
