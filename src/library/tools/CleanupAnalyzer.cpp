/*
 * Sorts files into clean-up cards by size, place, kind and age, and keeps the wording and the name
 * tests that go with them. Both cards() and cardsOf() run one pass: a Collector fixes its cut-off
 * dates when built, offer() tests each file against the rules, and take() hands over the cards
 * that gathered something. They differ in input only, since cards() first reduces records to
 * Facts. One file may land on several cards, so adding up the cards can count its bytes more than
 * once.
 */
#include "library/tools/CleanupAnalyzer.h"

#include "domain/StoredValueCoding.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace CleanupAnalyzer {


// The ages and sizes are written out in the text, so a changed threshold or cut-off needs its
// sentence here changed too.
QString detail(CleanupCard::Kind kind)
{
    switch (kind) {
    case CleanupCard::Kind::duplicates:
        return QStringLiteral("Verified same-content groups with a retained copy");
    case CleanupCard::Kind::forgottenDownloads:
        return QStringLiteral("In Downloads, not opened or modified in 180 days");
    case CleanupCard::Kind::oldInstallers:
        return QStringLiteral("Installers (.deb, .rpm, AppImage, Snap…) older than 30 days");
    case CleanupCard::Kind::oldScreenshots:
        return QStringLiteral("Identified screenshots older than 90 days");
    case CleanupCard::Kind::largeOldVideos:
        return QStringLiteral("Over 500 MB and not opened or modified in 180 days");
    case CleanupCard::Kind::largeFiles:
        return QStringLiteral("100 MB and larger");
    }
    return {};
}

