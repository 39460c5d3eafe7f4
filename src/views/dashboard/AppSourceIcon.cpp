/*
 * Draws a small, fixed-size picture of where a file came from. Painting asks HomePictures for the
 * application's icon when an agent is set, and falls back to a tinted globe when that icon is null
 * or there is no agent. showsApplicationIcon does its own lookup through DownloadAgent and
 * ApplicationIcons, so its answer doesn't depend on what has been painted so far.
 */
#include "views/dashboard/AppSourceIcon.h"

#include "library/scan/DownloadAgent.h"
#include "platform/desktop/ApplicationIcons.h"
#include "views/dashboard/HomePictures.h"

#include <QPainter>
#include <QStyle>

namespace {

// The application's icon, or a null icon when it can't be found.
QIcon applicationIcon(const std::optional<QString> &agent)
{
    if (!agent)
        return {};
    const std::optional<QString> desktopFile = DownloadAgent::appURL(*agent);
    return desktopFile ? ApplicationIcons::icon(*desktopFile) : QIcon();
}

} // namespace

AppSourceIcon::AppSourceIcon(std::optional<QString> agent, int size, QWidget *parent)
    : QWidget(parent), m_agent(std::move(agent)), m_size(size)
{
    setObjectName(QStringLiteral("appSourceIcon"));
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

bool AppSourceIcon::showsApplicationIcon() const
{
    return !applicationIcon(m_agent).isNull();
}

QString AppSourceIcon::name(const std::optional<QString> &agent, const std::optional<QString> &host)
{
    // An agent wins even when its string is empty; only the host is tested for emptiness.
    if (agent)
        return DownloadAgent::displayName(*agent);
    if (host && !host->isEmpty())
        return *host;
    return QStringLiteral("Unknown");
}

void AppSourceIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_agent) {
        // Nothing until the lookup is done: the globe would flash before the application's icon.
        const auto icon = HomePictures::applicationIcon(*m_agent, m_size, this);
        if (!icon)
            return;
        if (!icon->isNull()) {
            // The pixmap's size is in device pixels, so it is divided by the ratio first: 64
            // pixels at a ratio of 2 cover 32 logical units.
            painter.drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                                   (QSizeF(icon->size()) / icon->devicePixelRatio()).toSize(), rect()),
                               *icon);
            return;
        }
    }
    // The globe at 0.6 of the side, centred, in the secondary text colour.
    const int side = qRound(m_size * 0.6);
    const auto globe =
        HomePictures::symbol(QStringLiteral("globe"), side, palette().color(QPalette::PlaceholderText), this);
    if (!globe)
        return;
    // With m_size 32 the side is qRound(19.2) = 19 and the offset (32 - 19) / 2 = 6.
    const QRect target((width() - side) / 2, (height() - side) / 2, side, side);
    painter.drawPixmap(target, *globe);
}
