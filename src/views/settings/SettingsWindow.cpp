/*
 * Wraps the settings view in a window of fixed size and colours it by the stored appearance, at
 * construction and again each time the settings report a change. Without settings the default
 * appearance is used.
 */
#include "views/settings/SettingsWindow.h"

#include "platform/core/Settings.h"
#include "views/settings/SettingsAppearance.h"
#include "views/settings/SettingsView.h"

#include <QVBoxLayout>

// The settings pointer is copied in the initialiser list, before the body moves `services` on to
// the view.
SettingsWindow::SettingsWindow(const LibraryState &library, LibraryCommands &commands, SettingsServices services,
                               QWidget *parent)
    : QWidget(parent), m_settings(services.settings)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(fixedSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SettingsView(library, commands, std::move(services), this);
    layout->addWidget(m_view);
    if (m_settings)
        connect(m_settings, &Settings::appearanceChanged, this, &SettingsWindow::applyAppearance);
    applyAppearance();
}

void SettingsWindow::applyAppearance()
{
    const QString appearance = m_settings ? m_settings->appearance() : Settings::appearanceDefault();
    // An empty palette resolves nothing of its own: the window follows the application's.
    setPalette(SettingsAppearance::palette(appearance).value_or(QPalette()));
    setAutoFillBackground(true);
}
