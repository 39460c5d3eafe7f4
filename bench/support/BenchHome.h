#pragma once

#include <QTemporaryDir>

// A widget benchmark's surroundings, set before the application is made: the offscreen platform
// unless one is named, and the home and XDG folders in `home`, so that no user file or setting
// is read or written.
inline void useBenchHome(const QTemporaryDir &home)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char *variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toUtf8());
}
