/*
 * Picks the recent files a filter lets through and splits them into rows; both steps keep the
 * files' order and share the records instead of copying them.
 */
#include "views/dashboard/RecentFilter.h"

namespace RecentFilters {

bool keeps(RecentFilter filter, const FileRecord &file)
{
    switch (filter) {
    case RecentFilter::all:
        return true;
    case RecentFilter::documents:
        return file.category() == FileCategory::documents;
    case RecentFilter::images:
        return file.category() == FileCategory::images;
    }
    return true;
}

Records filtered(const Records &files, RecentFilter filter, qsizetype limit)
{
    Records kept;
    for (const auto &file : files) {
        // Counts kept files, not those looked at; a limit of 0 gives none.
        if (kept.size() >= limit)
            break;
        if (keeps(filter, *file))
            kept.append(file);
    }
    return kept;
}

QList<Records> rows(const Records &files, qsizetype perRow)
{
    QList<Records> result;
    // `perRow` must be above 0, or the loop wouldn't advance.
    for (qsizetype start = 0; start < files.size(); start += perRow)
        result.append(files.mid(start, perRow));
    return result;
}

} // namespace RecentFilters
