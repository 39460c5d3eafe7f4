/*
 * Turns symbol names into icons and single-colour pictures. lookUp() tries the app's own SVGs
 * before the theme table; icon() checks that the result can be drawn, puts a question mark in its
 * place if not, and remembers the answer per name. pixmap() builds on icon(): it draws the icon,
 * recolours it and keeps the picture in a cache bounded by bytes. Both caches are process-wide
 * statics without a lock, so calls must stay on one thread.
 */
#include "views/design/Symbol.h"

#include "platform/core/Logging.h"
#include "platform/desktop/IconTheme.h"

#include <QCache>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

#include <map>

// Stands at file scope because Q_INIT_RESOURCE can't be used inside a namespace. It makes sure the
// SVGs are registered even when they are linked from a static library.
static void initSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace {

// Names drawn by the app's own SVGs (":/symbols/<name>.svg").
const char *const kBundled[] = {
    "tray",
    "tray.full",
    "tray.full.fill",
    "tray.and.arrow.down",
    "tray.and.arrow.down.fill",
    "square.stack.3d.up.fill",
    "bolt",
    "text.viewfinder",
    "wand.and.stars",
    "line.3.horizontal.decrease.circle",
    "pin.slash",
    "chevron.up.chevron.down",
    "chevron.left.forwardslash.chevron.right",
    // The theme's link reads as a merge of two lines: ours is a chain link.
    "link",
};

// In neither table, so names() doesn't list it; icon() loads it through bundledIcon() directly.
constexpr const char *kUnknown = "questionmark";

// Names drawn by the icon theme, with the theme icon (without its "-symbolic" suffix).
const std::map<QString, QString> &themeNames()
{
    // Built on the first call. Several names may share one theme icon, as "trash" and "trash.fill"
    // do, but each name may stand here once: of two equal keys the map keeps a single entry.
    static const std::map<QString, QString> table{
        // places and categories
        {QStringLiteral("house"), QStringLiteral("user-home")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("view-grid")},
        {QStringLiteral("clock"), QStringLiteral("document-open-recent")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic")},
        {QStringLiteral("photo.on.rectangle.angled"), QStringLiteral("insert-image")},
        {QStringLiteral("doc"), QStringLiteral("text-x-generic")},
        {QStringLiteral("doc.text"), QStringLiteral("x-office-document")},
        {QStringLiteral("film"), QStringLiteral("video-x-generic")},
        {QStringLiteral("waveform"), QStringLiteral("audio-x-generic")},
        {QStringLiteral("doc.zipper"), QStringLiteral("package-x-generic")},
        {QStringLiteral("shippingbox"), QStringLiteral("package-x-generic")},
        {QStringLiteral("app"), QStringLiteral("application-x-executable")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-new")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("folder-download")},
        {QStringLiteral("externaldrive"), QStringLiteral("drive-harddisk")},
        {QStringLiteral("internaldrive"), QStringLiteral("drive-harddisk-system")},
        {QStringLiteral("icloud"), QStringLiteral("weather-overcast")},
        {QStringLiteral("globe"), QStringLiteral("web-browser")},
        {QStringLiteral("safari"), QStringLiteral("web-browser")},
        {QStringLiteral("camera"), QStringLiteral("camera-photo")},
        {QStringLiteral("camera.viewfinder"), QStringLiteral("applets-screenshooter")},
        {QStringLiteral("terminal"), QStringLiteral("utilities-terminal")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system")},
        {QStringLiteral("paintbrush"), QStringLiteral("preferences-desktop-appearance")},
        {QStringLiteral("paintpalette"), QStringLiteral("color-select")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning")},
        {QStringLiteral("sparkles"), QStringLiteral("starred")},
        {QStringLiteral("hand.draw"), QStringLiteral("input-mouse")},
        // actions
        {QStringLiteral("trash"), QStringLiteral("user-trash")},
        {QStringLiteral("trash.fill"), QStringLiteral("user-trash")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("doc.on.doc.fill"), QStringLiteral("edit-copy")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("edit-paste")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("system-search")},
        {QStringLiteral("eye"), QStringLiteral("view-reveal")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-conceal")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("minus.circle"), QStringLiteral("list-remove")},
        {QStringLiteral("minus.circle.fill"), QStringLiteral("list-remove")},
        {QStringLiteral("plus.rectangle.on.rectangle"), QStringLiteral("window-new")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("send-to")},
        {QStringLiteral("arrow.right"), QStringLiteral("go-next")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("view-refresh")},
        {QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("view-restore")},
        {QStringLiteral("pin"), QStringLiteral("view-pin")},
        {QStringLiteral("pin.fill"), QStringLiteral("view-pin")},
        {QStringLiteral("play.circle.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("media-playback-pause")},
        {QStringLiteral("sidebar.trailing"), QStringLiteral("sidebar-show-right")},
        {QStringLiteral("list.bullet"), QStringLiteral("view-list-bullet")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more-horizontal")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("window-close")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok")},
        {QStringLiteral("circle"), QStringLiteral("radio")},
        {QStringLiteral("chevron.down"), QStringLiteral("pan-down")},
        {QStringLiteral("chevron.right"), QStringLiteral("pan-end")},
        // text and clips
        {QStringLiteral("text.alignleft"), QStringLiteral("format-justify-left")},
        {QStringLiteral("text.append"), QStringLiteral("insert-text")},
        {QStringLiteral("textformat"), QStringLiteral("format-text-plaintext")},
        {QStringLiteral("envelope"), QStringLiteral("mail-unread")},
        {QStringLiteral("envelope.fill"), QStringLiteral("mail-unread")},
        {QStringLiteral("phone"), QStringLiteral("phone")},
        {QStringLiteral("key"), QStringLiteral("dialog-password")},
    };
    return table;
}

bool isBundled(const QString &name)
{
    // A linear scan is enough for so short a list, and icon() caches the outcome per name.
    for (const char *bundled : kBundled) {
        if (name == QLatin1String(bundled))
            return true;
    }
    return false;
}

QIcon bundledIcon(const QString &name)
{
    // Must come before the path is used, or the resource may not be found.
    initSymbolResources();
    return QIcon(QStringLiteral(":/symbols/%1.svg").arg(name));
}

// The table's icon for `name`, null when the name is unknown or its icon can't be found.
QIcon lookUp(const QString &name)
{
    // Done before any theme lookup, since fromTheme() below depends on the theme that is set up.
    IconTheme::ensureSetUp();
    // The app's own drawing wins, so a name added to both tables would never reach its theme icon.
    if (isBundled(name))
        return bundledIcon(name);
    const auto &table = themeNames();
    const auto found = table.find(name);
    if (found == table.end())
        return {};
    // "trash" asks for "user-trash-symbolic". A theme without that icon gives a null QIcon, which
    // drawable() then turns down.
    return QIcon::fromTheme(found->second + QStringLiteral("-symbolic"));
}

// Whether the icon can be drawn: an SVG icon without the SVG plugin has no pixels.
bool drawable(const QIcon &icon)
{
    // The null check alone isn't enough: an icon can exist and still produce no picture, so a
    // small one is rendered as a trial.
    return !icon.isNull() && !icon.pixmap(QSize(16, 16)).isNull();
}

// A tinted symbol as it was drawn: the pictures of a few symbols in a few colours are asked for
// on every paint of the controls that show them.
struct TintKey
{
    // The four fields are everything that changes the picture. A further input to drawTinted()
    // must be added here and to qHash(), or calls that differ in it would share one picture.
    QString name;
    int side;
    QRgb tint;
    qreal ratio;

    bool operator==(const TintKey &) const = default;
};

// Lives in the namespace of TintKey so that QCache finds it by argument-dependent lookup. It
// hashes the same fields that operator== compares, as equal keys must have equal hashes.
size_t qHash(const TintKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.side, key.tint, key.ratio);
}

// Kept by their bytes, at most this many.
constexpr qsizetype kTintedBytes = 4 * 1024 * 1024;

QCache<TintKey, QPixmap> &tinted()
{
    // The limit is in the unit of the cost that pixmap() passes on insertion, which is bytes. A 16
    // pixel symbol at ratio 2 takes 32 × 32 × 4 = 4096 bytes, so 1024 of them fit before the least
    // recently used are dropped.
    static auto *const cache = new QCache<TintKey, QPixmap>(kTintedBytes); // never destroyed: see icon()
    return *cache;
}

// Works in device pixels throughout and sets the ratio only on the finished pixmap; setting it
// earlier would scale the drawing a second time.
QPixmap drawTinted(const QString &name, int side, const QColor &tint, qreal ratio)
{
    const QSize device(qRound(side * ratio), qRound(side * ratio));
    // The icon may come back in another size than asked for, so the lines below fit it to the
    // square. Unknown names already arrive here as the question mark.
    QPixmap source = Symbol::icon(name).pixmap(device);
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fits the picture without distortion and centres it: a 48 × 24 source in a 32 × 32 square
        // becomes 32 × 16, placed at (0, 8).
        const QSize drawn = source.size().scaled(device, Qt::KeepAspectRatio);
        const QRect target(QPoint((device.width() - drawn.width()) / 2, (device.height() - drawn.height()) / 2), drawn);
        painter.drawPixmap(target, source);
        // Keep the symbol's shape, take the tint's colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // The tint's alpha is multiplied by the symbol's, so clear areas stay clear, smooth edges
        // stay smooth and a half-transparent tint gives a half-transparent symbol.
        painter.fillRect(image.rect(), tint);
    }
    QPixmap result = QPixmap::fromImage(image);
    result.setDevicePixelRatio(ratio);
    return result;
}

} // namespace

namespace Symbol {

QStringList names()
{
    QStringList result;
    for (const char *bundled : kBundled)
        result.append(QString::fromLatin1(bundled));
    // No name is in both tables, so the list has no duplicates; a name added to both would show up
    // twice.
    for (const auto &[name, themeName] : themeNames())
        result.append(name);
    // Sorted as a whole, because the bundled names were appended in their own order ahead of the
    // theme names.
    result.sort();
    return result;
}

bool hasIcon(const QString &name)
{
    // Asks lookUp() and not icon(), whose question mark would make missing symbols look present.
    return drawable(lookUp(name));
}

QIcon icon(const QString &name)
{
    static auto *const cache = new QHash<QString, QIcon>; // never destroyed: icons must not outlive the app
    if (const auto found = cache->constFind(name); found != cache->cend())
        return *found;
    QIcon result = lookUp(name);
    // Covers both an unknown name and a known one whose picture can't be made.
    if (!drawable(result)) {
        qCWarning(lcPlatform, "No icon for the symbol \"%s\"", qPrintable(name));
        result = bundledIcon(QString::fromLatin1(kUnknown));
    }
    // The question mark is stored under the missing name too, so the warning appears once per name
    // and the lookup isn't tried again.
    cache->insert(name, result);
    return result;
}

QPixmap pixmap(const QString &name, int side, const QColor &tint)
{
    // Without an application object there is no ratio to ask for, so 1 is used.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The ratio is part of the key, so after a change of scale the symbol is drawn afresh instead
    // of being stretched.
    const TintKey key{name, side, tint.rgba(), ratio};
    // The cache owns the object and may delete it on a later insertion, so a copy is returned and
    // the pointer isn't kept.
    if (const QPixmap *kept = tinted().object(key))
        return *kept;
    const QPixmap result = drawTinted(name, side, tint, ratio);
    // Width and height count device pixels, at four bytes each.
    const qsizetype bytes = qsizetype(result.width()) * result.height() * 4;
    // insert() takes ownership and deletes the new object at once if its cost exceeds the whole
    // limit. That is why the local pixmap is returned and not the inserted one. An empty picture
    // still costs 1.
    tinted().insert(key, new QPixmap(result), std::max<qsizetype>(bytes, 1));
    return result;
}

} // namespace Symbol
