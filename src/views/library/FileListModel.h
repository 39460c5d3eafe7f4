#pragma once

#include "domain/FileCategory.h"
#include "domain/FileRecord.h"
#include "domain/SidebarTool.h"
#include "library/search/ParsedQuery.h"
#include "views/common/IdListDiff.h"

#include <QAbstractListModel>
#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QTimeZone>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LibraryCommands;
class LibraryState;

// The library's result files as an item model, for the file grid and the file list: one row
// per file of the results' `files`, in their order, and the list's five columns (the grid
// shows the first). Roles are computed from the record when asked; the selected, trashing and
// selection-mode roles read the selection and the moves to the Trash, and dataChanged follows
// their state objects. Thumbnails are asked of `commands`.
//
// A new list for the same place (a reload, a scan batch, files going to the Trash) is passed
// on as what changed: rows removed, moved and inserted, then dataChanged for the records that
// were written since they were shown, so that views keep their scroll position and selection.
// Another category, tool, root, download host or search resets the model, and so does a
// change that would take more steps than a reset is worth.
//
// Thumbnails are asked for by the view for the rows it shows (requestThumbnails); the model
// keeps a few requests running at a time, keeps what arrives in a bounded cache keyed by file
// id (and the size and date it was made for), and drops a result whose file is no longer
// listed.
class FileListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Column { nameColumn, kindColumn, sizeColumn, modifiedColumn, locationColumn, columnTotal };

    enum Role {
        fileIDRole = Qt::UserRole + 1, // QUuid
        sizeTextRole,                  // "1.2 MB"
        dateTextRole,                  // "Jan 5, 2025"
        dateTimeTextRole,              // "Jan 5, 2025, 3:07 PM"
        sizeAndDateRole,               // "1.2 MB · Jan 5, 2025"
        kindRole,                      // the kind label
        locationRole,                  // the path
        selectedRole,                  // bool: in the view model's selection
        selectionModeRole,             // bool: the view model is in selection mode
        trashingRole,                  // bool: being moved to the Trash
        dimmedRole,                    // bool: unavailable (drawn at 0.55)
        secondaryNameRole,             // bool: missing or unavailable (name in the secondary colour)
        cloudOnlyRole,                 // bool
        fillsPreviewRole,              // bool: an image or a video
        isImageRole,                   // bool: its category is images
        thumbnailRole,                 // QPixmap, absent until one has arrived
    };

    // Asks for the picture of a file at a size in points; none when there is none.
    using ThumbnailSource =
        std::function<QCoro::Task<std::optional<QImage>>(std::shared_ptr<FileRecord> record, QSizeF size)>;

    // The size asked of the thumbnail source, and the largest preview well a thumbnail is
    // drawn in (pictures are kept scaled down to it).
    static constexpr QSizeF thumbnailSize{360, 360};
    static constexpr QSize largestWell{200, 128};
    static constexpr int wellPadding = 8;
    // Requests running at once, and the cache's budget in kilobytes.
    static constexpr int maxThumbnailRequests = 6;
    static constexpr int thumbnailCacheKilobytes = 48 * 1024;
    static constexpr qreal dimmedOpacity = 0.55;
    static constexpr int zoneLifetimeMs = 1000;
    // The most removed ranges, inserted ranges and moved rows a change is passed on with; a
    // larger one, or one that moves most of the rows, is a reset.
    static constexpr int maxChangeSteps = IdListDiff::defaultMaxSteps;

    FileListModel(const LibraryState &state, LibraryCommands &commands, QObject *parent = nullptr);
    ~FileListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    std::shared_ptr<FileRecord> record(int row) const;
    QUuid fileID(int row) const;
    // The row of the file, or -1.
    int rowOf(const QUuid &fileID) const;

    // Thumbnails: the source (by default the view model's thumbnails), and the rows the view shows now.
    // Rows already kept or under way are skipped; the rows asked for earlier that were not
    // started yet are forgotten.
    void setThumbnailSource(ThumbnailSource source);
    void requestThumbnails(int firstRow, int lastRow);
    // The view model's thumbnails were emptied: the kept ones go, and the rows shown last are
    // asked for again.
    void dropThumbnails();
    int runningThumbnailRequests() const { return m_running.size(); }
    int waitingThumbnailRequests() const { return m_waiting.size(); }
    int cachedThumbnailCount() const { return m_thumbnails.count(); }

    // Whether rows are being removed, moved or inserted now (the intermediate lists of a
    // change passed on in place).
    bool isChangingRows() const { return m_diff.isApplying(); }

Q_SIGNALS:
    // A new list was passed on in place (not by a reset); its last signal was sent.
    void rowsChangedInPlace();

private:
    // Sends the row steps of a change.
    friend class IdListDiff;

    using Records = QList<std::shared_ptr<FileRecord>>;

    // What the view model lists files for: a list for another one is a new list, not a change.
    struct Place
    {
        FileCategory category = FileCategory::home;
        std::optional<SidebarTool> tool;
        std::optional<QUuid> rootID;
        std::optional<QString> sourceHost;
        ParsedQuery query;

        bool operator==(const Place &) const = default;
    };

    struct Thumbnail
    {
        QPixmap pixmap; // null when the file has none
        qint64 byteSize = 0;
        double modifiedAt = 0;
    };

    Place currentPlace() const;
    void filesChanged();
    // Passes the change from the shown list to `next` on as rows removed, moved, inserted and
    // changed; false, with nothing sent, when a reset is due instead.
    bool changeInPlace(const Records &next);
    // Shows `next`: the rows by id, the revisions they were shown at, no waiting thumbnails.
    void adopt(const Records &next);
    void allRowsChanged(const QList<int> &roles);
    const Thumbnail *keptThumbnail(const FileRecord &record) const;
    QIcon icon(const FileRecord &file) const;
    // The system's time zone, looked up again once it is older than zoneLifetimeMs.
    const QTimeZone &systemZone() const;
    void pump();
    void start(std::shared_ptr<FileRecord> record);
    void arrived(const std::shared_ptr<FileRecord> &record, const std::optional<QImage> &image);

    const LibraryState &m_state;
    Records m_shown; // the rows; while a change is sent, the list before it
    Records m_next;  // while a change is sent, the list after it
    // What a change is worked out and sent with, kept from one change to the next.
    IdListDiff m_diff{maxChangeSteps};
    std::vector<quint64> m_nextRevisions;
    QHash<QUuid, int> m_rows;         // file id → row, rebuilt with the files
    std::vector<quint64> m_revisions; // each row's record revision when it was shown
    Place m_place;                    // where m_shown was listed
    bool m_filesChangedAgain = false;      // the files changed while a change was passed on
    mutable QHash<QString, QIcon> m_icons; // by stored content type
    mutable QTimeZone m_zone;
    mutable QElapsedTimer m_zoneAge;
    ThumbnailSource m_source;
    QCache<QUuid, Thumbnail> m_thumbnails;
    QSet<QUuid> m_running;
    QList<std::shared_ptr<FileRecord>> m_waiting;
    std::optional<std::pair<int, int>> m_requestedRows; // the rows the view asked for last
};
