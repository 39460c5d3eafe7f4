#pragma once

#include <QWidget>

class LibraryCommands;
class QComboBox;
class Settings;

// The "Appearance" tab: the settings window's colour scheme (System, Light, Dark) and the
// library's default view (Grid, List). Choosing a view switches the library window at once;
// showing the tab changes nothing.
class AppearanceTab : public QWidget
{
    Q_OBJECT

public:
    // Without `settings` the pickers show the defaults and store nothing.
    AppearanceTab(LibraryCommands &commands, Settings *settings, QWidget *parent = nullptr);

    QComboBox *appearancePicker() const { return m_appearance; }
    QComboBox *defaultViewPicker() const { return m_defaultView; }

private:
    void showStored();

    LibraryCommands &m_commands;
    Settings *m_settings;
    QComboBox *m_appearance;
    QComboBox *m_defaultView;
};
