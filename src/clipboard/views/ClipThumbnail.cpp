/*
 * Chooses what stands for a clip and paints it inside a rounded well. The choice is made in one
 * place, and the painting trusts it: each branch dereferences optionals that the choice has
 * already tested. A new kind of content therefore needs its test there before its branch here.
 */
#include "clipboard/views/ClipThumbnail.h"

#include "clipboard/views/ClipColor.h"
#include "clipboard/views/ClipboardStyle.h"
#include "platform/desktop/FileIcons.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"

#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>

namespace {

QIcon fileIcon(const QString &path)
{
    // Built once and kept, since the lookup runs on paints. Matching by extension judges the name
    // alone and opens no file, so "a.pdf" gives "application/pdf" even when the file is gone.
    static const QMimeDatabase mimes;
    return FileIcons::icon(mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name());
}

} // namespace

ClipThumbnail::Content ClipThumbnail::contentOf(const Clip &clip, bool hasPicture)
{
    // Colour comes first, whatever the clip's kind. The hex must also parse, because paint()
    // dereferences both results unchecked.
    if (const std::optional<QString> hex = ClipColor::hexOf(clip); hex && ClipColor::fromHex(*hex))
        return Content::color;
    // An image whose picture isn't at hand falls through to the symbol.
    if (clip.kind == ClipKind::image && hasPicture)
        return Content::image;
    if (clip.kind == ClipKind::file && clip.filePaths && !clip.filePaths->isEmpty())
        return Content::file;
    return Content::symbol;
}

QString ClipThumbnail::symbolOf(const Clip &clip)
{
    if (!clip.detections.isEmpty())
        return ClipboardStyle::symbol(clip.detections.first().kind);
    return ClipboardStyle::symbol(clip.kind);
}

void ClipThumbnail::paint(QPainter &painter, const QRectF &rect, const Clip &clip,
                          const std::optional<QImage> &picture, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.setClipPath(shape);
    painter.fillPath(shape, Surface::well(palette));

    switch (contentOf(clip, picture && !picture->isNull())) {
    case Content::color:
        painter.fillPath(shape, *ClipColor::fromHex(*ClipColor::hexOf(clip)));
        break;
    case Content::image: {
        // A 200×100 picture in a 40×40 square becomes 80×40; centred, it sticks out 20 at either
        // side, which the clip path cuts off.
        const QSizeF size = QSizeF(picture->size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, *picture);
        break;
    }
    case Content::file: {
        const QRectF inner = rect.adjusted(3, 3, -3, -3);
        fileIcon(clip.filePaths->first()).paint(&painter, inner.toRect());
        break;
    }
    case Content::symbol: {
        const QColor tint = clip.kind == ClipKind::link ? SystemColors::color(SystemColor::blue, palette)
                                                        : Surface::withOpacity(palette.color(QPalette::WindowText), 0.55);
        const QPixmap glyph = Symbol::pixmap(symbolOf(clip), symbolSize, tint);
        // The pixmap counts device pixels: 30 at a ratio of 2 are drawn 15 wide.
        const QSizeF glyphSize = QSizeF(glyph.size()) / glyph.devicePixelRatio();
        painter.drawPixmap(QRectF(rect.center() - QPointF(glyphSize.width() / 2, glyphSize.height() / 2), glyphSize),
                           glyph, QRectF(glyph.rect()));
        break;
    }
    }
    painter.restore();
}
