#pragma once

#include "domain/FileRecord.h"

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

class LibraryViewModel;

// The library's result files as an item model, for the file grid and the file list: one row
// per file of the view model's `files`, in its order, and the list's five columns (the grid
// shows the first). Roles are computed from the record when asked; the selected, trashing and
// selection-mode roles read the view model, and dataChanged follows its signals.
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

    explicit FileListModel(LibraryViewModel &model, QObject *parent = nullptr);
    ~FileListModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    LibraryViewModel &library() const { return m_model; }
    std::shared_ptr<FileRecord> record(int row) const;
    QUuid fileID(int row) const;
    // The row of the file, or -1.
    int rowOf(const QUuid &fileID) const;

    // Thumbnails: the source (by default the view model's thumbnails), and the rows the view shows now.
    // Rows already kept or under way are skipped; the rows asked for earlier that were not
    // started yet are forgotten.
    void setThumbnailSource(ThumbnailSource source);
    void requestThumbnails(int firstRow, int lastRow);
    int runningThumbnailRequests() const { return m_running.size(); }
    int waitingThumbnailRequests() const { return m_waiting.size(); }
    int cachedThumbnailCount() const { return m_thumbnails.count(); }

private:
    struct Thumbnail
    {
        QPixmap pixmap; // null when the file has none
        qint64 byteSize = 0;
        double modifiedAt = 0;
    };

    void filesReset();
    void allRowsChanged(const QList<int> &roles);
    const Thumbnail *keptThumbnail(const FileRecord &record) const;
    QIcon icon(const FileRecord &file) const;
    // The system's time zone, looked up again once it is older than zoneLifetimeMs.
    const QTimeZone &systemZone() const;
    void pump();
    void start(std::shared_ptr<FileRecord> record);
    void arrived(const std::shared_ptr<FileRecord> &record, const std::optional<QImage> &image);

    LibraryViewModel &m_model;
    QHash<QUuid, int> m_rows;              // file id → row, rebuilt with the files
    mutable QHash<QString, QIcon> m_icons; // by stored content type
    mutable QTimeZone m_zone;
    mutable QElapsedTimer m_zoneAge;
    ThumbnailSource m_source;
    QCache<QUuid, Thumbnail> m_thumbnails;
    QSet<QUuid> m_running;
    QList<std::shared_ptr<FileRecord>> m_waiting;
};
