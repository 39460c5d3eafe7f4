#include "platform/desktop/DesktopSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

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

QString kdeglobalsPath()
{
    return QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
}

// Watches what the motion setting is read from and says when it may have changed: GNOME's
// setting through GSettings' change signal (delivered by the GLib main loop the GUI thread
// runs), KDE's through the user's configuration folder and kdeglobals file (KDE writes the file
// anew and renames it, which only the folder sees). A burst of changes is told once.
class MotionSettingWatch : public QObject
{
    Q_OBJECT

public:
    MotionSettingWatch() : QObject(QCoreApplication::instance())
    {
        m_settle.setSingleShot(true);
        m_settle.setInterval(0);
        connect(&m_settle, &QTimer::timeout, this, &MotionSettingWatch::changed);
        connect(&m_files, &QFileSystemWatcher::directoryChanged, this, &MotionSettingWatch::filesChanged);
        connect(&m_files, &QFileSystemWatcher::fileChanged, this, &MotionSettingWatch::filesChanged);
        watchFiles();
        watchGnome();
    }

    ~MotionSettingWatch() override
    {
        if (m_gnome) {
            g_signal_handlers_disconnect_by_data(m_gnome, this);
            g_object_unref(m_gnome);
        }
    }

Q_SIGNALS:
    void changed();

private:
    void watchFiles()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QStringList paths;
        if (!folder.isEmpty() && QDir(folder).exists())
            paths.append(folder);
        if (const QString file = kdeglobalsPath(); !file.isEmpty())
            paths.append(file);
        // A file made, replaced or removed since: watch what is there now.
        for (const QString &path : paths) {
            if (!m_files.files().contains(path) && !m_files.directories().contains(path))
                m_files.addPath(path);
        }
    }

    void watchGnome()
    {
        GSettingsSchemaSource *source = g_settings_schema_source_get_default();
        GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, kInterfaceSchema, TRUE) : nullptr;
        if (!schema)
            return;
        if (g_settings_schema_has_key(schema, kEnableAnimationsKey)) {
            m_gnome = g_settings_new_full(schema, nullptr, nullptr);
            const QByteArray signal = QByteArray("changed::") + kEnableAnimationsKey;
            g_signal_connect(m_gnome, signal.constData(), G_CALLBACK(&MotionSettingWatch::gnomeChanged), this);
            // GSettings only signals changes of a key that has been read once.
            g_settings_get_boolean(m_gnome, kEnableAnimationsKey);
        }
        g_settings_schema_unref(schema);
    }

    static void gnomeChanged(GSettings *, const char *, gpointer watch)
    {
        static_cast<MotionSettingWatch *>(watch)->m_settle.start();
    }

    void filesChanged()
    {
        watchFiles();
        m_settle.start();
    }

    QFileSystemWatcher m_files;
    QTimer m_settle;
    GSettings *m_gnome = nullptr;
};

} // namespace

namespace DesktopSettings {

void onReduceMotionChanged(QObject *context, std::function<void()> changed)
{
    // One watch for the whole run, made with the application object and going with it.
    static QPointer<MotionSettingWatch> watch;
    if (!watch) {
        if (!QCoreApplication::instance())
            return;
        watch = new MotionSettingWatch;
    }
    QObject::connect(watch, &MotionSettingWatch::changed, context, std::move(changed));
}

bool reduceMotion()
{
    const QString kdeglobals = kdeglobalsPath();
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

#include "DesktopSettings.moc"
