/*
 * Places items from left to right and starts a new row when the next one would pass the right
 * edge. arrange() and place() each hold the wrapping rule, one to find the height and the other
 * the corners, so a change to one must be made in both or the height reported won't fit the rows
 * placed. Both work on the sizes from itemSizes(), which leaves out empty items.
 */
#include "clipboard/views/FlowLayout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt() gives them up one by one and returns null once none is
    // left, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// A negative width means no limit. At width 100 and spacing 4, three items of 40 by 20 make two
// rows: the third would reach 88 + 40 = 128, so it starts at y = 24 and the height is 44.
FlowLayout::Extent FlowLayout::arrange(int width, const QList<QSize> &sizes, int spacing)
{
    const bool limited = width >= 0;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    int widest = 0;
    for (const QSize &size : sizes) {
        // The test for x > 0 keeps an item wider than the row on the row it starts, instead of
        // leaving an empty one above it.
        if (limited && x > 0 && x + size.width() > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        x += size.width() + spacing;
        widest = std::max(widest, x);
        rowHeight = std::max(rowHeight, size.height());
    }
    return {widest, y + rowHeight};
}

QSize FlowLayout::measure(std::optional<int> width, const QList<QSize> &sizes, int spacing)
{
    const Extent extent = arrange(width.value_or(-1), sizes, spacing);
    return {width.value_or(extent.width), extent.height};
}

QList<QPoint> FlowLayout::place(const QRect &bounds, const QList<QSize> &sizes, int spacing)
{
    QList<QPoint> corners;
    corners.reserve(sizes.size());
    // The right edge as a position past the last pixel, so that an item ending exactly there
    // stays on its row.
    const int right = bounds.x() + bounds.width();
    int x = bounds.x();
    int y = bounds.y();
    int rowHeight = 0;
    for (const QSize &size : sizes) {
        if (x + size.width() > right && x > bounds.x()) {
            x = bounds.x();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        corners.append(QPoint(x, y));
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    return corners;
}

void FlowLayout::setSpacing(int spacing)
{
    m_spacing = spacing;
    invalidate();
}

int FlowLayout::spacing() const
{
    return m_spacing;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // Stops at 0 because arrange() would take a negative width as unlimited and report a single
    // row.
    const int inner = std::max(0, width - margins.left() - margins.right());
    return arrange(inner, itemSizes(inner), m_spacing).height + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const Extent extent = arrange(-1, itemSizes(-1), m_spacing);
    return QSize(extent.width, extent.height).grownBy(margins);
}

QSize FlowLayout::minimumSize() const
{
    // As narrow as the widest item can be: everything else wraps, and an item may be narrowed.
    int widest = 0;
    for (const QLayoutItem *item : shownItems())
        widest = std::max(widest, item->minimumSize().width());
    const QMargins margins = contentsMargins();
    return QSize(widest + margins.left() + margins.right(), heightForWidth(widest + margins.left() + margins.right()));
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect bounds = rect.marginsRemoved(contentsMargins());
    // Items, sizes and corners are matched by index, which works because itemSizes() goes through
    // the same shownItems().
    const QList<QLayoutItem *> items = shownItems();
    const QList<QSize> sizes = itemSizes(bounds.width());
    const QList<QPoint> corners = place(bounds, sizes, m_spacing);
    for (qsizetype i = 0; i < items.size(); ++i)
        items.at(i)->setGeometry(QRect(corners.at(i), sizes.at(i)));
}

QList<QLayoutItem *> FlowLayout::shownItems() const
{
    QList<QLayoutItem *> items;
    for (QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            items.append(item);
    }
    return items;
}

QList<QSize> FlowLayout::itemSizes(int width) const
{
    QList<QSize> sizes;
    for (QLayoutItem *item : shownItems()) {
        QSize size = item->sizeHint();
        // An item too wide for the row is narrowed to it, but not below its own minimum: at width
        // 100 a hint of 150 becomes 100, or 120 if that is the minimum. The height stays that of
        // the hint.
        if (width >= 0 && size.width() > width)
            size.setWidth(std::max(width, item->minimumSize().width()));
        sizes.append(size);
    }
    return sizes;
}
