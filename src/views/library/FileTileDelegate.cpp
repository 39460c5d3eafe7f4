/*
 * Paints a tile from back to front: the selection or hover fill, the preview well with its
 * thumbnail or icon, the cloud badge and the edge, then the name and detail lines. paint does the
 * fill and the texts and hands the rest to paintWell. Positions come from wellRect and the shared
 * constants, which tileHeight adds up as well, so a change to one has to keep the others in step.
 * prepareThumbnail can run ahead of paint and goes through the same fittedThumbnail call, so its
 * picture is ready when the tile is drawn. The caches are mutable because painting is const.
 */
#include "views/library/FileTileDelegate.h"

#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"
#include "views/library/FileListModel.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QStaticText>

#include <cmath>

namespace {

QFont nameFont()
{
    return TextStyles::font(TextStyle::callout, QFont::Medium);
}

QFont detailFont()
{
    return TextStyles::font(TextStyle::caption2);
}

QColor secondaryText(const QPalette &palette)
{
    return SystemColors::tint(Tint::secondary, palette);
}

QColor tertiaryText(const QPalette &palette)
{
    return Surface::withOpacity(palette.color(QPalette::WindowText), 0.4);
}

// Draws laid-out lines one under the other from the area's top.
void drawLines(QPainter &painter, const QList<QStaticText> &lines, const QFont &font, const QPointF &topLeft)
{
    const qreal spacing = QFontMetricsF(font).lineSpacing();
    QPointF at = topLeft;
    for (const QStaticText &line : lines) {
        // The position of a static text is its top left corner, not its baseline, so no ascent is
        // added. The painter's font must already be set; `font` only gives the spacing.
        painter.drawStaticText(at, line);
        at.ry() += spacing;
    }
}

} // namespace

// Room for two name lines is kept even when the name needs one, so the detail line sits at the
// same height in all tiles. With line spacings of 16 and 13 the sum is 4 + 128 + 8 + 32 + 1 + 13 +
// 4 = 190.
int FileTileDelegate::tileHeight()
{
    const QFontMetrics name(nameFont());
    const QFontMetrics detail(detailFont());
    return padding + wellHeight + wellGap + 2 * name.lineSpacing() + textGap + detail.lineSpacing() + padding;
}

QRect FileTileDelegate::wellRect(const QRect &tile)
{
    return QRect(tile.left() + padding, tile.top() + padding, tile.width() - 2 * padding, wellHeight);
}

QRectF FileTileDelegate::badgeRect(const QRect &tile)
{
    return badgeInWell(wellRect(tile));
}

QRectF FileTileDelegate::badgeInWell(const QRect &well)
{
    // The circle grows with the caption font. QRect::right() is one less than the true edge, hence
    // the + 1 below: for a well at (4, 4) of 192 by 128 and a font height of 16, the side is 24
    // and the badge starts at 195 + 1 - 8 - 24 = 164, ending 8 short of the edge at 196.
    const qreal side = QFontMetricsF(TextStyles::font(TextStyle::caption, QFont::DemiBold)).height() + 8;
    return QRectF(well.right() + 1 - badgeInset - side, well.top() + badgeInset, side, side);
}

QSize FileTileDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(200, tileHeight());
}

QPixmap FileTileDelegate::cloudSymbol(const QPalette &palette) const
{
    const QColor tint = secondaryText(palette);
    // Keyed by the tint with its alpha, so a palette with another text colour gets its own
    // picture.
    auto found = m_cloudSymbols.find(tint.rgba());
    if (found == m_cloudSymbols.end()) {
        const int side = QFontMetrics(TextStyles::font(TextStyle::caption, QFont::DemiBold)).height();
        found = m_cloudSymbols.insert(tint.rgba(), Symbol::pixmap(QStringLiteral("icloud"), side, tint));
    }
    return *found;
}

void FileTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect tile = option.rect;
    const QPalette &palette = option.palette;
    const bool selected = index.data(FileListModel::selectedRole).toBool();
    const bool hovering = option.state.testFlag(QStyle::State_MouseOver);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;

    painter->save();
    // Everything below but the badge is a copy of a prepared picture, drawn 1:1; without the
    // smooth-transform hint the raster engine copies it directly instead of filtering it. A
    // tile that is scaled or turned (on its way to the Trash) keeps the hint.
    if (painter->transform().type() <= QTransform::TxTranslate)
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Multiplied rather than set, so that a fade already on the painter is kept.
    if (index.data(FileListModel::dimmedRole).toBool())
        painter->setOpacity(painter->opacity() * FileListModel::dimmedOpacity);

    // Selection wins over hover. A tile with neither gets a transparent colour and skips the fill.
    const QColor background = selected ? Surface::selection(palette)
        : hovering                     ? Surface::withOpacity(Surface::card(palette), 0.55)
                                       : QColor(Qt::transparent);
    if (background.alpha() > 0)
        painter->drawPixmap(tile.topLeft(),
                            m_pictures.rounded(tile.size(), QRectF(QPointF(0, 0), QSizeF(tile.size())), tileRadius,
                                               background, Qt::transparent, 0, ratio));

    const QRect well = wellRect(tile);
    paintWell(*painter, well, index, palette, selected, hovering, ratio);

    const int textWidth = tile.width() - 2 * padding;
    const QFont name = nameFont();
    const QFontMetrics nameMetrics(name);
    // QRect::bottom() is also one short: in a tile at 0 the well covers 4 to 131, and the name
    // starts at 131 + 1 + 8 = 140.
    const QPointF nameTop(tile.left() + padding, well.bottom() + 1 + wellGap);
    painter->setFont(name);
    painter->setPen(index.data(FileListModel::secondaryNameRole).toBool() ? secondaryText(palette)
                                                                          : palette.color(QPalette::WindowText));
    drawLines(*painter, m_texts.lines(index.data(Qt::DisplayRole).toString(), name, textWidth, 2), name, nameTop);

    const QFont detail = detailFont();
    painter->setFont(detail);
    painter->setPen(tertiaryText(palette));
    drawLines(*painter, m_texts.lines(index.data(FileListModel::sizeAndDateRole).toString(), detail, textWidth, 1),
              detail, nameTop + QPointF(0, 2 * nameMetrics.lineSpacing() + textGap));
    painter->restore();
}

