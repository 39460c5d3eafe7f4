/*
 * Draws a sidebar row as a button with a glyph, a title and a count. The glyph's column has a
 * fixed width even when empty, so the titles of all rows start at the same x. Painting places the
 * count at the right edge first and gives the title what remains, cutting it short if needed; the
 * count itself is never shortened. A new count or highlight repaints the row only if the value
 * differs.
 */
#include "clipboard/views/ClipSidebarRow.h"

#include "views/design/Radius.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int paddingX = 8;
constexpr int paddingY = 5;
constexpr int gap = 8;
constexpr int glyphColumn = 18;
constexpr int iconSide = 16;
constexpr int dotSide = 9;
constexpr int symbolSide = 14;
constexpr int minimumGap = 4;

// Shared by the size hint and the painting, so the count is measured in the font it is drawn in.
QFont countFont()
{
    return TextStyles::font(TextStyle::caption);
}

} // namespace

ClipSidebarRow::ClipSidebarRow(const ClipFilter &filter, const QString &title, QWidget *parent)
    : QAbstractButton(parent), m_filter(filter)
{
    setObjectName(QStringLiteral("sidebarRow"));
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // The row takes focus from the Tab key but not from a click, so clicking it does not bring up
    // the focus outline.
    setFocusPolicy(Qt::TabFocus);
    setFont(TextStyles::font(TextStyle::callout));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ClipSidebarRow::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    update();
}

void ClipSidebarRow::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

QSize ClipSidebarRow::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = paddingX + glyphColumn + gap + metrics.horizontalAdvance(text()) + minimumGap
                      + QFontMetrics(countFont()).horizontalAdvance(QString::number(m_count)) + paddingX;
    return {width, std::max(metrics.height(), iconSide) + 2 * paddingY};
}

QSize ClipSidebarRow::minimumSizeHint() const
{
    // Title and count share the 20 pixels here, 62 in all with the glyph and padding. As the count
    // is placed first, the title gives way.
    return {paddingX + glyphColumn + gap + 20 + paddingX, sizeHint().height()};
}

void ClipSidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, Radius::small, Radius::small);
    if (m_highlighted)
        painter.fillPath(shape, Surface::selectionStrong(palette()));
    // Drawn after the fill, so a highlighted row shows its focus too. No brush is set yet, so only
    // the outline appears.
    if (hasFocus()) {
        painter.setPen(QPen(Surface::withOpacity(palette().color(QPalette::Highlight), 0.7), 1));
        painter.drawPath(shape);
    }

    const int midY = height() / 2;
    const QRect column(paddingX, 0, glyphColumn, height());
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    if (m_appIcon) {
        // QRect::center() rounds down: for the column from 8 to 25 it gives 16, and the added 1
        // makes up for that. The icon then covers 9 to 24, with one pixel free on each side.
        const QRect box(column.center().x() - iconSide / 2 + 1, midY - iconSide / 2, iconSide, iconSide);
        m_appIcon->paint(&painter, box);
    } else if (m_dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*m_dot);
        painter.drawEllipse(QRectF(column.center().x() + 1 - dotSide / 2.0, midY - dotSide / 2.0, dotSide, dotSide));
    } else if (!m_symbol.isEmpty()) {
        const QPixmap glyph = Symbol::pixmap(m_symbol, symbolSide, palette().color(QPalette::WindowText));
        painter.drawPixmap(QPoint(column.center().x() + 1 - symbolSide / 2, midY - symbolSide / 2), glyph);
    }

    const QString count = QString::number(m_count);
    const QFont numbers = countFont();
    const int countWidth = QFontMetrics(numbers).horizontalAdvance(count);
    const int countX = width() - paddingX - countWidth;
    painter.setFont(numbers);
    painter.setPen(secondary);
    painter.drawText(QRect(countX, 0, countWidth, height()), Qt::AlignVCenter | Qt::AlignRight, count);

    // QRect::right() is the last pixel inside the column, hence the 1: 25 + 1 + 8 = 34.
    const int titleX = column.right() + 1 + gap;
    // In a very narrow row the count may reach into the title's place, and the width must not go
    // negative.
    const int titleWidth = std::max(0, countX - minimumGap - titleX);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, titleWidth);
    painter.drawText(QRect(titleX, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}
