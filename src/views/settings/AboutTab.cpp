/*
 * Builds a settings tab with a version row, a build row and a wrapped note. Both values pass
 * through a static function that replaces an empty string, so neither row is left blank. They are
 * read once at construction, so the application version must be set before the tab is made.
 */
#include "views/settings/AboutTab.h"

#include "views/settings/SettingsSection.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString compiledBuild()
{
#ifdef KAVVO_BUILD
    // The macro has to expand to a quoted string: QStringLiteral does not compile with a bare
    // number.
    return QStringLiteral(KAVVO_BUILD);
#else
    return {};
#endif
}

} // namespace

AboutTab::AboutTab(QWidget *parent) : QWidget(parent)
{
    auto *section = new SettingsSection;
    section->addValueRow(QStringLiteral("Version"), versionText(QCoreApplication::applicationVersion()))
        ->setObjectName(QStringLiteral("versionValue"));
    section->addValueRow(QStringLiteral("Build"), buildText(compiledBuild()))
        ->setObjectName(QStringLiteral("buildValue"));
    auto *note = new QLabel(QStringLiteral("Kavvo indexes only folders you choose. Files never leave your computer."));
    note->setObjectName(QStringLiteral("aboutNote"));
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setWordWrap(true);
    section->addRow(note);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SettingsSection::page({section}, QStringLiteral("aboutPage")));
}

QString AboutTab::versionText(const QString &applicationVersion)
{
    return applicationVersion.isEmpty() ? QStringLiteral("0.1.0") : applicationVersion;
}

QString AboutTab::buildText(const QString &buildNumber)
{
    return buildNumber.isEmpty() ? QStringLiteral("1") : buildNumber;
}
