/*
 * Keeps one image and paints it centred at each repaint, measuring it in device-independent pixels
 * so that a high-density image is not shown too large.
 */
#include "views/preview/PreviewImageView.h"

#include <QPainter>

PreviewImageView::PreviewImageView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void PreviewImageView::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void PreviewImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF natural = m_image.deviceIndependentSize();
    QSizeF shown = natural;
    // A 1000 by 500 image in a 400 by 400 widget becomes 400 by 200.
    if (natural.width() > width() || natural.height() > height())
        shown = natural.scaled(size(), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0), shown);
    painter.drawImage(target, m_image);
}
