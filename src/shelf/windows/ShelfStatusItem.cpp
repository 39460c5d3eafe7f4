#include "shelf/windows/ShelfStatusItem.h"

#include "platform/desktop/TrayHost.h"
#include "views/design/Symbol.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

ShelfStatusItem::ShelfStatusItem(std::function<ShelfTrayMenu::State()> state, ShelfTrayMenu::Actions actions,
                                 QObject *parent)
    : QObject(parent), m_state(std::move(state)), m_actions(std::move(actions)), m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("shelfTrayMenu"));
    connect(m_menu.get(), &QMenu::aboutToShow, this, &ShelfStatusItem::rebuild);
}

ShelfStatusItem::~ShelfStatusItem()
{
    // The icon lets go of the menu before the menu goes.
    delete m_icon;
}

QString ShelfStatusItem::toolTip()
{
    // Tray icons take no drops on Linux: the tooltip promises none.
    return tr("Shelves — click for the menu");
}

void ShelfStatusItem::install()
{
    // Whether a tray runs at this moment does not matter: a session started before its tray
    // (from autostart, say) gets the icon once the tray is there.
    if (m_icon || !TrayHost::mayHaveTray())
        return;
    rebuild();
    m_icon = new QSystemTrayIcon(Symbol::icon(QStringLiteral("tray.and.arrow.down")), this);
    m_icon->setToolTip(toolTip());
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    m_icon->show();
}

bool ShelfStatusItem::showMessage(const QString &message)
{
    if (!m_icon || !QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_icon->showMessage(QStringLiteral("Kavvo"), message, QSystemTrayIcon::Information);
    return true;
}

void ShelfStatusItem::rebuild()
{
    ShelfTrayMenu::fill(*m_menu, m_state ? m_state() : ShelfTrayMenu::State{}, m_actions);
}
