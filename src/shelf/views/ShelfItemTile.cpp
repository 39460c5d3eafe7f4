/*
 * Lays out and paints one grid cell from a Content value, and words its size line. Positions
 * derive from the cell's rectangle through tileRect and wellRect, and cellHeight adds up the same
 * paddings, gaps and font heights that paint uses, so a change to one needs the same change in the
 * other. Painting runs from back to front: selection, well, picture or symbol, check, then the two
 * lines of text. Rounded shapes, thumbnails and icons come from m_pictures, which is why paint is
 * not const.
 */
#include "shelf/views/ShelfItemTile.h"

#include "domain/ByteCountFormat.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

QFont titleFont()
{
    return TextStyles::font(TextStyle::caption, QFont::Medium);
}

QFont sizeFont()
{
    return TextStyles::font(TextStyle::caption2);
}

} // namespace

QString ShelfItemTile::sizeLine(const Content &content)
{
    switch (content.item.content.kind) {
    case ShelfItem::Content::Kind::link:
        return QStringLiteral("Link");
    case ShelfItem::Content::Kind::text:
        return QStringLiteral("Note");
    case ShelfItem::Content::Kind::file:
        break;
    }
    if (content.estimate) {
        QString line = ByteCountFormat::string(content.estimate->originalBytes);
        // An original of 5000 bytes predicted at 3000 shows both sizes around the arrow; predicted
        // at 5000 it shows one.
        if (content.estimate->outputBytes != content.estimate->originalBytes)
            line += QStringLiteral(" \u2192 ") + ByteCountFormat::string(content.estimate->outputBytes);
        return line;
    }
    // Reached only without an estimate, so an estimate that is present wins over the failure flag.
    // The ellipsis is left for a file whose estimate has neither arrived nor failed.
    if (content.estimateFailed)
        return content.knownSize ? ByteCountFormat::string(*content.knownSize) : QString();
    return QStringLiteral("\u2026");
}

QString ShelfItemTile::helpText(const ShelfItem &item)
{
    return item.content.kind == ShelfItem::Content::Kind::file ? item.filePath() : item.shownTitle();
}

int ShelfItemTile::cellHeight()
{
    // The fixed parts take 88 pixels (8 of padding, 72 of well and two gaps of 4); the two font
    // heights come on top.
    return 2 * padding + wellHeight + gap + QFontMetrics(titleFont()).height() + gap
           + QFontMetrics(sizeFont()).height();
}

QRect ShelfItemTile::tileRect(const QRect &cell)
{
    return cell.adjusted(padding, padding, -padding, -padding);
}

QRect ShelfItemTile::wellRect(const QRect &cell)
{
    const QRect tile = tileRect(cell);
    return QRect(tile.left(), tile.top(), tile.width(), wellHeight);
}

