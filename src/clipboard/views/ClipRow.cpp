/*
 * Paints a row of the clip list and works out the texts on it, keeping no state between calls.
 * Painting goes from the outside in: the fill, the thumbnail at the left, then the shortcut and
 * pin from the right, and the title and meta line share the width that remains. The title lines
 * and tag chips are measured by separate functions that return plain data, which the painting then
 * draws as given. Those measurements hold only while the drawing uses the same fonts.
 */
#include "clipboard/views/ClipRow.h"

#include "clipboard/views/ClipThumbnail.h"
#include "views/design/ShelfColors.h"
#include "views/design/ShortcutText.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/SystemColor.h"
#include "views/design/TextStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr int metaIconSide = 12;
// Parts the icon, the meta text and the first chip, and each chip from the next.
constexpr int metaSpacing = 5;
constexpr int textSpacing = 3;

QColor secondary(const QPalette &palette)
{
    return Surface::withOpacity(palette.color(QPalette::WindowText), 0.55);
}

QColor tertiary(const QPalette &palette)
{
    return Surface::withOpacity(palette.color(QPalette::WindowText), 0.35);
}

} // namespace

// Lets QTextLayout find the line breaks and takes one line per pass, until the text runs out or
// maxLines is reached. With maxLines 2, a text that would wrap to five lines gives its first line
// as laid out and a second one elided from all the rest. A maxLines of zero or less gives an empty
// list.
QStringList ClipRow::titleLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    // A title is one line of text already; very long ones are cut before laying out.
    const QString shown = text.left(600);
    QTextLayout layout(shown, font);
    // A word wider than the row (a long link, an encoded key) breaks where it must.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics metrics(font);
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // Setting the width is what breaks the line, so it has to come before the line's start and
        // length are read.
        line.setLineWidth(width);
        const QString segment = shown.mid(line.textStart(), line.textLength());
        if (lines.size() == maxLines - 1) {
            // Elides everything from this line's start, not just the line, so the ellipsis stands
            // for all the text left out. A rest that fits comes back unchanged.
            lines.append(metrics.elidedText(shown.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        // A line broken at a space keeps that space at its end.
        lines.append(segment.trimmed());
    }
    layout.endLayout();
    return lines;
}

// Works for 0 to 9, whose key codes follow one another in Qt: 3 gives Ctrl with the 3 key, but 10
// would land on a key that is no digit. The leading :: reaches the free function; without it the
// name would find this method.
QString ClipRow::shortcutText(int number)
{
    return ::shortcutText(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + number)));
}

