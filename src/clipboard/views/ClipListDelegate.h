#pragma once

#include <QStyledItemDelegate>

class ClipAppIcons;
class ClipImageCache;

// Paints the rows of the clipboard panel's list (ClipRow) from a ClipListModel. Pictures of
// image clips come from the image cache: a row whose picture is still being decoded shows the
// "photo" symbol and is painted again when the picture is ready.
class ClipListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    ClipListDelegate(ClipImageCache &images, ClipAppIcons &icons, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The box a thumbnail's picture is decoded to for a screen of that pixel ratio.
    static QSize pictureBox(qreal devicePixelRatio);

private:
    ClipImageCache &m_images;
    ClipAppIcons &m_icons;
};
