#pragma once

#include "clipboard/engine/Clip.h"
#include "clipboard/views/ClipListModel.h"

#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QFont>
#include <QList>
#include <QRect>
#include <QRectF>

#include <optional>

class QPainter;

// One line of the clipboard panel's list, painted by the list's delegate: the thumbnail, the
// title (two lines at most, monospaced for code) over the meta line (the source
// application's icon, the name and age, the tag chips), then the pin mark and the quick-copy
// shortcut at the trailing edge, on a rounded fill when selected or hovered.
class ClipRow
{
public:
    static constexpr int thumbnailSide = 40;
    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 6;
    static constexpr int spacing = 12;
    static constexpr int cornerRadius = 8;
    // Rows stand this far apart.
    static constexpr int rowGap = 2;
    static constexpr int height = thumbnailSide + 2 * verticalPadding + rowGap;

    // A tag chip's padding around its name.
    static constexpr int chipHorizontalPadding = 5;
    static constexpr int chipVerticalPadding = 1;

    struct State
    {
        bool selected = false;
        bool hovering = false;
    };

    // The text of a shortcut number, such as "Ctrl+1".
    static QString shortcutText(int number);
    // `text` laid out in at most `maxLines` lines of `width`, the last one elided at the tail.
    static QStringList titleLines(const QString &text, const QFont &font, int width, int maxLines);
    // What a screen reader reads for the row, which it takes as one element: the title, the meta
    // line, the tags, "Pinned" for a pinned clip and the shortcut, each after a comma.
    static QString accessibleText(const Clip &clip, const ClipListModel::Row &row);

    // A tag chip on the meta line: where it sits, the name it shows and its colour.
    struct TagChip
    {
        QRectF rect;
        QString text;
        ShelfColor color;
    };
    // The chips of `tags` on the meta line from `left` to `right`, centred on `centreY`, in order
    // while they fit; the first that does not fit whole is cut short to the room left (when a few
    // letters fit in it), and none follow it.
    static QList<TagChip> tagChips(const QList<ClipTag> &tags, const QFont &font, qreal left, qreal right,
                                   qreal centreY);

    // Paints the row into `rect` (the whole line, the gap included).
    static void paint(QPainter &painter, const QRect &rect, const Clip &clip, const ClipListModel::Row &row,
                      const std::optional<QImage> &picture, const std::optional<QIcon> &appIcon, State state,
                      const QPalette &palette);
};
