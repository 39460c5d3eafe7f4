#pragma once

#include "domain/Calendar.h"
#include "domain/CleanupCard.h"
#include "domain/FileRecord.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QStringView>
#include <QUuid>
#include <array>
#include <deque>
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

// Whether a file with this extension is an installer (disk images, packages, application
// bundles), compared without case.
bool isInstaller(QStringView extension);
// Whether a normalised path lies in a Downloads folder (any "/downloads/" segment, without case).
bool isInDownloads(QStringView normalizedPath);

// What the rules read of one file: a record or a compact copy of it gives the same facts.
struct Facts
{
    QUuid id;
    qint64 byteSize = 0;
    // When the file was last opened or else modified, as stored (seconds since 2001).
    double touchedSeconds = 0;
    FileCategory category = FileCategory::documents;
    bool inDownloads = false; // isInDownloads() of its path
    bool installer = false;   // isInstaller() of its extension
    bool isScreenshot = false;
};

// Facts gathered for a pass elsewhere. They grow a small block at a time: gathering many files
// never copies what was gathered to make room, nor takes a large block of fresh memory at once.
using FactList = std::deque<Facts>;

// Whether some rule may pick the file at some date: the files a rule never picks, whatever the
// day, can be left out of what a Collector is offered without changing its cards.
bool mayBePicked(const Facts &file, const QSet<QUuid> &duplicateFileIDs);

// Gathers the cards of files offered one at a time, in the order offered; reads nothing but
// the facts, and works out a file's date only when a rule comes to it.
class Collector
{
public:
    Collector(const QSet<QUuid> &duplicateFileIDs, const QDateTime &now, const Calendar &calendar = Calendar::current());

    // Offers a file that is not cloud-only.
    void offer(const Facts &file);
    // The cards in the order of cards() below; kinds that match no file are left out.
    QList<CleanupCard> take();

private:
    void add(std::size_t rule, const Facts &file);

    const QSet<QUuid> &m_duplicateFileIDs;
    // The cut-offs in milliseconds since the stored dates' reference.
    qint64 m_cutoff30 = 0;
    qint64 m_cutoff90 = 0;
    qint64 m_cutoff180 = 0;
    std::array<CleanupCard, 6> m_built;
};

// The cards for `files` (cloud-only records are left out), in the order duplicates, forgotten
// downloads, old installers, old screenshots, large old videos, large files; kinds that match
// no file are left out. Ages count from `now` back by calendar days (30, 90 and 180) in
// `calendar`, and a file is old when it was last touched strictly before the cut-off.
QList<CleanupCard> cards(const QList<std::shared_ptr<FileRecord>> &files, const QSet<QUuid> &duplicateFileIDs,
                         const QDateTime &now, const Calendar &calendar = Calendar::current());
// The same for files that are not cloud-only, offered to a Collector in their order. Touches no
// shared state: it may run on any thread.
QList<CleanupCard> cardsOf(const FactList &files, const QSet<QUuid> &duplicateFileIDs,
                           const QDateTime &now, const Calendar &calendar);

} // namespace CleanupAnalyzer
