/*
 * Draws a small stack of turned icons, each over its own faint shadow. The entries are cut to the
 * maximum when they are set, placements() turns them into angles and offsets in painting order,
 * and paintEvent() follows that list.
 */
#include "views/common/FileIconFan.h"

#include <QPainter>

namespace {

constexpr qreal kShadowOpacity = 0.12;
constexpr qreal kShadowDrop = 2;

// The icon's pixels, black, for its shadow.
QImage silhouette(const QPixmap &pixmap)
{
    QImage shadow = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&shadow);
    // SourceIn keeps the alpha already in the image and replaces its colour, so the black fill
    // takes the icon's outline.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shadow.rect(), Qt::black);
    return shadow;
}

} // namespace

FileIconFan::FileIconFan(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("selectionIconFan"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

void FileIconFan::setEntries(const QList<Entry> &entries)
{
    m_entries = entries.mid(0, kMaximumIcons);
    update();
}

QList<FileIconFan::Placement> FileIconFan::placements() const
{
    QList<Placement> result;
    // Counts down so that entry 0 is painted last. Three entries give 7 degrees and 14 pixels for
    // index 2, nothing for index 1, and −7 and −14 for index 0; a single entry is still turned and
    // moved as index 0.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i)
        result.append({m_entries[i].id, int(i), 7.0 * i - 7.0, 14.0 * i - 14.0});
    return result;
}

void FileIconFan::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal ratio = devicePixelRatioF();
    const QPointF centre = QRectF(rect()).center();
    for (const Placement &placement : placements()) {
        const QIcon &icon = m_entries[placement.index].icon;
        QPixmap pixmap = icon.pixmap(QSize(kIconSide, kIconSide), ratio);
        // An icon may supply a smaller pixmap than asked for: 88 by 44 device pixels at ratio 2
        // are 44 by 22 logical ones, enlarged here to 88 by 44.
        const QSizeF drawn =
            QSizeF(pixmap.size() / pixmap.devicePixelRatio()).scaled(kIconSide, kIconSide, Qt::KeepAspectRatio);
        const QRectF target(-drawn.width() / 2, -drawn.height() / 2, drawn.width(), drawn.height());
        // The shadow falls straight down, whatever the icon's turn.
        painter.save();
        painter.translate(centre.x() + placement.offset, centre.y() + kShadowDrop);
        painter.rotate(placement.degrees);
        painter.setOpacity(kShadowOpacity);
        painter.drawImage(target, silhouette(pixmap));
        painter.restore();
        painter.save();
        painter.translate(centre.x() + placement.offset, centre.y());
        painter.rotate(placement.degrees);
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
        painter.restore();
    }
}
