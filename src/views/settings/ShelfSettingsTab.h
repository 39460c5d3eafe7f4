#pragma once

#include "views/settings/SettingsServices.h"

#include <QWidget>

class ClipboardSettingsSection;
class Settings;
class QCheckBox;
class WatchedFoldersSection;

// The "Shelf" tab: the drag gestures that open a shelf, the fixed shortcuts, the clipboard
// history, the watched folders and the ways other programs hand things to a shelf. Every change
// goes to the setting's owner at once.
class ShelfSettingsTab : public QWidget
{
    Q_OBJECT

public:
    explicit ShelfSettingsTab(const SettingsServices &services, QWidget *parent = nullptr);

    QCheckBox *shakeSwitch() const { return m_shake; }
    QCheckBox *edgesSwitch() const { return m_edges; }
    QCheckBox *topSwitch() const { return m_top; }
    ClipboardSettingsSection *clipboardSection() const { return m_clipboard; }
    WatchedFoldersSection *watchedFoldersSection() const { return m_watched; }

private:
    // Writes the switch's setting.
    using Store = void (*)(Settings &settings, bool on);

    QCheckBox *dragSwitch(class SettingsSection *section, const QString &title, Store store, const QString &objectName);
    void showDragSwitches();

    const SettingsServices &m_services;
    QCheckBox *m_shake = nullptr;
    QCheckBox *m_edges = nullptr;
    QCheckBox *m_top = nullptr;
    ClipboardSettingsSection *m_clipboard = nullptr;
    WatchedFoldersSection *m_watched = nullptr;
};
