/*
 * Picks the clean-up cards for the dashboard in two passes over m_cleanupCards, first by a fixed
 * order of kinds and then by size, stopping at the limit.
 */
#include "app/DashboardState.h"

#include <QSet>

#include <algorithm>

QList<CleanupCard> DashboardState::homeCleanupPreviewCards(int limit) const
{
    QList<CleanupCard> chosen;
    if (limit <= 0)
        return chosen;
    QSet<CleanupCard::Kind> chosenKinds;
    // The order here decides, not the size: with a limit of 2, large files of 1 MB and old
    // installers of 3 MB are taken, and another kind of 9 MB is left out.
    constexpr CleanupCard::Kind priority[] = {CleanupCard::Kind::largeFiles, CleanupCard::Kind::forgottenDownloads,
                                              CleanupCard::Kind::oldScreenshots, CleanupCard::Kind::oldInstallers};
    for (const CleanupCard::Kind kind : priority) {
        if (chosen.size() >= limit)
            break;
        const auto card = std::find_if(m_cleanupCards.cbegin(), m_cleanupCards.cend(), [kind](const CleanupCard &c) {
            return c.id == kind && c.byteSize >= previewPriorityMinBytes;
        });
        if (card != m_cleanupCards.cend()) {
            chosen.append(*card);
            chosenKinds.insert(kind);
        }
    }
    if (chosen.size() < limit) {
        QList<CleanupCard> rest;
        for (const CleanupCard &card : m_cleanupCards) {
            // A priority card too small for the first pass falls short here as well, this minimum
            // being five times higher.
            if (!chosenKinds.contains(card.id) && card.byteSize >= previewOtherMinBytes)
                rest.append(card);
        }
        // Stable, so cards of equal size keep the order of m_cleanupCards.
        std::stable_sort(rest.begin(), rest.end(),
                         [](const CleanupCard &a, const CleanupCard &b) { return a.byteSize > b.byteSize; });
        for (const CleanupCard &card : rest) {
            if (chosen.size() >= limit)
                break;
            chosen.append(card);
            chosenKinds.insert(card.id);
        }
    }
    return chosen;
}
