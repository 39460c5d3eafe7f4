/*
 * Draws a duplicate group as a two-line row and tells the list how tall such a row is. sizeHint
 * and paint build the same fonts and use the same paddings, so the height reserved is the height
 * the painting expects; change one together with the other. The texts come from the model through
 * the display role and detailRole, and nothing is kept between calls.
 */
#include "views/dashboard/DuplicateGroupDelegate.h"

#include "views/dashboard/DuplicateGroupListModel.h"
#include "views/design/Radius.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QPainter>

namespace {

constexpr int kSymbolSide = 18;
constexpr int kChevronSide = 10;
constexpr int kTextGap = 2;

QFont titleFont()
{
    return TextStyles::font(TextStyle::body, QFont::Medium);
}

QFont detailFont()
{
    return TextStyles::font(TextStyle::caption);
}

} // namespace

QSize DuplicateGroupDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Two text lines with their gap, the padding above and below, and the space between rows:
    // lines of 16 and 13 px give 16 + 2 + 13 + 20 + 6 = 57.
    const int texts = QFontMetrics(titleFont()).height() + kTextGap + QFontMetrics(detailFont()).height();
    return {option.rect.width(), texts + 2 * kRowPadding + kRowGap};
}

void DuplicateGroupDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    const QPalette &palette = option.palette;
    // Half the gap comes off the top and half off the bottom, so neighbouring rows stand 3 + 3 = 6
    // px apart.
    const QRectF row = QRectF(option.rect).adjusted(kRowInset, kRowGap / 2.0, -kRowInset, -kRowGap / 2.0);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Surface::withOpacity(Surface::hairline(palette), hovered ? 0.9 : 0.45), 1));
    painter->setBrush(hovered ? Surface::selection(palette) : Surface::card(palette));
    // The half pixel puts the 1 px pen on pixel centres, which keeps the antialiased border sharp.
    painter->drawRoundedRect(row.adjusted(0.5, 0.5, -0.5, -0.5), Radius::medium, Radius::medium);
    if (focused) {
        painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        // Inset by half of the 2 px pen, so the ring's outer edge meets the row's edge and is not
        // cut off.
        painter->drawRoundedRect(row.adjusted(1, 1, -1, -1), Radius::medium, Radius::medium);
    }

    const QColor secondary = palette.color(QPalette::PlaceholderText);
    const QRectF inner = row.adjusted(kRowPadding + 4, kRowPadding, -(kRowPadding + 4), -kRowPadding);
    const QPointF symbolAt(inner.left(), inner.center().y() - kSymbolSide / 2.0);
    painter->drawPixmap(symbolAt, Symbol::pixmap(QStringLiteral("doc.on.doc"), kSymbolSide, secondary));

    const QPointF chevronAt(inner.right() - kChevronSide, inner.center().y() - kChevronSide / 2.0);
    painter->drawPixmap(
        chevronAt, Symbol::pixmap(QStringLiteral("chevron.right"), kChevronSide, Surface::withOpacity(secondary, 0.6)));

    const qreal textLeft = inner.left() + kSymbolSide + 10;
    // The room between symbol and chevron, 10 px clear of each. Both texts are elided to it, so
    // neither runs under the chevron.
    const qreal textWidth = inner.right() - kChevronSide - 10 - textLeft;
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics detailMetrics(detailFont());
    const qreal textHeight = titleMetrics.height() + kTextGap + detailMetrics.height();
    // The two lines are centred as one block; y is then the top of the title and later of the
    // detail.
    qreal y = inner.center().y() - textHeight / 2;

    painter->setFont(titleFont());
    painter->setPen(palette.color(QPalette::Text));
    const QString title = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(title, Qt::ElideRight, int(textWidth)));
    y += titleMetrics.height() + kTextGap;
    painter->setFont(detailFont());
    painter->setPen(secondary);
    const QString detail = index.data(DuplicateGroupListModel::detailRole).toString();
    painter->drawText(QRectF(textLeft, y, textWidth, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      detailMetrics.elidedText(detail, Qt::ElideRight, int(textWidth)));
    painter->restore();
}