QPixmap FileTileDelegate::fittedThumbnail(const QVariant &thumbnail, const QSize &well, bool fills, qreal ratio) const
{
    return m_pictures.fitted(thumbnail.value<QPixmap>(), well, fills, wellRadius, FileListModel::wellPadding, ratio);
}

void FileTileDelegate::prepareThumbnail(const QModelIndex &index, const QRect &tile, qreal ratio) const
{
    // Size, fill flag and ratio have to match those paintWell passes later, or the prepared
    // picture is not the one it asks for. Without a thumbnail there is nothing to prepare, as
    // paintWell then draws the icon.
    const QVariant thumbnail = index.data(FileListModel::thumbnailRole);
    if (thumbnail.isValid())
        fittedThumbnail(thumbnail, wellRect(tile).size(), index.data(FileListModel::fillsPreviewRole).toBool(), ratio);
}

void FileTileDelegate::paintWell(QPainter &painter, const QRect &well, const QModelIndex &index,
                                 const QPalette &palette, bool selected, bool hovering, qreal ratio) const
{
    const bool fills = index.data(FileListModel::fillsPreviewRole).toBool();
    const QRectF wellShape(QPointF(0, 0), QSizeF(well.size()));
    painter.drawPixmap(well.topLeft(),
                       m_pictures.rounded(well.size(), wellShape, wellRadius,
                                          fills ? Surface::elevated(palette) : Surface::well(palette), Qt::transparent,
                                          0, ratio));

    const QVariant thumbnail = index.data(FileListModel::thumbnailRole);
    if (thumbnail.isValid()) {
        const QPixmap fitted = fittedThumbnail(thumbnail, well.size(), fills, ratio);
        // The size is in logical units, so a picture 384 pixels wide at ratio 2 is centred as 192.
        // Rounding keeps it on whole coordinates, which a plain copy needs: a width of 101 in a
        // well of 192 gives 45.5, drawn at 46.
        const QSizeF side = fitted.deviceIndependentSize();
        painter.drawPixmap(QPointF(well.left() + std::round((well.width() - side.width()) / 2),
                                   well.top() + std::round((well.height() - side.height()) / 2)),
                           fitted);
    } else {
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        // QRect::center() rounds down for even sizes, hence the + 1: in a well from 4 to 195 it
        // gives 99, and 99 + 1 - 24 = 76 puts the icon's middle at the true centre, 100.
        painter.drawPixmap(QPoint(well.center().x() + 1 - iconSide / 2, well.center().y() + 1 - iconSide / 2),
                           m_pictures.icon(icon, iconSide, ratio));
    }

    if (index.data(FileListModel::cloudOnlyRole).toBool()) {
        const QRectF badge = badgeInWell(well);
        // The antialiasing, pen and brush are for the badge alone and must not reach the later
        // drawing.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Surface::withOpacity(Surface::card(palette), 0.85));
        painter.drawEllipse(badge);
        const QPixmap symbol = cloudSymbol(palette);
        const QSizeF side = symbol.deviceIndependentSize();
        painter.drawPixmap(QPointF(badge.center().x() - side.width() / 2, badge.center().y() - side.height() / 2),
                           symbol);
        painter.restore();
    }

    // Drawn last, so the edge lies over the thumbnail. A line is centred on its outline, so the
    // shape is inset by half the line width, 1 or 0.5, to keep the whole line inside the picture.
    const QPixmap edge = selected
        ? m_pictures.rounded(well.size(), wellShape.adjusted(1, 1, -1, -1), wellRadius - 1, Qt::transparent,
                             palette.color(QPalette::Highlight), 2, ratio)
        : m_pictures.rounded(well.size(), wellShape.adjusted(0.5, 0.5, -0.5, -0.5), wellRadius, Qt::transparent,
                             Surface::withOpacity(Surface::hairline(palette), hovering ? 0.7 : 0.35), 1, ratio);
    painter.drawPixmap(well.topLeft(), edge);
}
