/*
 * Arranges items in equal columns, row by row. arrange() does both the measuring and the placing:
 * heightForWidth() runs it without applying, setGeometry() runs it again and moves the items, so
 * the height promised and the height used come from the same arithmetic. columns() decides the
 * column count and widths, and currentColumns() gives its plain result for the present width,
 * before any spreading of few items.
 */
#include "views/dashboard/AdaptiveGridLayout.h"

#include "views/common/GridColumns.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

AdaptiveGridLayout::Columns AdaptiveGridLayout::columns(int width, int minimum, std::optional<int> maximum, int spacing)
{
    // The cells share the whole width; an item is as wide as its cell, up to the maximum.
    const GridColumns cells = GridColumns::forWidth(width, minimum, std::nullopt, spacing);
    Columns result;
    result.count = cells.columns;
    result.cellWidth = cells.tileWidth;
    // In a column 160 wide with a maximum of 120, the item is 120 wide and the other 40 are left
    // for the alignment to share out.
    result.itemWidth = maximum ? std::min<qreal>(*maximum, result.cellWidth) : result.cellWidth;
    return result;
}

AdaptiveGridLayout::AdaptiveGridLayout(int minimumItemWidth, std::optional<int> maximumItemWidth, int columnSpacing,
                                       int rowSpacing, Qt::Alignment itemAlignment, QWidget *parent)
    : QLayout(parent), m_minimumItemWidth(minimumItemWidth), m_maximumItemWidth(maximumItemWidth),
      m_columnSpacing(columnSpacing), m_rowSpacing(rowSpacing), m_itemAlignment(itemAlignment)
{
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    // The layout owns its items, and QLayout's destructor does not delete those a subclass stores.
    // takeAt() returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

AdaptiveGridLayout::Columns AdaptiveGridLayout::currentColumns() const
{
    const QRect inner = contentsRect();
    return columns(inner.width(), m_minimumItemWidth, m_maximumItemWidth, m_columnSpacing);
}

void AdaptiveGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int AdaptiveGridLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *AdaptiveGridLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index out of range must
    // give null.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *AdaptiveGridLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize AdaptiveGridLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // The preferred width holds two columns at their minimum: 310 for a minimum of 150 and a
    // spacing of 10, without margins.
    const int width = 2 * m_minimumItemWidth + m_columnSpacing + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize AdaptiveGridLayout::minimumSize() const
{
    // The height follows the width (heightForWidth); the narrowest layout's height is no
    // minimum for a wider one.
    const QMargins margins = contentsMargins();
    return {m_minimumItemWidth + margins.left() + margins.right(), margins.top() + margins.bottom()};
}

Qt::Orientations AdaptiveGridLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // Margins come off the width before measuring and are added to the height after. The
    // rectangle's height can be 0 because arrange() never reads it.
    return arrange(QRect(0, 0, width - margins.left() - margins.right(), 0), false) + margins.top() + margins.bottom();
}

void AdaptiveGridLayout::setGeometry(const QRect &rect)
{
    // Must come first: the base class stores the rectangle from which contentsRect() is worked
    // out.
    QLayout::setGeometry(rect);
    arrange(contentsRect(), true);
}

int AdaptiveGridLayout::arrange(const QRect &rect, bool apply) const
{
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : m_items) {
        // The item of a hidden widget counts as empty, so it takes no cell and the later ones move
        // up.
        if (!item->isEmpty())
            visible.append(item);
    }
    if (visible.isEmpty())
        return 0;
    Columns grid = columns(rect.width(), m_minimumItemWidth, m_maximumItemWidth, m_columnSpacing);
    if (m_spreadsItems && grid.count > visible.size()) {
        // Fewer items than columns: they share the row between them.
        grid.count = int(visible.size());
        // For example, two items in a width of 500 with a spacing of 10 get (500 - 10) / 2 = 245
        // each, even if three columns would fit.
        grid.cellWidth = std::max<qreal>(0, qreal(rect.width() - m_columnSpacing * (grid.count - 1)) / grid.count);
        grid.itemWidth = m_maximumItemWidth ? std::min<qreal>(*m_maximumItemWidth, grid.cellWidth) : grid.cellWidth;
    }
    // Rounded down, so an item is never wider than its column. Heights are measured at this same
    // whole width.
    const int itemWidth = std::max(0, int(std::floor(grid.itemWidth)));
    int y = rect.y();
    for (qsizetype rowStart = 0; rowStart < visible.size(); rowStart += grid.count) {
        const qsizetype rowEnd = std::min<qsizetype>(rowStart + grid.count, visible.size());
        int rowHeight = 0;
        for (qsizetype i = rowStart; i < rowEnd; ++i) {
            QLayoutItem *item = visible.at(i);
            // The row's height must be known before any of its items is placed, hence two passes
            // over the row.
            const int height = item->hasHeightForWidth() ? item->heightForWidth(itemWidth) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, height);
        }
        if (apply) {
            for (qsizetype i = rowStart; i < rowEnd; ++i) {
                const qreal cellX = rect.x() + (i - rowStart) * (grid.cellWidth + m_columnSpacing);
                qreal x = cellX;
                // Without a centre or right flag the item stays at the left of its column.
                if (m_itemAlignment & Qt::AlignHCenter)
                    x += (grid.cellWidth - itemWidth) / 2;
                else if (m_itemAlignment & Qt::AlignRight)
                    x += grid.cellWidth - itemWidth;
                // Each position is rounded from the exact one, so errors do not add up along the
                // row: with columns of 100.4 and a spacing of 10, the third starts at 220.8 and
                // goes to 221.
                visible.at(i)->setGeometry(QRect(int(std::round(x)), y, itemWidth, rowHeight));
            }
        }
        y += rowHeight;
        // Spacing goes only between rows, so the returned height has none after the last.
        if (rowEnd < visible.size())
            y += m_rowSpacing;
    }
    return y - rect.y();
}