void ShelfItemTile::paint(QPainter &painter, const QRect &cell, const Content &content, const QPalette &palette,
                          qreal ratio)
{
    const QColor accent = palette.color(QPalette::Highlight);
    // An explicit opacity wins over the selected flag, so a tile just deselected can still show
    // its fading border.
    const qreal selection = content.selectionOpacity.value_or(content.selected ? 1.0 : 0.0);
    if (selection > 0) {
        // In the picture's own coordinates, not the cell's: the shape starts at (1, 1) and
        // drawPixmap moves the whole picture to the cell's corner.
        const QRectF shape = QRectF(0, 0, cell.width(), cell.height()).adjusted(1, 1, -1, -1);
        const qreal opacity = painter.opacity();
        // Multiplied into the painter's opacity, so a fade of the whole tile still applies: 0.5
        // outside and 0.5 here give 0.25. The old value is put back below, or the well and text
        // would fade as well.
        painter.setOpacity(opacity * std::min(selection, 1.0));
        painter.drawPixmap(cell.topLeft(), m_pictures.rounded(cell.size(), shape, cellRadius,
                                                              Surface::withOpacity(accent, 0.28), accent, 2, ratio));
        painter.setOpacity(opacity);
    }

    const QRect well = wellRect(cell);
    painter.drawPixmap(well.topLeft(), m_pictures.rounded(well.size(), QRectF(QPointF(0, 0), well.size()), wellRadius,
                                                          Surface::well(palette), Qt::transparent, 0, ratio));
    switch (content.item.content.kind) {
    case ShelfItem::Content::Kind::file:
        if (!content.thumbnail.isNull()) {
            const QPixmap fitted = m_pictures.fitted(content.thumbnail, well.size(), false, wellRadius,
                                                     thumbnailPadding, ratio);
            // The pixmap's plain size is in device pixels. Centring needs logical ones: at a ratio
            // of 2, a picture of 184 by 144 pixels takes 92 by 72.
            const QSizeF shown = fitted.deviceIndependentSize();
            painter.drawPixmap(QPointF(well.left() + (well.width() - shown.width()) / 2,
                                       well.top() + (well.height() - shown.height()) / 2),
                               fitted);
        } else {
            const QPixmap icon = m_pictures.icon(content.icon, iconSide, ratio);
            painter.drawPixmap(well.left() + (well.width() - iconSide) / 2, well.top() + (well.height() - iconSide) / 2,
                               icon);
        }
        break;
    case ShelfItem::Content::Kind::link:
    case ShelfItem::Content::Kind::text: {
        const bool link = content.item.content.kind == ShelfItem::Content::Kind::link;
        const QColor tint = link ? SystemColors::color(SystemColor::blue, palette)
                                 : SystemColors::tint(Tint::secondary, palette);
        const QPixmap symbol = Symbol::pixmap(link ? QStringLiteral("link") : QStringLiteral("text.alignleft"),
                                              symbolSide, tint);
        painter.drawPixmap(well.left() + (well.width() - symbolSide) / 2,
                           well.top() + (well.height() - symbolSide) / 2, symbol);
        break;
    }
    }
    if (content.showsResult) {
        // QRect::right() is the last pixel inside, hence the + 1. In a well covering x 0 to 91 the
        // check starts at 91 - 4 - 16 + 1 = 72 and ends at 87, which leaves 4 pixels free; the
        // same holds at the bottom.
        const QRect check(well.right() - 4 - checkSide + 1, well.bottom() - 4 - checkSide + 1, checkSide, checkSide);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(SystemColors::color(SystemColor::green, palette));
        painter.drawEllipse(check);
        // The inset of 3 on each side leaves 10 of the circle's 16 pixels, the very size asked of
        // the symbol, so it is drawn unscaled. Changing one number means changing the other.
        painter.drawPixmap(check.adjusted(3, 3, -3, -3), Symbol::pixmap(QStringLiteral("checkmark"), checkSide - 6,
                                                                         Qt::white));
        painter.restore();
    }

    const QRect tile = tileRect(cell);
    const QFont title = titleFont();
    const QFont size = sizeFont();
    // bottom() is the well's last row, so the + 1 steps past it. In a cell at y 0 the well covers
    // rows 4 to 75 and the title starts at 80.
    const int titleTop = well.bottom() + 1 + gap;
    const int titleHeight = QFontMetrics(title).height();
    painter.save();
    painter.setFont(title);
    painter.setPen(palette.color(QPalette::WindowText));
    // A cut in the middle keeps the end of a file's title readable, where an extension would
    // stand.
    const Qt::TextElideMode elide =
        content.item.content.kind == ShelfItem::Content::Kind::file ? Qt::ElideMiddle : Qt::ElideRight;
    const QString shownTitle = QFontMetrics(title).elidedText(content.item.shownTitle(), elide, tile.width());
    painter.drawText(QRect(tile.left(), titleTop, tile.width(), titleHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                     shownTitle);
    painter.setFont(size);
    painter.setPen(SystemColors::tint(Tint::secondary, palette));
    const QString line = QFontMetrics(size).elidedText(sizeLine(content), Qt::ElideRight, tile.width());
    painter.drawText(QRect(tile.left(), titleTop + titleHeight + gap, tile.width(), QFontMetrics(size).height()),
                     Qt::AlignHCenter | Qt::AlignVCenter, line);
    painter.restore();
}
