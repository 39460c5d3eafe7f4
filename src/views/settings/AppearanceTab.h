#pragma once

#include <QWidget>

class Defaults;
class LibraryViewModel;
class QComboBox;

// The "Appearance" tab: the settings window's colour scheme (System, Light, Dark) and the
// library's default view (Grid, List). Choosing a view switches the library window at once;
// showing the tab changes nothing.
class AppearanceTab : public QWidget
{
    Q_OBJECT

public:
    // Without `defaults` the pickers show the defaults and store nothing.
    AppearanceTab(LibraryViewModel &library, Defaults *defaults, QWidget *parent = nullptr);

    QComboBox *appearancePicker() const { return m_appearance; }
    QComboBox *defaultViewPicker() const { return m_defaultView; }

private:
    void showStored();

    LibraryViewModel &m_library;
    Defaults *m_defaults;
    QComboBox *m_appearance;
    QComboBox *m_defaultView;
};
