#pragma once

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

class TrashDropAnimation;

// Paints the cells of the file list: the name cell with the file's icon, its name and, for a
// file only in the cloud, the cloud symbol, dimmed when the file is unavailable and faded while
// it goes to the Trash; the other cells in the secondary colour, the location shortened in the
// middle.
class FileListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int iconSide = 20;
    static constexpr int spacing = 8;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The drop the name cells of trashed files play.
    void setTrashDrop(const TrashDropAnimation *trash) { m_trash = trash; }

    // Where the cloud symbol of a name cell lies, or an empty rectangle when it has none.
    QRect cloudSymbolRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    void paintName(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    QPixmap cloudSymbol(const QColor &tint) const;

    const TrashDropAnimation *m_trash = nullptr;
    mutable QHash<QRgb, QPixmap> m_cloudSymbols;
};
