#pragma once

#include <QStyledItemDelegate>

// Paints an ignored application's row (its icon at 16 × 16, its name) with a "Remove" button at
// the right end, and reports a click on that button.
class IgnoredAppDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 30;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the row's button lies within the row's rectangle.
    static QRect buttonRect(const QRect &row, const QFontMetrics &metrics);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

Q_SIGNALS:
    void removeRequested(const QModelIndex &index);
};
