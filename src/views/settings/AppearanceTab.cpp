/*
 * Shows two pickers whose entries pair a visible title with the string kept in the settings. A
 * user's choice goes from the entry's data to the settings and, for the view, on to the library
 * commands. Changes made elsewhere come back through the settings' signals to showStored(), which
 * selects the matching entries. The two directions don't feed each other, because setting a
 * picker's index from code does not emit `activated`.
 */
#include "views/settings/AppearanceTab.h"

#include "app/LibraryCommands.h"
#include "domain/ViewMode.h"
#include "platform/core/Settings.h"
#include "views/settings/SettingsSection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A row of a title and a picker over (title, stored value) choices.
QComboBox *addPicker(SettingsSection *section, const QString &title, const QString &objectName,
                     const QList<std::pair<QString, QString>> &choices)
{
    // layoutRow() hands back the row's layout through this pointer, and the widgets are added to
    // it below.
    QHBoxLayout *line = nullptr;
    QWidget *row = SettingsSection::layoutRow(&line);
    auto *label = new QLabel(title, row);
    auto *picker = new QComboBox(row);
    picker->setObjectName(objectName);
    picker->setAccessibleName(title);
    label->setBuddy(picker);
    // The value travels as item data, so a title can be reworded without touching what is stored.
    for (const auto &[text, value] : choices)
        picker->addItem(text, value);
    line->addWidget(label);
    line->addStretch(1);
    line->addWidget(picker);
    section->addRow(row);
    return picker;
}

} // namespace

// Both `commands` and `settings` are kept unowned and used by later choices, so they must outlive
// the tab.
AppearanceTab::AppearanceTab(LibraryCommands &commands, Settings *settings, QWidget *parent)
    : QWidget(parent), m_commands(commands), m_settings(settings)
{
    auto *section = new SettingsSection;
    m_appearance = addPicker(section, QStringLiteral("Appearance"), QStringLiteral("appearancePicker"),
                             {{QStringLiteral("System"), QStringLiteral("system")},
                              {QStringLiteral("Light"), QStringLiteral("light")},
                              {QStringLiteral("Dark"), QStringLiteral("dark")}});
    m_defaultView = addPicker(section, QStringLiteral("Default view"), QStringLiteral("defaultViewPicker"),
                              {{QStringLiteral("Grid"), QStringLiteral("grid")},
                               {QStringLiteral("List"), QStringLiteral("list")}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsSection::page({section}, QStringLiteral("appearancePage")));
    showStored();

    // Only a choice the user makes is stored and acted on.
    connect(m_appearance, &QComboBox::activated, this, [this](int index) {
        if (m_settings)
            m_settings->setAppearance(m_appearance->itemData(index).toString());
    });
    connect(m_defaultView, &QComboBox::activated, this, [this](int index) {
        const QString value = m_defaultView->itemData(index).toString();
        if (m_settings)
            m_settings->setDefaultViewMode(value);
        // The switch doesn't depend on the settings: without them the view still changes, it just
        // isn't remembered. A value that names no ViewMode leaves the view as it is.
        if (const std::optional<ViewMode> mode = fromCaseName<ViewMode>(value))
            m_commands.setViewMode(*mode);
    });
    if (m_settings) {
        connect(m_settings, &Settings::appearanceChanged, this, &AppearanceTab::showStored);
        connect(m_settings, &Settings::defaultViewModeChanged, this, &AppearanceTab::showStored);
    }
}

// Runs once at construction and again whenever either setting changes; both pickers are refreshed
// each time.
void AppearanceTab::showStored()
{
    // A stored value the settings don't allow reads as the default.
    const int appearance =
        m_appearance->findData(m_settings ? m_settings->appearance() : Settings::appearanceDefault());
    // findData() gives -1 for an unknown value, which would leave the picker blank, so it is
    // raised to 0, the first entry. "dark" is found at 2 and stays 2. The order of the choices
    // therefore decides the fallback.
    m_appearance->setCurrentIndex(std::max(0, appearance));
    const int view =
        m_defaultView->findData(m_settings ? m_settings->defaultViewMode() : Settings::defaultViewModeDefault());
    m_defaultView->setCurrentIndex(std::max(0, view));
}
