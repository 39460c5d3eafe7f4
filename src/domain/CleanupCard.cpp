/*
 * Adds up the size of several cards, counting a file ID once where sizes are known per file.
 */
#include "domain/CleanupCard.h"

#include <QSet>

qint64 CleanupCard::combinedByteSize(const QList<CleanupCard> &cards)
{
    qint64 total = 0;
    QSet<QUuid> counted;
    for (const CleanupCard &card : cards) {
        // Without one size per ID, the loop below couldn't pair them by index.
        if (card.fileSizes.isEmpty() || card.fileSizes.size() != card.fileIDs.size()) {
            total += card.byteSize;
            continue;
        }
        for (qsizetype i = 0; i < card.fileIDs.size(); ++i) {
            if (!counted.contains(card.fileIDs[i])) {
                counted.insert(card.fileIDs[i]);
                total += card.fileSizes[i];
            }
        }
    }
    return total;
}
