#include "shelf/windows/PinnedShelfStatusItem.h"

#include "platform/desktop/TrayHost.h"
#include "shelf/model/ShelfStore.h"
#include "views/design/ShelfColors.h"
#include "views/design/Surface.h"
#include "views/design/Symbol.h"
#include "views/design/TextStyle.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

namespace {

// The side the icon is drawn at; tray hosts scale it to their own size.
constexpr int kIconSide = 32;

// The badge's text: the count, or "99+" where more digits would not fit an icon.
QString badgeText(qsizetype count)
{
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

} // namespace

PinnedShelfStatusItem::PinnedShelfStatusItem(ShelfStore *shelf, std::function<void()> onClick, QObject *parent)
    : QObject(parent), m_shelf(shelf), m_onClick(std::move(onClick))
{
    // Put up whether or not a tray runs now: it docks when one starts.
    if (TrayHost::mayHaveTray()) {
        m_icon = new QSystemTrayIcon(this);
        connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                click();
        });
    }
    if (shelf) {
        connect(shelf, &ShelfStore::colorChanged, this, &PinnedShelfStatusItem::refresh);
        connect(shelf, &ShelfStore::nameChanged, this, &PinnedShelfStatusItem::refresh);
        connect(shelf, &ShelfStore::itemsChanged, this, &PinnedShelfStatusItem::refresh);
    }
    // A graphite shelf is drawn in the text colour, and every colour has a light and a dark
    // value: a new palette (the desktop switched between light and dark) draws it again.
    qApp->installEventFilter(this);
    refresh();
    if (m_icon && m_shelf)
        m_icon->show();
}

PinnedShelfStatusItem::~PinnedShelfStatusItem() = default;

PinnedShelfStatusItem::Look PinnedShelfStatusItem::lookOf(const ShelfStore &shelf, const QPalette &palette)
{
    Look look;
    look.count = shelf.items().size();
    look.symbol = look.count > 0 ? QStringLiteral("tray.full.fill") : QStringLiteral("tray");
    look.tint = shelf.color() == ShelfColor::graphite
        ? palette.color(QPalette::WindowText)
        : ShelfColors::systemColor(shelf.color(), Surface::isDark(palette));
    // Tray icons take no drops on Linux: the tooltip promises none.
    look.toolTip = tr("%1 — click to show").arg(shelf.displayName());
    return look;
}

QImage PinnedShelfStatusItem::render(const Look &look, int side, qreal devicePixelRatio)
{
    QImage image(QSize(side, side) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.count == 0) {
        painter.drawPixmap(QRect(0, 0, side, side), Symbol::pixmap(look.symbol, side, look.tint));
        return image;
    }
    // The symbol in the upper left three quarters, the count on a badge over the lower right.
    const int symbolSide = side * 3 / 4;
    painter.drawPixmap(QRect(0, 0, symbolSide, symbolSide), Symbol::pixmap(look.symbol, symbolSide, look.tint));
    const QString text = badgeText(look.count);
    const qreal badgeHeight = side * 0.56;
    const qreal badgeWidth = text.size() > 1 ? side * (text.size() > 2 ? 1.0 : 0.78) : badgeHeight;
    const QRectF badge(side - badgeWidth, side - badgeHeight, badgeWidth, badgeHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.tint);
    painter.drawRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
    QFont font = TextStyles::systemFont(13, QFont::Bold);
    font.setPixelSize(qMax(6, int(badgeHeight * (text.size() > 2 ? 0.62 : 0.78))));
    painter.setFont(font);
    painter.setPen(look.tint.lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white));
    painter.drawText(badge, Qt::AlignCenter, text);
    return image;
}

bool PinnedShelfStatusItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        refresh();
    return QObject::eventFilter(watched, event);
}

void PinnedShelfStatusItem::click()
{
    if (m_shelf && m_onClick)
        m_onClick();
}

void PinnedShelfStatusItem::remove()
{
    delete m_icon;
    m_icon = nullptr;
}

void PinnedShelfStatusItem::refresh()
{
    if (!m_shelf)
        return;
    m_look = lookOf(*m_shelf, QGuiApplication::palette());
    m_rendered = QIcon(QPixmap::fromImage(render(m_look, kIconSide, qApp->devicePixelRatio())));
    if (m_icon) {
        m_icon->setIcon(m_rendered);
        m_icon->setToolTip(m_look.toolTip);
    }
}
