#pragma once

#include "domain/CleanupCard.h"
#include "domain/DownloadAgentGroup.h"
#include "domain/DownloadSourceGroup.h"
#include "domain/DuplicateGroup.h"
#include "domain/FileCategory.h"
#include "domain/FileRecord.h"

#include <QFlags>
#include <QList>
#include <QMap>
#include <QObject>

#include <memory>

// What the home dashboard and the tool pages show: the library's statistics, the previews of
// its categories, recent files and downloads, the download groups, the clean-up cards and the
// duplicates. LibraryState writes it; the views read it and repaint from `changed`, which names
// every value that changed and comes once per operation.
class DashboardState : public QObject
{
    Q_OBJECT

public:
    using Records = QList<std::shared_ptr<FileRecord>>;

    enum class Change : unsigned {
        categoryCounts = 1 << 0,
        totalByteSize = 1 << 1,
        categoryBytes = 1 << 2,
        shelfPreviews = 1 << 3,
        recentPreviews = 1 << 4,
        recentDownloads = 1 << 5,
        downloadApps = 1 << 6,
        cleanupCards = 1 << 7,
        duplicateGroups = 1 << 8,
        isScanningDuplicates = 1 << 9,
        downloadSources = 1 << 10,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    explicit DashboardState(QObject *parent = nullptr) : QObject(parent) {}

    const QMap<FileCategory, qint64> &categoryCounts() const { return m_categoryCounts; }
    qint64 totalByteSize() const { return m_totalByteSize; }
    const QMap<FileCategory, qint64> &categoryBytes() const { return m_categoryBytes; }
    const QMap<FileCategory, Records> &shelfPreviews() const { return m_shelfPreviews; }
    const Records &recentPreviews() const { return m_recentPreviews; }
    const Records &recentDownloads() const { return m_recentDownloads; }
    const QList<DownloadAgentGroup> &downloadApps() const { return m_downloadApps; }
    const QList<CleanupCard> &cleanupCards() const { return m_cleanupCards; }
    const QList<DuplicateGroup> &duplicateGroups() const { return m_duplicateGroups; }
    bool isScanningDuplicates() const { return m_isScanningDuplicates; }
    const QList<DownloadSourceGroup> &downloadSources() const { return m_downloadSources; }

    // Up to `limit` clean-up cards for the dashboard: the large enough priority kinds first,
    // then the largest other cards.
    QList<CleanupCard> homeCleanupPreviewCards(int limit) const;
    static constexpr qint64 previewPriorityMinBytes = 1'000'000;
    static constexpr qint64 previewOtherMinBytes = 5'000'000;

Q_SIGNALS:
    void changed(DashboardState::Changes what);

private:
    friend class LibraryState;

    QMap<FileCategory, qint64> m_categoryCounts;
    qint64 m_totalByteSize = 0;
    QMap<FileCategory, qint64> m_categoryBytes;
    QMap<FileCategory, Records> m_shelfPreviews;
    Records m_recentPreviews;
    Records m_recentDownloads;
    QList<DownloadAgentGroup> m_downloadApps;
    QList<CleanupCard> m_cleanupCards;
    QList<DuplicateGroup> m_duplicateGroups;
    bool m_isScanningDuplicates = false;
    QList<DownloadSourceGroup> m_downloadSources;
    Changes m_pending; // changed since the last `changed`
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DashboardState::Changes)