// The whole extension must match, without a dot: "DEB" passes, ".deb" and an empty extension do
// not.
bool isInstaller(QStringView extension)
{
    // Disk images, packages and the Linux application bundles and package formats.
    static constexpr std::array<QLatin1String, 8> installers{
        QLatin1String("dmg"),      QLatin1String("pkg"),     QLatin1String("deb"),        QLatin1String("rpm"),
        QLatin1String("appimage"), QLatin1String("flatpak"), QLatin1String("flatpakref"), QLatin1String("snap")};
    for (QLatin1String installer : installers) {
        if (extension.compare(installer, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isInDownloads(QStringView normalizedPath)
{
    // Both slashes are part of the match: "/home/a/Downloads/x.iso" passes, but a path that ends
    // in "/Downloads" does not.
    static constexpr QLatin1String segment("/downloads/");
    // Folding and lower-casing agree on ASCII text; other letters are lower-cased as a whole.
    const bool ascii = std::all_of(normalizedPath.begin(), normalizedPath.end(), [](QChar c) { return c.unicode() < 0x80; });
    // Comparing in place spares plain ASCII paths a lower-cased copy.
    if (ascii)
        return normalizedPath.contains(segment, Qt::CaseInsensitive);
    // Case folding would take the long s (ſ) for an s, whereas lower-casing keeps them apart.
    return normalizedPath.toString().toLower().contains(segment);
}

namespace {

// Milliseconds since the stored dates' reference (1 January 2001, UTC).
qint64 msSinceReference(const QDateTime &date)
{
    static const qint64 reference = StoredValueCoding::dateFromSeconds(0).toMSecsSinceEpoch();
    return date.toMSecsSinceEpoch() - reference;
}

// The rules in the order their cards are listed.
constexpr std::array<CleanupCard::Kind, 6> kRules{
    CleanupCard::Kind::duplicates,      CleanupCard::Kind::forgottenDownloads, CleanupCard::Kind::oldInstallers,
    CleanupCard::Kind::oldScreenshots,  CleanupCard::Kind::largeOldVideos,     CleanupCard::Kind::largeFiles};

} // namespace

// A 2 MB download touched yesterday passes although no card takes it yet. A rule added to offer()
// needs its condition here as well, or its files may be left out beforehand.
bool mayBePicked(const Facts &file, const QSet<QUuid> &duplicateFileIDs)
{
    // The rules of Collector::offer() without their ages.
    return file.byteSize >= largeFileMinBytes || file.installer
        || (file.inDownloads && file.byteSize >= forgottenDownloadMinBytes)
        || (file.category == FileCategory::images && file.isScreenshot)
        || (file.category == FileCategory::videos && file.byteSize >= largeOldVideoMinBytes)
        || (!duplicateFileIDs.isEmpty() && duplicateFileIDs.contains(file.id));
}

// The set of duplicates is held by reference and must outlive the collector.
Collector::Collector(const QSet<QUuid> &duplicateFileIDs, const QDateTime &now, const Calendar &calendar)
    : m_duplicateFileIDs(duplicateFileIDs)
{
    // If the calendar gives no date, the cut-off is now itself, and whatever was touched earlier
    // counts as old.
    auto cutoff = [&](int days) { return calendar.addDays(now, -days).value_or(now); };
    m_cutoff30 = msSinceReference(cutoff(30));
    m_cutoff90 = msSinceReference(cutoff(90));
    m_cutoff180 = msSinceReference(cutoff(180));
    // The position in kRules is the rule number that offer() passes to add(), so the two must
    // change together.
    for (std::size_t i = 0; i < kRules.size(); ++i) {
        CleanupCard &card = m_built[i];
        card.id = kRules[i];
        card.title = title(card.id);
        card.detail = detail(card.id);
        card.symbol = symbol(card.id);
    }
}

void Collector::offer(const Facts &file)
{
    // A file is old when it was last touched strictly before the cut-off, compared as the dates
    // compare: to the millisecond. Seconds well inside a date's range are compared as they are;
    // the others are made into the date the record would read.
    std::optional<qint64> touchedMs;
    // The converted date is kept for the file's later rules. Rounding turns 100.0004 seconds into
    // 100000 ms, which is not older than a cut-off of 100000. The bound of 1e12 seconds keeps the
    // product near 1e15, well within qint64; NaN and infinities fail the test and take the other
    // branch.
    const auto olderThan = [&](qint64 cutoffMs) {
        if (!touchedMs) {
            const double seconds = file.touchedSeconds;
            touchedMs = std::isfinite(seconds) && std::fabs(seconds) < 1e12
                ? qint64(std::round(seconds * 1000.0))
                : msSinceReference(StoredValueCoding::dateFromSeconds(seconds));
        }
        return *touchedMs < cutoffMs;
    };
    if (!m_duplicateFileIDs.isEmpty() && m_duplicateFileIDs.contains(file.id))
        add(0, file);
    if (file.inDownloads && file.byteSize >= forgottenDownloadMinBytes && olderThan(m_cutoff180))
        add(1, file);
    if (file.installer && olderThan(m_cutoff30))
        add(2, file);
    if (file.category == FileCategory::images && file.isScreenshot && olderThan(m_cutoff90))
        add(3, file);
    if (file.category == FileCategory::videos && file.byteSize >= largeOldVideoMinBytes && olderThan(m_cutoff180))
        add(4, file);
    if (file.byteSize >= largeFileMinBytes)
        add(5, file);
}

// The two lists grow together, so the same index in both means the same file.
void Collector::add(std::size_t rule, const Facts &file)
{
    CleanupCard &card = m_built[rule];
    card.byteSize += file.byteSize;
    card.count += 1;
    card.fileIDs.append(file.id);
    card.fileSizes.append(file.byteSize);
}

// Moves the cards out of the collector, so call it once, after the last offer.
QList<CleanupCard> Collector::take()
{
    QList<CleanupCard> result;
    for (CleanupCard &card : m_built) {
        if (card.count > 0)
            result.append(std::move(card));
    }
    return result;
}

QList<CleanupCard> cards(const QList<std::shared_ptr<FileRecord>> &files, const QSet<QUuid> &duplicateFileIDs,
                         const QDateTime &now, const Calendar &calendar)
{
    Collector collector(duplicateFileIDs, now, calendar);
    for (const std::shared_ptr<FileRecord> &file : files) {
        if (!file || file->availability() == AvailabilityState::cloudOnly)
            continue;
        // The values fill Facts by position; swapping two of its bool fields would still compile
        // and mix up the rules.
        collector.offer({file->id(), file->byteSize(),
                         StoredValueCoding::secondsFromDate(file->lastTouchedAt()), file->category(),
                         isInDownloads(file->normalizedPath()), isInstaller(file->pathExtension()),
                         file->isScreenshot()});
    }
    return collector.take();
}

// Facts carry no availability, so cloud-only files have to be left out before this call. The set
// of duplicates is read throughout and must not change meanwhile.
QList<CleanupCard> cardsOf(const FactList &files, const QSet<QUuid> &duplicateFileIDs,
                           const QDateTime &now, const Calendar &calendar)
{
    Collector collector(duplicateFileIDs, now, calendar);
    for (const Facts &file : files)
        collector.offer(file);
    return collector.take();
}

} // namespace CleanupAnalyzer
