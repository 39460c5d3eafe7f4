#pragma once

#include <QPalette>
#include <QRectF>

class QPainter;

// The check mark of a file in selection mode, painted over the file's tile or card in its
// top-left corner, 8 pixels in: an empty ring with a translucent disc inside while the file is
// not picked, the accent colour with a white tick once it is. Nothing is drawn outside
// selection mode. Views paint it last, over the file.
class SelectionCheck
{
public:
    static constexpr int inset = 8;

    // The mark's diameter: the height of the title 3 text style.
    static int diameter();
    // Where the mark sits over content drawn in `bounds`.
    static QRectF markRect(const QRectF &bounds);

    // Paints the mark when `shown`. `appearance` (0 to 1) grows and fades it in from its centre,
    // for views that animate the mode's start and end.
    static void paint(QPainter &painter, const QRectF &bounds, bool shown, bool isOn, const QPalette &palette,
                      qreal appearance = 1.0);

    // Whether the file reads as selected to assistive technologies: only a picked file in
    // selection mode does.
    static bool reportsSelected(bool shown, bool isOn) { return shown && isOn; }
};
