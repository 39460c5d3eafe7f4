#include "views/library/FileTileDelegate.h"

#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"
#include "views/library/FileListModel.h"

#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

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

QPainterPath rounded(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The text on at most `maxLines` lines of `width`, the last one elided.
void drawWrapped(QPainter &painter, const QString &text, const QFont &font, const QRectF &area, int maxLines)
{
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = area.top();
    for (int line = 0; line < maxLines; ++line) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid())
            break;
        textLine.setLineWidth(area.width());
        const int start = textLine.textStart();
        const bool last = line == maxLines - 1;
        if (last && start + textLine.textLength() < text.size()) {
            const QString rest = metrics.elidedText(text.mid(start), Qt::ElideRight, area.width());
            painter.drawText(QPointF(area.left(), y + metrics.ascent()), rest);
            break;
        }
        painter.drawText(QPointF(area.left(), y + metrics.ascent()), text.mid(start, textLine.textLength()).trimmed());
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}

} // namespace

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

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (index.data(FileListModel::dimmedRole).toBool())
        painter->setOpacity(painter->opacity() * FileListModel::dimmedOpacity);

    if (selected)
        painter->fillPath(rounded(tile, tileRadius), Surface::selection(palette));
    else if (hovering)
        painter->fillPath(rounded(tile, tileRadius), Surface::withOpacity(Surface::card(palette), 0.55));

    const QRect well = wellRect(tile);
    paintWell(*painter, well, index, palette, selected, hovering);

    const int textWidth = tile.width() - 2 * padding;
    const QFont name = nameFont();
    const QFontMetrics nameMetrics(name);
    const QRectF nameArea(tile.left() + padding, well.bottom() + 1 + wellGap, textWidth, 2 * nameMetrics.lineSpacing());
    painter->setFont(name);
    painter->setPen(index.data(FileListModel::secondaryNameRole).toBool() ? secondaryText(palette)
                                                                          : palette.color(QPalette::WindowText));
    drawWrapped(*painter, index.data(Qt::DisplayRole).toString(), name, nameArea, 2);

    const QFont detail = detailFont();
    const QFontMetrics detailMetrics(detail);
    painter->setFont(detail);
    painter->setPen(tertiaryText(palette));
    const QString line =
        detailMetrics.elidedText(index.data(FileListModel::sizeAndDateRole).toString(), Qt::ElideRight, textWidth);
    painter->drawText(QPointF(nameArea.left(), nameArea.bottom() + textGap + detailMetrics.ascent()), line);
    painter->restore();
}

void FileTileDelegate::paintWell(QPainter &painter, const QRect &well, const QModelIndex &index,
                                 const QPalette &palette, bool selected, bool hovering) const
{
    const bool fills = index.data(FileListModel::fillsPreviewRole).toBool();
    const QPainterPath shape = rounded(well, wellRadius);
    painter.fillPath(shape, fills ? Surface::elevated(palette) : Surface::well(palette));

    const QVariant thumbnail = index.data(FileListModel::thumbnailRole);
    painter.save();
    painter.setClipPath(shape);
    if (thumbnail.isValid()) {
        const QPixmap pixmap = thumbnail.value<QPixmap>();
        const QSizeF logical = pixmap.deviceIndependentSize();
        if (fills) {
            const QSizeF drawn = logical.scaled(well.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(well.center().x() + 0.5 - drawn.width() / 2,
                                well.center().y() + 0.5 - drawn.height() / 2, drawn.width(), drawn.height());
            painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
        } else {
            const QRectF area = QRectF(well).adjusted(FileListModel::wellPadding, FileListModel::wellPadding,
                                                      -FileListModel::wellPadding, -FileListModel::wellPadding);
            const QSizeF drawn = logical.scaled(area.size(), Qt::KeepAspectRatio);
            const QRectF target(area.center().x() - drawn.width() / 2, area.center().y() - drawn.height() / 2,
                                drawn.width(), drawn.height());
            painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
        }
    } else {
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        const QRect target(well.center().x() + 1 - iconSide / 2, well.center().y() + 1 - iconSide / 2, iconSide,
                           iconSide);
        icon.paint(&painter, target);
    }
    painter.restore();

    if (index.data(FileListModel::cloudOnlyRole).toBool()) {
        const QRectF badge = badgeInWell(well);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Surface::withOpacity(Surface::card(palette), 0.85));
        painter.drawEllipse(badge);
        const QPixmap symbol = cloudSymbol(palette);
        const QSizeF side = symbol.deviceIndependentSize();
        painter.drawPixmap(QPointF(badge.center().x() - side.width() / 2, badge.center().y() - side.height() / 2),
                           symbol);
    }

    const QRectF edge = QRectF(well).adjusted(0.5, 0.5, -0.5, -0.5);
    if (selected) {
        painter.setPen(QPen(palette.color(QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rounded(QRectF(well).adjusted(1, 1, -1, -1), wellRadius - 1));
    } else {
        painter.setPen(QPen(Surface::withOpacity(Surface::hairline(palette), hovering ? 0.7 : 0.35), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rounded(edge, wellRadius));
    }
}
