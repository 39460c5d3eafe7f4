#pragma once

#include <QColor>
#include <QPalette>

// The surface colours of every window, taken from a palette when they are painted, so that
// a switch between light and dark (which reaches Qt as a palette change) shows at once.
// Views pass their own palette(); without one the application's palette is used.
namespace Surface {

// The window background.
QColor content(const QPalette &palette);
QColor content();
// The background of cards and lists.
QColor card(const QPalette &palette);
QColor card();
// The background under a page: a little darker than the window in light, lighter in dark.
QColor elevated(const QPalette &palette);
QColor elevated();
// Separators and card borders.
QColor hairline(const QPalette &palette);
QColor hairline();
// A faint recess: the text colour at 4 %.
QColor well(const QPalette &palette);
QColor well();
// Selected rows and tiles: the accent at 14 %, and at 22 % where it must stand out more.
QColor selection(const QPalette &palette);
QColor selection();
QColor selectionStrong(const QPalette &palette);
QColor selectionStrong();

// Whether a palette is a dark one (its window colour is dark).
bool isDark(const QPalette &palette);

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);
// The colour `amountOfB` of the way from `a` to `b`, channel by channel, alpha included.
QColor mix(const QColor &a, const QColor &b, qreal amountOfB);

// The palette of the floating panels (shelves, the clipboard history), dark in light and dark
// desktops alike: `base` with dark window, field and button colours and white text; the accent
// stays the desktop's.
QPalette darkPanel(QPalette base);

} // namespace Surface
