#pragma once

#include "shelf/model/ExportEstimate.h"
#include "shelf/model/ShelfItem.h"
#include "views/common/TilePictureCache.h"
#include "views/common/TileTextCache.h"

#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;
class QPalette;

// Paints one cell of a shelf's grid: a rounded well with the file's thumbnail, its type's icon
// or a symbol for links and texts; the item's title on one line (cut in the middle for a file,
// at the end otherwise); the size line; the green check once the shelf's export is ready; and
// the selection's fill and border around it all. What it paints from is made once and kept, so
// a tile seen before paints as a few copies of pixels.
class ShelfItemTile
{
public:
    static constexpr int padding = 4;   // around the tile inside its cell
    static constexpr int wellHeight = 72;
    static constexpr int wellRadius = 8;
    static constexpr int cellRadius = 12;
    static constexpr int gap = 4;       // between the well, the title and the size line
    static constexpr int iconSide = 40;
    static constexpr int symbolSide = 26;
    static constexpr int thumbnailPadding = 4;
    static constexpr int checkSide = 16;

    // What one tile shows.
    struct Content
    {
        ShelfItem item;
        std::optional<ExportEstimate> estimate;
        // The estimate failed (a folder, an unreadable file): the tile shows `knownSize` alone,
        // or nothing.
        bool estimateFailed = false;
        std::optional<qint64> knownSize;
        bool showsResult = false;
        bool selected = false;
        // How strongly the selection's fill and border show (0 to 1) while they fade; without
        // it they show fully when `selected` and not at all otherwise.
        std::optional<qreal> selectionOpacity;
        QPixmap thumbnail; // null: the icon
        QIcon icon;        // the file type's icon
    };

    // The size line: the original size, and " → " with the predicted size when it differs;
    // without an estimate "…" for a file (its known size or nothing once its estimate failed),
    // "Link" for a link and "Note" for a text.
    static QString sizeLine(const Content &content);
    // The tool tip: a file's full path, else the title as far as it is shown.
    static QString helpText(const ShelfItem &item);

    // The height of every cell, from the fonts of its two lines.
    static int cellHeight();
    // The parts of a cell at `cell`.
    static QRect tileRect(const QRect &cell);
    static QRect wellRect(const QRect &cell);

    void paint(QPainter &painter, const QRect &cell, const Content &content, const QPalette &palette, qreal ratio);

private:
    TilePictureCache m_pictures;
    TileTextCache m_texts;
};
