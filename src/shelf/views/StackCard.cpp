/*
 * Draws one shelf item as a card with a soft shadow: a file as its thumbnail or type icon, a link
 * or text as a small white note. paint asks picture for a finished image, and picture calls render
 * only when none is cached or the pixel ratio has changed. render draws the content through
 * paintContent, derives the shadow from the result and lays the two together. setThumbnail drops
 * the cached image, so the next paint shows the change.
 */
#include "shelf/views/StackCard.h"

#include "domain/ShownText.h"
#include "platform/desktop/FileIcons.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QHash>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

// The shadow's measures are in logical units. The radius is not a true blur radius; it only sets
// how far shadowOf scales the picture down.
constexpr int kShadowRadius = 6;
constexpr int kShadowOffsetY = 3;
constexpr qreal kShadowOpacity = 0.35;
constexpr qreal kNoteRadius = 8;
constexpr int kNotePadding = 8;
constexpr int kNoteSymbol = 13;
constexpr int kNoteLines = 5;

// A soft shadow of the picture's shape: its alpha in black, blurred by scaling down and up.
QImage shadowOf(const QImage &content)
{
    QImage shape = content.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter tint(&shape);
        // SourceIn keeps the shape's own alpha and scales the fill by it: a solid pixel gets
        // int(255 * 0.35) = 89, a half-transparent one about 45. The painter's block must close
        // before the image is scaled.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(shape.rect(), QColor(0, 0, 0, int(255 * kShadowOpacity)));
    }
    const qreal ratio = content.devicePixelRatio();
    // Scaling with the ratio keeps the blur equally wide on every screen: 3 pixels at ratio 1, 6
    // at ratio 2. The lower bounds of 1 prevent a division by zero and an empty image.
    const int step = std::max(1, int(kShadowRadius * ratio / 2));
    const QSize small(std::max(1, shape.width() / step), std::max(1, shape.height() / step));
    QImage blurred = shape.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .scaled(shape.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The shadow needs the content's ratio so that both are drawn at the same logical size.
    blurred.setDevicePixelRatio(ratio);
    return blurred;
}

// The icon of the file's type, drawn once per type, size and pixel ratio: drawing an icon of
// the theme at this size takes a moment, and a pile often holds files of one type.
QImage typeIcon(const QString &path, const QSizeF &size, qreal ratio)
{
    // Both statics are shared by all cards and have no lock, so this must be called from one
    // thread only.
    static const QMimeDatabase types;
    static QHash<QString, QImage> drawn;
    // Matching by extension goes by the name alone and doesn't open the file.
    const QString type = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    const QString key = QStringLiteral("%1 %2x%3@%4").arg(type).arg(size.width()).arg(size.height()).arg(ratio);
    if (const auto found = drawn.constFind(key); found != drawn.cend())
        return *found;
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        FileIcons::icon(type).paint(&painter, QRect(QPoint(), size.toSize()));
    }
    // A few dozen types at most in a session; kept small all the same.
    if (drawn.size() > 64)
        drawn.clear();
    // The size is tested before this insertion, so the cache holds at most 65 images; the next new
    // key empties it and starts again at one.
    drawn.insert(key, image);
    return image;
}

} // namespace

// Only file items use the thumbnail; passing none brings the type icon back.
void StackCard::setThumbnail(std::optional<QImage> thumbnail)
{
    m_thumbnail = std::move(thumbnail);
    m_picture = QImage();
}

QString StackCard::noteText(const ShelfItem &item)
{
    switch (item.content.kind) {
    case ShelfItem::Content::Kind::file:
        return {};
    case ShelfItem::Content::Kind::link: {
        QString host = item.content.url.host();
        if (host.isEmpty())
            return ShownText::clipped(item.content.url.toString());
        return host.remove(QStringLiteral("www."));
    }
    case ShelfItem::Content::Kind::text:
        return ShownText::clipped(QStringView(item.content.text).trimmed());
    }
    return {};
}

// paintContent passes the same symbol names to paintNote itself, so a change here has to be made
// there too.
QString StackCard::noteSymbol(const ShelfItem &item)
{
    switch (item.content.kind) {
    case ShelfItem::Content::Kind::file:
        return {};
    case ShelfItem::Content::Kind::link:
        return QStringLiteral("link");
    case ShelfItem::Content::Kind::text:
        return QStringLiteral("text.alignleft");
    }
    return {};
}

// One image is kept, for the last ratio asked for, so a move to a screen with another ratio
// renders again. The reference is to the member and changes with the next render or setThumbnail.
const QImage &StackCard::picture(qreal ratio)
{
    if (m_picture.isNull() || !qFuzzyCompare(m_pictureRatio, ratio)) {
        m_picture = render(ratio);
        m_pictureRatio = ratio;
    }
    return m_picture;
}

