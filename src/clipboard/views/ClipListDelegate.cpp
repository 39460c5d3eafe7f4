/*
 * Gathers what one row needs from the model, the image cache and the icons, and hands it to
 * ClipRow to draw. Nothing is kept between paints, so a repaint of the row is enough to show a
 * picture that has since been decoded.
 */
#include "clipboard/views/ClipListDelegate.h"

#include "clipboard/views/ClipAppIcons.h"
#include "clipboard/views/ClipImageCache.h"
#include "clipboard/views/ClipListModel.h"
#include "clipboard/views/ClipRow.h"

#include <QPainter>
#include <QWidget>

ClipListDelegate::ClipListDelegate(ClipImageCache &images, ClipAppIcons &icons, QObject *parent)
    : QStyledItemDelegate(parent), m_images(images), m_icons(icons)
{
}

QSize ClipListDelegate::pictureBox(qreal devicePixelRatio)
{
    // Fitted into twice the side, so that a wide picture still fills the square when cut.
    const int side = qCeil(ClipRow::thumbnailSide * 2 * devicePixelRatio);
    // If the thumbnail side were 30, a ratio of 2 would give a box of 120; a picture twice as wide
    // as high then becomes 120 by 60, and its height still covers the 60 device pixels of the
    // square.
    return {side, side};
}

void ClipListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The index must come straight from a ClipListModel; through a proxy model the cast gives null
    // and nothing is painted.
    const auto *model = qobject_cast<const ClipListModel *>(index.model());
    if (!model)
        return;
    const Clip &clip = model->clipAt(index.row());
    const ClipListModel::Row &row = model->rowAt(index.row());
    std::optional<QImage> picture;
    if (clip.kind == ClipKind::image && row.imagePath) {
        const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
        // On a miss this starts the decoding and returns none, which is passed on to ClipRow as it
        // is.
        picture = m_images.image(*row.imagePath, pictureBox(ratio));
    }
    ClipRow::State state;
    state.selected = model->isSelected(index.row());
    state.hovering = option.state.testFlag(QStyle::State_MouseOver);
    ClipRow::paint(*painter, option.rect, clip, row, picture, m_icons.icon(clip.sourceBundleID), state,
                   option.palette);
}

QSize ClipListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The same for each row, as the list view's uniform item sizes require.
    return {ClipRow::thumbnailSide * 4, ClipRow::height};
}
