#pragma once

#include "clipboard/engine/Clip.h"

#include <QImage>
#include <QPalette>
#include <QRectF>

#include <optional>

class QPainter;

// The square picture at the start of a clip's row, on a rounded well: a colour clip's swatch,
// an image clip's picture (scaled to fill, its excess cut off), a file clip's first file's
// icon, or else the symbol of the clip's first detection or of its kind.
class ClipThumbnail
{
public:
    static constexpr int cornerRadius = 6;
    static constexpr int symbolSize = 15;

    enum class Content { color, image, file, symbol };

    // Which content shows for the clip, given whether its picture is at hand.
    static Content contentOf(const Clip &clip, bool hasPicture);
    // The symbol shown when nothing else applies.
    static QString symbolOf(const Clip &clip);

    // Paints into `rect`; `picture` is the decoded picture of an image clip, when at hand.
    static void paint(QPainter &painter, const QRectF &rect, const Clip &clip, const std::optional<QImage> &picture,
                      const QPalette &palette);
};
