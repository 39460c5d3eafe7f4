#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QObject;
class QWidget;

// The dashboard's pictures (file icons, application icons, tinted symbols), each made once per
// look and kept for the rest of the run. Making the first pictures of a run reads icon themes,
// loads image plugins and renders SVG files, which would hold up the dashboard's first frame:
// so a picture not made yet is made in a later turn of the event loop, a few at a time, and
// its widget is told when it is there. Until then the widget draws without it. While a page
// that asked to be painted first has not begun to paint yet (for a short while at most), no
// pictures are made, so that its first frame comes before them.
//
// GUI thread only.
class HomePictures
{
public:
    using Maker = std::function<QPixmap()>;
    using Ready = std::function<void(const QPixmap &)>;

    // The picture for `key` when it has been made (a null pixmap when there is none to make).
    // Otherwise nothing: `make` runs soon (once per key however often it is asked for), then
    // `ready` is called with the picture as long as `receiver` lives.
    static std::optional<QPixmap> request(const QString &key, const Maker &make, QObject *receiver, const Ready &ready);

    // Holds the making of pictures back until `page` has painted once, has gone or a short
    // while has passed; they are made from the next turn of the event loop on.
    static void holdUntilPainted(QWidget *page);

    // The icon of a content type at `side` pixels; `widget` is repainted when it comes.
    static std::optional<QPixmap> fileIcon(const QString &contentType, int side, QWidget *widget);
    // A symbol at `side` pixels in `tint`; `widget` is repainted when it comes.
    static std::optional<QPixmap> symbol(const QString &name, int side, const QColor &tint, QWidget *widget);
    // The icon of the installed application a download agent names, at `side` pixels; a null
    // pixmap when it has none. `widget` is repainted when it comes.
    static std::optional<QPixmap> applicationIcon(const QString &agent, int side, QWidget *widget);

    // Puts a picture on a label or a button now, or as soon as it is made. A later call for the
    // same label or button wins over an earlier one still waiting.
    static void showFileIcon(QLabel *label, const QString &contentType, int side);
    static void showSymbol(QLabel *label, const QString &name, int side, const QColor &tint);
    static void showSymbol(QAbstractButton *button, const QString &name, int side, const QColor &tint);
};
