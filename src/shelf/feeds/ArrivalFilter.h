#pragma once

#include <QString>
#include <QStringList>

// The naming rules of arrivals in a watched folder.
namespace ArrivalFilter {

// Extensions (compared lower-cased) of a download or copy still in progress.
const QStringList &partialExtensions();

// True for a possible arrival: a direct child of `folder` that is not hidden, not an office
// lock file ("~$…") and not a partial download.
bool isCandidate(const QString &path, const QString &folder);

// True when a partial download of the file exists beside it ("report.pdf.crdownload", …).
bool hasPartialSibling(const QString &path);

} // namespace ArrivalFilter
