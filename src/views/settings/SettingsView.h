#pragma once

#include "views/settings/SettingsServices.h"
#include "views/settings/SettingsTab.h"

#include <QTabWidget>

#include <array>

class LibraryCommands;
class LibraryState;

// The content of the settings window: six tabs in a fixed order (Folders, Appearance, Shelf,
// Actions, Index, About). A tab's content is made the first time it shows, so opening the
// window builds only the tab it opens on.
class SettingsView : public QTabWidget
{
    Q_OBJECT

public:
    // The library's tabs show the state objects of `library` and act through `commands`.
    SettingsView(const LibraryState &library, LibraryCommands &commands, SettingsServices services,
                 QWidget *parent = nullptr);

    // The tab's content, made now when it was not yet.
    QWidget *content(SettingsTab tab);
    template <typename T>
    T *content(SettingsTab tab)
    {
        return qobject_cast<T *>(content(tab));
    }
    // Whether the tab's content has been made.
    bool isBuilt(SettingsTab tab) const { return m_built[size_t(tab)] != nullptr; }
    void showTab(SettingsTab tab);

    const SettingsServices &services() const { return m_services; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *make(SettingsTab tab);
    // The tabs' symbols in the palette's text colour.
    void paintIcons();

    const LibraryState &m_library;
    LibraryCommands &m_commands;
    const SettingsServices m_services;
    std::array<QWidget *, 6> m_holders{};
    std::array<QWidget *, 6> m_built{};
};
