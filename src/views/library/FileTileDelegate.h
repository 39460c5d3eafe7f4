#pragma once

#include "views/common/TilePictureCache.h"
#include "views/common/TileTextCache.h"

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

class QPainter;

// Paints one tile of the file grid from the roles of FileListModel: the preview well (the
// thumbnail, else the file's icon, with the cloud badge), the name on up to two lines and the
// size and date line, with the selected and hover backgrounds and borders. The host passes
// hover as QStyle::State_MouseOver.
//
// What a tile is painted from is made once and kept (TilePictureCache, TileTextCache): the
// thumbnail fitted to the well, the icon, the rounded fills and edges and the laid-out texts,
// so that a tile whose pictures and texts were seen before paints as a few plain copies.
class FileTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int padding = 4;
    static constexpr int wellHeight = 128;
    static constexpr int wellGap = 8;
    static constexpr int textGap = 1;
    static constexpr int tileRadius = 12;
    static constexpr int wellRadius = 8;
    static constexpr int iconSide = 48;
    static constexpr int badgeInset = 8;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The height of every tile, from the fonts of its two texts.
    static int tileHeight();
    // Where the well lies in a tile.
    static QRect wellRect(const QRect &tile);
    // The cloud badge's circle in a tile.
    static QRectF badgeRect(const QRect &tile);

    // Makes the tile's thumbnail picture ahead of its paint, for a tile at `tile` painted at `ratio`.
    void prepareThumbnail(const QModelIndex &index, const QRect &tile, qreal ratio) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    static QRectF badgeInWell(const QRect &well);
    void paintWell(QPainter &painter, const QRect &well, const QModelIndex &index, const QPalette &palette,
                   bool selected, bool hovering, qreal ratio) const;
    QPixmap cloudSymbol(const QPalette &palette) const;
    QPixmap fittedThumbnail(const QVariant &thumbnail, const QSize &well, bool fills, qreal ratio) const;

    mutable QHash<QRgb, QPixmap> m_cloudSymbols;
    mutable TilePictureCache m_pictures;
    mutable TileTextCache m_texts;
};
