#pragma once

#include "views/settings/SettingsServices.h"
#include "views/settings/SettingsTab.h"

#include <QWidget>

class LibraryCommands;
class LibraryState;
class SettingsView;

// The settings window: the settings' tabs at a fixed 560 × 520, in the colours the stored
// appearance asks for (this window only; every other window follows the desktop).
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize fixedSize{560, 520};

    SettingsWindow(const LibraryState &library, LibraryCommands &commands, SettingsServices services,
                   QWidget *parent = nullptr);

    SettingsView *view() const { return m_view; }

private:
    void applyAppearance();

    SettingsView *m_view;
    Settings *m_settings;
};
