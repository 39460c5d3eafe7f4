/*
 * Saves the environment variables, creates the folders and then points the variables at them; the
 * destructor puts the saved values back before m_dir removes the folders.
 */
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
const char *const kVariables[] = {
    "HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_DIRS"};
}

TempHome::TempHome()
{
    for (const char *name : kVariables) {
        // An unset variable is kept as nullopt, apart from one set to an empty value, so that the
        // destructor can unset it again.
        m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }
    const QString root = m_dir.path();
    QDir().mkpath(dataHome());
    QDir().mkpath(cacheHome());
    QDir().mkpath(configHome());
    QDir().mkpath(runtimeDir());
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(root));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir()));
    // System data (MIME database, icon themes, desktop files) stays visible.
    qputenv("XDG_DATA_DIRS", m_saved["XDG_DATA_DIRS"].value_or("/usr/local/share:/usr/share"));
}

TempHome::~TempHome()
{
    for (const auto &[name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}
