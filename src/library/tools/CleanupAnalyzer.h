#pragma once

#include "domain/Calendar.h"
#include "domain/CleanupCard.h"
#include "domain/FileRecord.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QUuid>
#include <memory>

// The clean-up rules: which indexed files are worth a look (duplicates, forgotten downloads,
// old installers, old screenshots, large old videos, large files). Reads records only.
namespace CleanupAnalyzer {

// Sizes are decimal and inclusive.
inline constexpr qint64 forgottenDownloadMinBytes = 1'000'000;
inline constexpr qint64 largeOldVideoMinBytes = 500'000'000;
inline constexpr qint64 largeFileMinBytes = 100'000'000;

// The text under a card's title.
QString detail(CleanupCard::Kind kind);

// The cards for `files` (cloud-only records are left out), in the order duplicates, forgotten
// downloads, old installers, old screenshots, large old videos, large files; kinds that match
// no file are left out. Ages count from `now` back by calendar days (30, 90 and 180) in
// `calendar`, and a file is old when it was last touched strictly before the cut-off.
QList<CleanupCard> cards(const QList<std::shared_ptr<FileRecord>> &files, const QSet<QUuid> &duplicateFileIDs,
                         const QDateTime &now, const Calendar &calendar = Calendar::current());

} // namespace CleanupAnalyzer
