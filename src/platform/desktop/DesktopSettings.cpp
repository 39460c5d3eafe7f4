#include "platform/desktop/DesktopSettings.h"

#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include <gio/gio.h>

namespace {

constexpr const char *kInterfaceSchema = "org.gnome.desktop.interface";
constexpr const char *kEnableAnimationsKey = "enable-animations";

std::optional<bool> gnomeEnableAnimations()
{
    // GSettings aborts on a schema or key it doesn't know, so both are looked up first.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return std::nullopt;
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE);
    if (!schema)
        return std::nullopt;
    std::optional<bool> enabled;
    if (g_settings_schema_has_key(schema, kEnableAnimationsKey)) {
        GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
        enabled = g_settings_get_boolean(settings, kEnableAnimationsKey);
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return enabled;
}

} // namespace

namespace DesktopSettings {

bool reduceMotion()
{
    const QString kdeglobals =
        QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
    return reduceMotionFrom(gnomeEnableAnimations(),
                            kdeglobals.isEmpty() ? std::nullopt : kdeAnimationDurationFactor(kdeglobals));
}

bool reduceMotionFrom(std::optional<bool> gnomeEnableAnimations, std::optional<double> kdeAnimationDurationFactor)
{
    return gnomeEnableAnimations == false || kdeAnimationDurationFactor == 0.0;
}

std::optional<double> kdeAnimationDurationFactor(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&file);
    bool inKdeGroup = false;
    std::optional<double> factor;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inKdeGroup = line == QLatin1String("[KDE]");
            continue;
        }
        if (!inKdeGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        // A key may carry flags such as "[$i]"; they don't change its value.
        QString key = line.left(equals).trimmed();
        if (const qsizetype flags = key.indexOf(QLatin1Char('[')); flags >= 0)
            key = key.left(flags);
        if (key != QLatin1String("AnimationDurationFactor"))
            continue;
        bool ok = false;
        const double value = line.mid(equals + 1).trimmed().toDouble(&ok);
        factor = ok ? std::optional(value) : std::nullopt; // the last entry wins, as in KDE
    }
    return factor;
}

} // namespace DesktopSettings
