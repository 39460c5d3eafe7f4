#pragma once

#include "clipboard/engine/Clip.h"
#include "clipboard/views/ClipListModel.h"

#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QRect>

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

    struct State
    {
        bool selected = false;
        bool hovering = false;
    };

    // The text of a shortcut number, such as "Ctrl+1".
    static QString shortcutText(int number);
    // What a screen reader reads for the row, which it takes as one element: the title, the meta
    // line, the tags, "Pinned" for a pinned clip and the shortcut, each after a comma.
    static QString accessibleText(const Clip &clip, const ClipListModel::Row &row);

    // Paints the row into `rect` (the whole line, the gap included).
    static void paint(QPainter &painter, const QRect &rect, const Clip &clip, const ClipListModel::Row &row,
                      const std::optional<QImage> &picture, const std::optional<QIcon> &appIcon, State state,
                      const QPalette &palette);
};
