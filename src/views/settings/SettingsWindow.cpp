#include "views/settings/SettingsWindow.h"

#include "platform/core/Defaults.h"
#include "views/settings/SettingsAppearance.h"
#include "views/settings/SettingsView.h"

#include <QVBoxLayout>

SettingsWindow::SettingsWindow(LibraryViewModel &library, SettingsServices services, QWidget *parent)
    : QWidget(parent), m_defaults(services.defaults)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Settings"));
    setFixedSize(fixedSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SettingsView(library, std::move(services), this);
    layout->addWidget(m_view);
    if (m_defaults) {
        connect(m_defaults, &Defaults::changed, this, [this](const QString &key) {
            if (key == SettingsAppearance::appearanceKey())
                applyAppearance();
        });
    }
    applyAppearance();
}

void SettingsWindow::applyAppearance()
{
    const QString appearance = m_defaults
        ? m_defaults->stringValue(SettingsAppearance::appearanceKey(), QStringLiteral("system"))
        : QStringLiteral("system");
    // An empty palette resolves nothing of its own: the window follows the application's.
    setPalette(SettingsAppearance::palette(appearance).value_or(QPalette()));
    setAutoFillBackground(true);
}