QString ClipRow::accessibleText(const Clip &clip, const ClipListModel::Row &row)
{
    QStringList parts{row.title, row.meta};
    for (const ClipTag &tag : row.tags)
        parts.append(tag.name);
    if (clip.isPinned)
        parts.append(QStringLiteral("Pinned"));
    if (row.shortcut)
        parts.append(shortcutText(*row.shortcut));
    // Empty parts would leave two commas in a row. A pinned clip titled "Note" with an empty meta
    // line reads "Note, Pinned".
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

void ClipRow::paint(QPainter &painter, const QRect &rect, const Clip &clip, const ClipListModel::Row &row,
                    const std::optional<QImage> &picture, const std::optional<QIcon> &appIcon, State state,
                    const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the gap comes off the top and half off the bottom, so two neighbouring cards stand a
    // whole rowGap apart. In a row 54 high the card is 52, and its padding leaves 40, just the
    // thumbnail's side.
    const QRectF card = QRectF(rect).adjusted(0, rowGap / 2.0, 0, -rowGap / 2.0);
    QColor fill = Qt::transparent;
    // Selection wins over hovering, so a selected row looks the same under the pointer.
    if (state.selected)
        fill = Surface::selectionStrong(palette);
    else if (state.hovering)
        fill = Surface::withOpacity(palette.color(QPalette::WindowText), 0.05);
    if (fill.alpha() > 0) {
        QPainterPath shape;
        shape.addRoundedRect(card, cornerRadius, cornerRadius);
        painter.fillPath(shape, fill);
    }

    const QRectF inner = card.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QRectF thumbnail(inner.left(), inner.center().y() - thumbnailSide / 2.0, thumbnailSide, thumbnailSide);
    ClipThumbnail::paint(painter, thumbnail, clip, picture, palette);

    // The trailing marks, right to left: the shortcut, then the pin.
    qreal trailing = inner.right();
    const QFont caption = TextStyles::font(TextStyle::caption);
    if (row.shortcut) {
        QFont digits = caption;
        const QString text = shortcutText(*row.shortcut);
        const int width = QFontMetrics(digits).horizontalAdvance(text);
        painter.setFont(digits);
        painter.setPen(tertiary(palette));
        painter.drawText(QRectF(trailing - width, inner.top(), width, inner.height()), Qt::AlignVCenter | Qt::AlignRight,
                         text);
        // Each mark drawn moves the trailing edge inwards. A missing one takes no room: without a
        // shortcut the pin stands at the very edge.
        trailing -= width + spacing;
    }
    if (clip.isPinned) {
        const int side = QFontMetrics(caption).height();
        const QPixmap pin = Symbol::pixmap(QStringLiteral("pin.fill"), side,
                                           SystemColors::color(SystemColor::orange, palette));
        painter.drawPixmap(QRectF(trailing - side, inner.center().y() - side / 2.0, side, side), pin,
                           QRectF(pin.rect()));
        trailing -= side + spacing;
    }

    const qreal textLeft = thumbnail.right() + spacing;
    // Held at zero for a row too narrow for its marks. In a row 300 wide at x 0 with no marks, the
    // text starts at 8 + 40 + 12 = 60 and ends at 292, so it gets 232.
    const int textWidth = int(qMax<qreal>(0, trailing - textLeft));
    QFont titleFont = TextStyles::font(TextStyle::callout);
    if (row.monospaced) {
        titleFont.setFamilies({QStringLiteral("monospace")});
        // The hint lets Qt pick another fixed-width font when no family of that name is found.
        titleFont.setStyleHint(QFont::Monospace);
    }
    const QStringList title = titleLines(row.title, titleFont, textWidth, 2);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF captionMetrics(caption);
    // Title and meta line are centred as one block, so a one-line title sits lower than the first
    // of two. An empty list of lines still counts as one line here.
    const qreal blockHeight =
        titleMetrics.height() * qMax<qsizetype>(1, title.size()) + textSpacing + captionMetrics.height();
    qreal y = inner.center().y() - blockHeight / 2;

    painter.setFont(titleFont);
    painter.setPen(palette.color(QPalette::WindowText));
    for (const QString &line : title) {
        painter.drawText(QRectF(textLeft, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleMetrics.height();
    }
    // Skips the line that blockHeight counted for an empty title, which keeps the meta line in its
    // place.
    if (title.isEmpty())
        y += titleMetrics.height();
    y += textSpacing;

    // The meta line: icon, text, tag chips.
    qreal x = textLeft;
    const qreal metaRight = textLeft + textWidth;
    const QRectF metaBand(textLeft, y, textWidth, captionMetrics.height());
    // Without an icon, x stays put and the meta text starts flush with the title.
    if (appIcon && !appIcon->isNull()) {
        appIcon->paint(&painter, QRectF(x, metaBand.center().y() - metaIconSide / 2.0, metaIconSide, metaIconSide)
                                     .toAlignedRect());
        x += metaIconSide + metaSpacing;
    }
    painter.setFont(caption);
    painter.setPen(secondary(palette));
    const QString meta = captionMetrics.elidedText(row.meta, Qt::ElideRight, qMax<qreal>(0, metaRight - x));
    painter.drawText(QRectF(x, metaBand.top(), metaRight - x, metaBand.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     meta);
    // The chips get only what the meta text leaves. A meta text that fills the line puts x past
    // metaRight, and no chip is shown.
    x += captionMetrics.horizontalAdvance(meta) + metaSpacing;

    const QFont chipFont = TextStyles::font(TextStyle::caption2, QFont::DemiBold);
    // Must be the font handed to tagChips(), or the names would not fit the chips measured for
    // them.
    painter.setFont(chipFont);
    const bool dark = Surface::isDark(palette);
    for (const TagChip &chip : tagChips(row.tags, chipFont, x, metaRight, metaBand.center().y())) {
        QPainterPath capsule;
        capsule.addRoundedRect(chip.rect, chip.rect.height() / 2, chip.rect.height() / 2);
        painter.fillPath(capsule, Surface::withOpacity(ShelfColors::systemColor(chip.color, dark), 0.22));
        painter.setPen(secondary(palette));
        painter.drawText(chip.rect, Qt::AlignCenter, chip.text);
    }
    painter.restore();
}

// Moves x along the line and compares each chip's full width with the room left. From 100 to 200,
// two chips 40 wide sit at 100 and 145, which leaves 10 from 190 on. That is no more than the
// padding, so a third chip is dropped.
QList<ClipRow::TagChip> ClipRow::tagChips(const QList<ClipTag> &tags, const QFont &font, qreal left, qreal right,
                                          qreal centreY)
{
    QList<TagChip> chips;
    const QFontMetricsF metrics(font);
    const qreal height = metrics.height() + 2 * chipVerticalPadding;
    // Less room than a few letters takes shows no chip.
    const qreal fewest = metrics.horizontalAdvance(QStringLiteral("Ab…")) + 2 * chipHorizontalPadding;
    qreal x = left;
    for (const ClipTag &tag : tags) {
        const qreal room = right - x;
        // A name is one line; a very long one is cut before it is measured.
        QString text = tag.name.left(200);
        qreal width = metrics.horizontalAdvance(text) + 2 * chipHorizontalPadding;
        const bool whole = width <= room;
        if (!whole) {
            // The chip that does not fit whole takes what is left of the line, cut short, and is the
            // last one.
            if (room < fewest)
                break;
            // The padding comes off the room before the name is cut, and the chip then takes the
            // whole room, so it ends exactly at the right limit.
            text = metrics.elidedText(text, Qt::ElideRight, room - 2 * chipHorizontalPadding);
            width = room;
        }
        chips.append({QRectF(x, centreY - height / 2, width, height), text, tag.color});
        if (!whole)
            break;
        x += width + metaSpacing;
    }
    return chips;
}