// The picture is centred on the painter's origin, so the caller places the card by translating,
// and a rotation turns it about its middle. The size includes the shadow's room.
void StackCard::paint(QPainter &painter, qreal ratio)
{
    const QImage &image = picture(ratio);
    const QSizeF size = QSizeF(image.size()) / ratio;
    painter.drawImage(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), image);
}

QImage StackCard::render(qreal ratio) const
{
    // The room is added on all sides, so the blurred and lowered shadow has space beyond the
    // content's frame.
    const QSizeF side(kMaxSize.width() + 2 * kShadowRoom, kMaxSize.height() + 2 * kShadowRoom);
    QImage content((side * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    content.setDevicePixelRatio(ratio);
    content.fill(Qt::transparent);
    {
        QPainter painter(&content);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        paintContent(painter, QRectF(QPointF(kShadowRoom, kShadowRoom), kMaxSize));
    }
    QImage result(content.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // The shadow is made from the finished content, so that painter must have ended, and it is
    // drawn first to lie underneath.
    painter.drawImage(QPointF(0, kShadowOffsetY), shadowOf(content));
    painter.drawImage(QPointF(0, 0), content);
    return result;
}

void StackCard::paintContent(QPainter &painter, const QRectF &frame) const
{
    switch (m_item.content.kind) {
    case ShelfItem::Content::Kind::file: {
        if (m_thumbnail && !m_thumbnail->isNull()) {
            QSizeF size = QSizeF(m_thumbnail->size()) / m_thumbnail->devicePixelRatio();
            // Fits the thumbnail inside the frame, enlarging small ones too: in a frame of 100 by
            // 100, one of 400 by 200 becomes 100 by 50 and is then centred.
            size.scale(frame.size(), Qt::KeepAspectRatio);
            QRectF target(QPointF(), size);
            target.moveCenter(frame.center());
            painter.drawImage(target, *m_thumbnail);
            return;
        }
        painter.drawImage(frame, typeIcon(m_item.filePath(), frame.size(), painter.device()->devicePixelRatioF()));
        return;
    }
    case ShelfItem::Content::Kind::link:
        paintNote(painter, frame, QStringLiteral("link"), SystemColors::color(SystemColor::blue, false));
        return;
    case ShelfItem::Content::Kind::text:
        paintNote(painter, frame, QStringLiteral("text.alignleft"), SystemColors::color(SystemColor::gray, false));
        return;
    }
}

// Lays the text out by hand below the symbol, because the number of lines depends on both
// kNoteLines and the height left, and the last line may need an ellipsis.
void StackCard::paintNote(QPainter &painter, const QRectF &frame, const QString &symbol, const QColor &tint) const
{
    QRectF note(QPointF(), kNoteSize);
    note.moveCenter(frame.center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(note, kNoteRadius, kNoteRadius);
    const QRectF inner = note.adjusted(kNotePadding, kNotePadding, -kNotePadding, -kNotePadding);
    painter.drawPixmap(inner.topLeft(), Symbol::pixmap(symbol, kNoteSymbol, tint));

    const QFont font = TextStyles::systemFont(10, QFont::Medium);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0, int(255 * 0.75)));
    const QFontMetricsF metrics(font);
    QTextLayout layout(noteText(m_item), font);
    QTextOption option;
    // Breaking anywhere as a fallback keeps a long host or word without spaces inside the note.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = inner.top() + kNoteSymbol + 4;
    QList<QTextLine> lines;
    while (lines.size() < kNoteLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(inner.width());
        // The half unit forgives rounding: a line reaching 0.3 past the edge stays, one reaching
        // 0.6 past is dropped. A dropped line isn't in the list and so is never drawn.
        if (y + line.height() > inner.bottom() + 0.5)
            break;
        line.setPosition(QPointF(inner.left(), y));
        y += line.height();
        lines.append(line);
    }
    layout.endLayout();
    const QString text = layout.text();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QTextLine &line = lines.at(i);
        const bool last = i == lines.size() - 1;
        // With 120 characters and a last line covering 80 to 99, 100 < 120, so everything from 80
        // on is elided into that line. simplified turns line breaks into spaces, as the rest is
        // drawn as a single line.
        if (last && line.textStart() + line.textLength() < text.size()) {
            // The last line shown ends in an ellipsis when text remains.
            const QString rest = text.mid(line.textStart()).simplified();
            // drawText expects the baseline while line.y() is the line's top, hence the added
            // ascent.
            painter.drawText(QPointF(inner.left(), line.y() + metrics.ascent()),
                             metrics.elidedText(rest, Qt::ElideRight, inner.width()));
        } else {
            // The line already holds its position from the layout loop, so no further offset is
            // given.
            line.draw(&painter, QPointF());
        }
    }
}
