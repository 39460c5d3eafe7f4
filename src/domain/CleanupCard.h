#pragma once

#include "domain/ByteCountFormat.h"
#include "domain/CaseTable.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <QtGlobal>

// One clean-up suggestion: the files that one rule picked out, with their count and total size.
// A list holds at most one card of each kind, so the kind is the card's identity.
struct CleanupCard
{
    // The rules, in declaration order; the cards are listed in another order (CleanupAnalyzer).
    enum class Kind { largeFiles, oldScreenshots, forgottenDownloads, oldInstallers, largeOldVideos, duplicates };

    Kind id = Kind::largeFiles;
    QString title;
    QString detail;
    QString symbol;
    qint64 byteSize = 0; // sum of the members' logical sizes
    qint64 count = 0;
    QList<QUuid> fileIDs; // in the order of the analysed list
    QList<qint64> fileSizes; // each member's logical size, in the order of fileIDs

    // The space that the cards free together: a file that several cards list counts once. A card
    // without the sizes of its members counts with its whole size.
    static qint64 combinedByteSize(const QList<CleanupCard> &cards);

    // The size in the library's byte-count style (KB, MB, GB).
    QString sizeLabel() const { return ByteCountFormat::string(byteSize); }

    bool operator==(const CleanupCard &) const = default;
};

template <>
struct CaseTraits<CleanupCard::Kind>
{
    static constexpr CaseTable<CleanupCard::Kind, 6> table{{{
        {CleanupCard::Kind::largeFiles, "largeFiles", u"Large files", "externaldrive"},
        {CleanupCard::Kind::oldScreenshots, "oldScreenshots", u"Old screenshots", "camera"},
        {CleanupCard::Kind::forgottenDownloads, "forgottenDownloads", u"Forgotten downloads", "arrow.down.circle"},
        {CleanupCard::Kind::oldInstallers, "oldInstallers", u"Old installers", "shippingbox"},
        {CleanupCard::Kind::largeOldVideos, "largeOldVideos", u"Large old videos", "film"},
        {CleanupCard::Kind::duplicates, "duplicates", u"Exact duplicates", "doc.on.doc"},
    }}};
};
