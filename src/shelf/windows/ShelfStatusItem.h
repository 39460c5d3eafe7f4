#pragma once

#include "shelf/windows/ShelfTrayMenu.h"

#include <QObject>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

// The app's tray item: the shelves' symbol, whose menu (ShelfTrayMenu) is built afresh from
// `state` each time it is about to open and whenever rebuild() is called, since some tray hosts
// keep a copy of the menu and never ask before showing it. A click opens the menu at the
// pointer. The icon is put up whether or not a tray runs: it docks when one starts, and again
// when the tray restarts. On a platform that never has a tray nothing is put up; the menu is
// still kept up to date.
class ShelfStatusItem : public QObject
{
    Q_OBJECT

public:
    ShelfStatusItem(std::function<ShelfTrayMenu::State()> state, ShelfTrayMenu::Actions actions,
                    QObject *parent = nullptr);
    ~ShelfStatusItem() override;

    // Puts the item up for the tray, now or when one starts; nothing when it is up already or
    // the platform never has a tray.
    void install();
    bool isInstalled() const { return m_icon != nullptr; }

    // Shows a notification from the tray item ("Kavvo" as its title). False when no tray runs
    // now to show it.
    bool showMessage(const QString &message);

    // Builds the menu again from the current state.
    void rebuild();
    QMenu *menu() const { return m_menu.get(); }

    static QString toolTip();

private:
    std::function<ShelfTrayMenu::State()> m_state;
    ShelfTrayMenu::Actions m_actions;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon = nullptr;
};
