#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The symbols of every window, named as the data names them ("trash.fill", "doc.zipper",
// also in stored data such as a recipe's symbol). One table maps each name to an icon of the
// Adwaita theme (its symbolic form) or, where none fits, to one of the app's own SVGs; the
// desktop's icon theme is asked first, with Adwaita as its fallback. GUI thread only.
namespace Symbol {

// Every name in the table.
QStringList names();

// Whether `name` is in the table and its icon is there to draw (the theme or the SVG plugin
// missing makes this false).
bool hasIcon(const QString &name);

// The symbol's icon; a question mark for a name the table doesn't know or whose icon is
// missing.
QIcon icon(const QString &name);

// The symbol drawn in one colour, `side` pixels square (device-independent), at the
// application's device pixel ratio. Drawn once and kept (a few megabytes' worth) for the
// next call with the same name, size, colour and ratio.
QPixmap pixmap(const QString &name, int side, const QColor &tint);

} // namespace Symbol
