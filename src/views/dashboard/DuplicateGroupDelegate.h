#pragma once

#include <QStyledItemDelegate>

// Paints one duplicate group row: the copies symbol, the copies line over the reclaimable
// line, and a chevron at the right end, on an inset rounded row that lights up under the
// pointer.
class DuplicateGroupDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int kRowInset = 12;   // left and right of a row, inside the list
    static constexpr int kRowGap = 6;      // between rows
    static constexpr int kRowPadding = 10; // inside a row

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
