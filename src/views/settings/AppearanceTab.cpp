#include "views/settings/AppearanceTab.h"

#include "app/LibraryViewModel.h"
#include "domain/ViewMode.h"
#include "platform/core/Defaults.h"
#include "views/settings/SettingsAppearance.h"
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
    QHBoxLayout *line = nullptr;
    QWidget *row = SettingsSection::layoutRow(&line);
    auto *label = new QLabel(title, row);
    auto *picker = new QComboBox(row);
    picker->setObjectName(objectName);
    picker->setAccessibleName(title);
    label->setBuddy(picker);
    for (const auto &[text, value] : choices)
        picker->addItem(text, value);
    line->addWidget(label);
    line->addStretch(1);
    line->addWidget(picker);
    section->addRow(row);
    return picker;
}

} // namespace

AppearanceTab::AppearanceTab(LibraryViewModel &library, Defaults *defaults, QWidget *parent)
    : QWidget(parent), m_library(library), m_defaults(defaults)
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
        if (m_defaults)
            m_defaults->setString(SettingsAppearance::appearanceKey(), m_appearance->itemData(index).toString());
    });
    connect(m_defaultView, &QComboBox::activated, this, [this](int index) {
        const QString value = m_defaultView->itemData(index).toString();
        if (m_defaults)
            m_defaults->setString(SettingsAppearance::defaultViewModeKey(), value);
        if (const std::optional<ViewMode> mode = fromCaseName<ViewMode>(value))
            m_library.setViewMode(*mode);
    });
    if (m_defaults) {
        connect(m_defaults, &Defaults::changed, this, [this](const QString &key) {
            if (key == SettingsAppearance::appearanceKey() || key == SettingsAppearance::defaultViewModeKey())
                showStored();
        });
    }
}

void AppearanceTab::showStored()
{
    const auto stored = [this](const QString &key, const QString &fallback) {
        return m_defaults ? m_defaults->stringValue(key, fallback) : fallback;
    };
    // A stored value the picker doesn't offer shows as the default.
    const int appearance = m_appearance->findData(stored(SettingsAppearance::appearanceKey(), QStringLiteral("system")));
    m_appearance->setCurrentIndex(std::max(0, appearance));
    const int view = m_defaultView->findData(stored(SettingsAppearance::defaultViewModeKey(), QStringLiteral("grid")));
    m_defaultView->setCurrentIndex(std::max(0, view));
}
